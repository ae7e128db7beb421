#include "helpers/wendrick/log_file_format.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "helpers/common/little_endian.h"
#include "helpers/squale/path_text.h"

namespace wendrick {
namespace {

constexpr char kHeaderText[] = "自定义日志文件(二进制数据流)";
static_assert(sizeof kHeaderText == 29);

uint32_t WordAt(const std::string& s, size_t i) {
  return static_cast<uint32_t>(helpers::ReadInt32Le(reinterpret_cast<const uint8_t*>(s.data()) + i));
}
void PutWord(std::string& s, size_t i, uint32_t w) {
  helpers::WriteInt32Le(reinterpret_cast<uint8_t*>(s.data()) + i, static_cast<int32_t>(w));
}
void XorTail(std::string& s, size_t from, uint32_t chain) {
  for (size_t i = from; i < s.size(); ++i)
    s[i] = static_cast<char>(s[i] ^ static_cast<char>(chain >> (8 * (i - from))));
}

}  // namespace

std::array<uint8_t, kHeaderSize> NewHeader(const LogHeader& header) {
  std::array<uint8_t, kHeaderSize> image;
  std::mt19937 random(std::random_device{}());
  for (uint8_t& b : image) b = static_cast<uint8_t>(random());
  std::memcpy(image.data(), kLogMagic.data(), 4);
  std::memcpy(image.data() + 4, kHeaderText, sizeof kHeaderText);
  helpers::WriteInt32Le(image.data() + 40, kHeaderNumber);
  StoreCounters(image, header);
  return image;
}

void StoreCounters(std::array<uint8_t, kHeaderSize>& image, const LogHeader& header) {
  helpers::WriteInt32Le(image.data() + 44, header.recordCount);
  helpers::WriteInt32Le(image.data() + 48, header.endOffset);
  helpers::WriteInt32Le(image.data() + 52, header.firstOffset);
}

std::optional<LogHeader> ParseHeader(const std::array<uint8_t, kHeaderSize>& image) {
  if (std::memcmp(image.data(), kLogMagic.data(), 4) != 0) return std::nullopt;
  LogHeader h;
  h.recordCount = helpers::ReadInt32Le(image.data() + 44);
  h.endOffset = helpers::ReadInt32Le(image.data() + 48);
  h.firstOffset = helpers::ReadInt32Le(image.data() + 52);
  if (h.recordCount < 0) return std::nullopt;
  if (h.firstOffset < static_cast<int32_t>(kHeaderSize) || h.endOffset < h.firstOffset) return std::nullopt;
  return h;
}

void ScrambleText(std::string& text) {
  uint32_t chain = kChainSeed;
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    chain ^= WordAt(text, i);
    PutWord(text, i, chain);
  }
  XorTail(text, i, chain);
}

void UnscrambleText(std::string& text) {
  uint32_t previous = kChainSeed;
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    uint32_t stored = WordAt(text, i);
    PutWord(text, i, stored ^ previous);
    previous = stored;
  }
  XorTail(text, i, previous);
}

std::string BuildRecord(std::string_view text, const std::array<uint8_t, 16>& guid,
                        const platform::time::LocalTime& now) {
  const size_t n = text.size() + 1;
  std::string record(n + kRecordOverhead, '\0');
  auto* p = reinterpret_cast<uint8_t*>(record.data());
  std::memcpy(p, kRecordMagic.data(), 4);
  helpers::WriteInt32Le(p + 4, static_cast<int32_t>(record.size()));
  std::memcpy(p + 8, guid.data(), 16);
  char stamp[24] = {};
  std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  std::memcpy(p + 24, stamp, sizeof stamp);
  std::string scrambled(text);
  scrambled.push_back('\0');
  ScrambleText(scrambled);
  std::memcpy(p + 48, scrambled.data(), n);
  std::memcpy(p + 52 + n, guid.data(), 16);
  return record;
}

std::string RecordText(std::string_view tool, std::string_view address, std::string_view folder,
                       std::string_view fileName, std::string_view referrer, std::string_view comment) {
  std::string text;
  auto line = [&](const char* key, std::string_view value) {
    text += key;
    text += '=';
    text += value;
    text += "\r\n";
  };
  line(kKeyTool, tool);
  line(kKeyAddress, address);
  line(kKeyFolder, folder);
  line(kKeyFileName, fileName);
  line("引用", referrer);
  line("备注", comment);
  return text;
}

std::string FieldValue(std::string_view text, std::string_view key) {
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find("\r\n", lineStart);
    std::string_view line =
        text.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      std::string value(line.substr(key.size() + 1));
      if (key == kKeyFolder) value = helpers::WithSeparator(value);
      return value;
    }
    if (lineEnd == std::string_view::npos) break;
    lineStart = lineEnd + 2;
  }
  return {};
}

}  // namespace wendrick
