/*
 * Turns a ticket's stored file into trimmed section texts. Read clears the old sections, joins the
 * bytes into 16-bit units, undoes the scrambling, has ParseSections cut the text at its markers
 * and last compares the ticket inside with the one asked for. The key has no check of its own: a
 * wrong one garbles the markers, and the parse fails. Numbers and GBK text are made later from the
 * sections, by SectionNumber and ToGbk.
 */
#include "helpers/ravelle/typing_answer_file.h"

#include <limits>

#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace ravelle {

namespace {

constexpr std::u16string_view kTicketMarker = u"&&准考证&&:";
constexpr std::u16string_view kStandardMarker = u"&&标准答案&&:";
constexpr std::u16string_view kTypingTimeMarker = u"&&打字时间&&:";
constexpr std::u16string_view kAnswerMarker = u"&&学生答案&&:";
constexpr std::u16string_view kRemainingMarker = u"&&剩余时间&&:";
constexpr std::u16string_view kCountMarker = u"&&打字次数&&";

// The full-width space U+3000 is not counted as blank, so it stays at the ends of a section.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::u16string Trimmed(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return std::u16string(s);
}

int32_t Clamp(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Leading blanks, a sign and digits, accumulated without overflow.
template <typename Char>
int32_t ParseDecimal(const Char* s, size_t n) {
  size_t i = 0;
  while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Holding the value at 2^32 keeps the next multiplication by ten far from overflow, yet leaves
    // it beyond the int32_t range, so Clamp still ends at the limit.
    if (v > (int64_t{1} << 32)) v = int64_t{1} << 32;
  }
  return Clamp(negative ? -v : v);
}

}  // namespace

// A negative number wraps through uint32_t: "-1" gives 0xFFFF. Null gives key 0, with which
// Unscramble still swaps the half bytes.
uint16_t KeyValue(const char* keyText) {
  if (keyText == nullptr) return 0;
  std::string_view s(keyText);
  return static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(s.data(), s.size())) & 0xFFFF);
}

// The XOR must come before the swap, as Scramble does them the other way round. With key 93
// (0x5D), "&" 0x26 is swapped to 0x62 and stored as 0x3F; reading gets 0x62 back, then 0x26. The
// high byte is only XORed.
void Unscramble(std::u16string& units, uint16_t key) {
  for (auto& u : units) {
    uint16_t v = static_cast<uint16_t>(u ^ key);
    v = static_cast<uint16_t>((v & 0xFF00) | ((v & 0x0F) << 4) | ((v & 0xF0) >> 4));
    u = static_cast<char16_t>(v);
  }
}

void Scramble(std::u16string& units, uint16_t key) {
  for (auto& u : units) {
    uint16_t v = static_cast<uint16_t>(u);
    v = static_cast<uint16_t>((v & 0xFF00) | ((v & 0x0F) << 4) | ((v & 0xF0) >> 4));
    u = static_cast<char16_t>(v ^ key);
  }
}

// Each of the first four markers is searched for behind the one before it, so a marker out of
// order counts as missing.
std::optional<TypingSections> ParseSections(std::u16string_view text) {
  constexpr auto npos = std::u16string_view::npos;
  size_t ticket = text.find(kTicketMarker);
  if (ticket == npos) return std::nullopt;
  size_t standard = text.find(kStandardMarker, ticket + kTicketMarker.size());
  if (standard == npos) return std::nullopt;
  size_t typing = text.find(kTypingTimeMarker, standard + kStandardMarker.size());
  if (typing == npos) return std::nullopt;
  size_t answer = text.find(kAnswerMarker, typing + kTypingTimeMarker.size());
  if (answer == npos) return std::nullopt;
  size_t answerStart = answer + kAnswerMarker.size();
  // The sections after the candidate's text are searched from the end.
  size_t count = text.rfind(kCountMarker);
  // rfind covers the whole text and may hit a marker inside an earlier section. Refusing it keeps
  // the section lengths below from wrapping around zero.
  if (count == npos || count < answerStart) return std::nullopt;
  size_t remaining = text.substr(0, count).rfind(kRemainingMarker);
  if (remaining == npos || remaining < answerStart || remaining + kRemainingMarker.size() > count)
    return std::nullopt;

  auto section = [&](size_t start, size_t markerSize, size_t end) {
    return Trimmed(text.substr(start + markerSize, end - start - markerSize));
  };
  TypingSections s;
  s.ticket = section(ticket, kTicketMarker.size(), standard);
  s.standard = section(standard, kStandardMarker.size(), typing);
  s.typingTime = section(typing, kTypingTimeMarker.size(), answer);
  s.answer = section(answer, kAnswerMarker.size(), remaining);
  s.remaining = section(remaining, kRemainingMarker.size(), count);
  return s;
}

int32_t SectionNumber(std::u16string_view text) { return ParseDecimal(text.data(), text.size()); }

std::string ToGbk(std::u16string_view text) {
  // The unit-by-unit way below is needed just when the text as a whole cannot be converted.
  if (auto whole = platform::text::Utf16ToGbk(text)) return *whole;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // A surrogate pair is converted as one character, so that it yields one "?" and not two.
    size_t n = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      n = 2;
    auto one = platform::text::Utf16ToGbk(text.substr(i, n));
    out += one ? *one : std::string("?");
    i += n;
  }
  return out;
}

std::string TypingFilePath(std::string_view folder, std::string_view ticket) {
  std::string path(folder);
  if (!helpers::EndsWithSeparator(path)) path += '\\';
  path += ticket;
  path += "HZ.HLA";
  return path;
}

CTypingAnswerFile::Result CTypingAnswerFile::Read(const char* keyText, std::string_view ticket,
                                                  std::string_view folder) {
  // A missing or unreadable file thus leaves empty sections, not those of an earlier Read.
  sections_ = TypingSections{};
  std::string path = TypingFilePath(folder, ticket);
  if (!platform::fs::Exists(path) || platform::fs::IsDirectory(path)) return Result::kMissing;
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes)) return Result::kUnreadable;
  std::u16string units;
  // Fewer than four bytes give no unit. The uint8_t casts stop bytes above 0x7F from being
  // sign-extended into the other half.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  Unscramble(units, KeyValue(keyText));
  auto parsed = ParseSections(units);
  if (!parsed) return Result::kUnreadable;
  sections_ = std::move(*parsed);
  auto wanted = platform::text::GbkToUtf16(ticket);
  // The ticket section was trimmed but the argument is not, so blanks around the argument make it
  // differ. A ticket that is not valid GBK ends here as well.
  if (!wanted || *wanted != sections_.ticket) return Result::kOtherTicket;
  return Result::kOk;
}

}  // namespace ravelle
