// The check value of the practice shell's launch record: a decimal number
// that the shell writes as the record's first field and Velmora recomputes
// before it trusts the record. One rule for both programs:
//   (37 × the sum of the digit values + 11 × the sum of the byte values of
//    every other byte + the length) modulo 99999989.
#pragma once

#include <cstdint>
#include <string_view>

namespace foundation {

int32_t LaunchChecksum(std::string_view record);

}  // namespace foundation
