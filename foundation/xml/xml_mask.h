// The one mask byte of the system's XML files (the answer sheet .HLA and
// the web-mail box file): every byte on disk is the byte of the XML text
// XOR this mask. Every component that reads or writes those files, and the
// dispatcher's Flash work script, uses this constant.
#pragma once

#include <cstdint>

namespace foundation {

inline constexpr uint8_t kXmlFileMask = 0x6B;

}  // namespace foundation
