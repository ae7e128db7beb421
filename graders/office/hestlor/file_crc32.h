// CFileCrc32: the CRC-32 (ISO-HDLC, as zip and PNG use it) of a whole file
// as text: upper-case hexadecimal without leading zeros ("CBF43926" for the
// bytes 123456789, "0" for an empty file).
//
// The file is read in pieces, never held whole. A file larger than the
// whole-file limit (platform::fs::kWholeFileLimit), or one that cannot be
// opened or read, gives kFailureText, which holds a character no checksum
// has, so it never equals a checksum written in a rule or computed for
// another file.
#pragma once

#include <string>

namespace hestlor {

class CFileCrc32 {
 public:
  static constexpr const char* kFailureText = "<file unreadable>";

  CFileCrc32() = default;
  virtual ~CFileCrc32() = default;

  std::string GetFileCrc(const char* path);
};

}  // namespace hestlor
