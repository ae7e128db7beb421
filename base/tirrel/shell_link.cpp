#include "base/tirrel/shell_link.h"

#include <optional>

#include "platform/text/text.h"

namespace tirrel {
namespace {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// A StringData entry: character count, then UTF-16LE without terminator.
bool PutString(std::string& out, const std::string& gbk) {
  std::optional<std::u16string> wide = platform::text::GbkToUtf16(gbk);
  if (!wide || wide->size() > 0xFFFF) return false;
  Put16(out, static_cast<uint32_t>(wide->size()));
  for (char16_t c : *wide) Put16(out, c);
  return true;
}

enum : uint32_t {
  kHasLinkInfo = 0x2,
  kHasName = 0x4,
  kHasWorkingDir = 0x10,
  kIsUnicode = 0x80,
};
constexpr uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kShowNormal = 1;
constexpr uint32_t kDriveFixed = 3;

}  // namespace

bool BuildShellLink(const ShellLink& link, std::string* bytes) {
  std::string out;
  Put32(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
  Put32(out, kHasLinkInfo | kHasName | kHasWorkingDir | kIsUnicode);
  Put32(out, link.targetAttributes);
  Put64(out, link.creation);
  Put64(out, link.access);
  Put64(out, link.write);
  Put32(out, link.targetSize);
  Put32(out, 0);  // icon index
  Put32(out, kShowNormal);
  Put16(out, 0);  // hot key
  Put16(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  static_assert(kHeaderSize == 76);
  if (out.size() != kHeaderSize) return false;

  // LinkInfo: header, VolumeID (fixed drive, no label), local base path,
  // empty common path suffix.
  constexpr uint32_t kInfoHeader = 0x1C;
  constexpr uint32_t kVolumeSize = 0x11;
  const uint32_t basePathOffset = kInfoHeader + kVolumeSize;
  const uint32_t suffixOffset = basePathOffset + static_cast<uint32_t>(link.target.size()) + 1;
  const uint32_t infoSize = suffixOffset + 1;
  Put32(out, infoSize);
  Put32(out, kInfoHeader);
  Put32(out, 0x1);  // VolumeIDAndLocalBasePath
  Put32(out, kInfoHeader);
  Put32(out, basePathOffset);
  Put32(out, 0);  // no network location
  Put32(out, suffixOffset);
  Put32(out, kVolumeSize);
  Put32(out, kDriveFixed);
  Put32(out, 0);     // serial number
  Put32(out, 0x10);  // label offset
  out += '\0';       // empty label
  out += link.target;
  out += '\0';
  out += '\0';  // empty suffix

  if (!PutString(out, link.description) || !PutString(out, link.workingFolder)) return false;
  Put32(out, 0);  // terminal block
  *bytes = std::move(out);
  return true;
}

}  // namespace tirrel
