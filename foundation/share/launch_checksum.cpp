/*
 * Adds up digit values and the other bytes in one pass, then reduces the weighted total below
 * 99999989, so it fits int32_t.
 */
#include "foundation/share/launch_checksum.h"

namespace foundation {

int32_t LaunchChecksum(std::string_view record) {
  uint64_t digits = 0, others = 0;
  for (unsigned char c : record) {
    if (c >= '0' && c <= '9')
      digits += c - '0';
    else
      others += c;
  }
  return static_cast<int32_t>((37 * digits + 11 * others + record.size()) % 99999989u);
}

}  // namespace foundation
