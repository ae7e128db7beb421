// Little-endian words in byte strings, as Tirrel's file formats store them
// (archive tables and records, LZHUF block headers, shell links). Internal.
#pragma once

#include <cstdint>
#include <string>

namespace tirrel {

inline void AppendLe16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void AppendLe32(std::string& out, uint32_t v) {
  AppendLe16(out, v & 0xFFFF);
  AppendLe16(out, v >> 16);
}
inline void AppendLe64(std::string& out, uint64_t v) {
  AppendLe32(out, static_cast<uint32_t>(v));
  AppendLe32(out, static_cast<uint32_t>(v >> 32));
}
// REQUIRES: four readable bytes at in.
inline uint32_t ReadLe32(const unsigned char* in) {
  return in[0] | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
         (static_cast<uint32_t>(in[3]) << 24);
}

}  // namespace tirrel
