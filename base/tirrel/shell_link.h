// Shell links as the Windows shell writes them (.LNK, the shell-link
// binary format): a 76-byte header (the link class
// {00021401-0000-0000-C000-000000000046}, flags, the target's attributes,
// times and size), a LinkInfo block with the target as a local path on a
// fixed drive (code-page text), the description and working folder as
// UTF-16 strings, and the terminal block. Internal to Tirrel.
#pragma once

#include <cstdint>
#include <string>

namespace tirrel {

struct ShellLink {
  std::string target;         // Windows path text (GBK)
  std::string workingFolder;  // GBK
  std::string description;    // GBK
  uint32_t targetAttributes = 0x20;
  uint64_t creation = 0, access = 0, write = 0;  // FILETIME
  uint32_t targetSize = 0;
};

// The file's bytes; false when a text cannot be converted.
bool BuildShellLink(const ShellLink& link, std::string* bytes);

}  // namespace tirrel
