/*
 * Builds the bytes of a link file in memory, in the order the format fixes: header, LinkInfo
 * block, description, working folder, terminal block. The header's flags announce which blocks
 * follow, so flags and blocks must change together. Nothing is written to disk here, and the
 * caller's string is replaced only at the end, so a failure leaves it as it was.
 */
#include "base/tirrel/shell_link.h"

#include <optional>

#include "base/tirrel/archive_words.h"
#include "platform/text/text.h"

namespace tirrel {
namespace {

// A StringData entry: character count, then UTF-16LE without terminator.
bool PutString(std::string& out, const std::string& gbk) {
  std::optional<std::u16string> wide = platform::text::GbkToUtf16(gbk);
  // The count field has 16 bits, so a longer text is refused. Both checks come before the first
  // append.
  if (!wide || wide->size() > 0xFFFF) return false;
  AppendLe16(out, static_cast<uint32_t>(wide->size()));
  for (char16_t c : *wide) AppendLe16(out, c);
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
  AppendLe32(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
  AppendLe32(out, kHasLinkInfo | kHasName | kHasWorkingDir | kIsUnicode);
  AppendLe32(out, link.targetAttributes);
  AppendLe64(out, link.creation);
  AppendLe64(out, link.access);
  AppendLe64(out, link.write);
  AppendLe32(out, link.targetSize);
  AppendLe32(out, 0);  // icon index
  AppendLe32(out, kShowNormal);
  AppendLe16(out, 0);  // hot key
  AppendLe16(out, 0);
  AppendLe32(out, 0);
  AppendLe32(out, 0);
  static_assert(kHeaderSize == 76);
  // The fields add up to 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 2 + 4 + 4 = 76 bytes; a field added
  // or resized above is caught here.
  if (out.size() != kHeaderSize) return false;

  // LinkInfo: header, VolumeID (fixed drive, no label), local base path,
  // empty common path suffix.
  constexpr uint32_t kInfoHeader = 0x1C;
  // Four 32-bit fields and the one byte of the empty label: 16 + 1 = 17.
  constexpr uint32_t kVolumeSize = 0x11;
  const uint32_t basePathOffset = kInfoHeader + kVolumeSize;
  // For the 8-byte target "C:\a.exe" the path starts at 28 + 17 = 45, the suffix at 45 + 8 + 1 =
  // 54, and the block is 55 bytes long.
  const uint32_t suffixOffset = basePathOffset + static_cast<uint32_t>(link.target.size()) + 1;
  const uint32_t infoSize = suffixOffset + 1;
  AppendLe32(out, infoSize);
  AppendLe32(out, kInfoHeader);
  AppendLe32(out, 0x1);  // VolumeIDAndLocalBasePath
  // The VolumeID follows the header directly, so its offset equals the header's size.
  AppendLe32(out, kInfoHeader);
  AppendLe32(out, basePathOffset);
  AppendLe32(out, 0);  // no network location
  AppendLe32(out, suffixOffset);
  AppendLe32(out, kVolumeSize);
  AppendLe32(out, kDriveFixed);
  AppendLe32(out, 0);     // serial number
  AppendLe32(out, 0x10);  // label offset
  out += '\0';       // empty label
  out += link.target;
  out += '\0';
  out += '\0';  // empty suffix

  // The format wants the name before the working folder.
  if (!PutString(out, link.description) || !PutString(out, link.workingFolder)) return false;
  AppendLe32(out, 0);  // terminal block
  *bytes = std::move(out);
  return true;
}

}  // namespace tirrel
