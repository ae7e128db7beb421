/*
 * Turns a question text into a readable listing of its sections, and pulls download and picture
 * entries out of a requirement text. Section lookup is left to CSectionText, and the listing
 * recovers the text order from the addresses of the strings it returns. Parse makes two
 * independent passes over the same shortened text, downloads first and then pictures. Both cut
 * values with ValueEnd and step past separators with TrimSeparators. The lists grow with each
 * Parse call, and Dump formats whatever has been gathered so far.
 */
#include "grading/dispatcher/question_sections.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"

namespace quillon {

namespace {

bool IsSeparator(char c) { return c == '\n' || c == '\r' || c == ' ' || c == ','; }

// The end of a value: the first blank, comma or line break, or the end.
size_t ValueEnd(std::string_view text, size_t from) {
  size_t end = text.find_first_of(" ,\r\n", from);
  return end == std::string_view::npos ? text.size() : end;
}

// At most limit bytes of text, never half a double-byte character.
std::string Head(std::string_view text, size_t limit) {
  // With a limit of 3 and two double-byte characters, n goes from 0 to 2, and the next step would
  // reach 4, so 2 bytes are returned.
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = platform::text::CharBytes(text, n);
    if (n + step > limit) break;
    n += step;
  }
  return std::string(text.substr(0, n));
}

}  // namespace

// The pointer leads into text held by the section object, so use it only while that object lives
// and is unchanged.
const char* GetRuleText(const foundation::CSectionText& sections) { return sections.FindItem('D'); }

std::string GetFullText(const char* questionText) {
  if (questionText == nullptr) return {};
  foundation::CSectionText sections;
  sections.SetRuleText(questionText);
  std::string out = "要求和阅卷格式的全文本:\r\n做题要求:\r\n";
  if (!foundation::CSectionText::FirstMarkerPosition(questionText)) out += questionText;
  // The sections in text order: each key's first section, ordered by where
  // its text lies in the section object's copy. An absent key gives one
  // shared "" that no section's text is; with at most 32 sections it is the
  // answer of most keys.
  std::vector<std::pair<const char*, char>> found;
  // Counts how many keys got each pointer. The pointer, not the content, is the key, so a section
  // that exists but is empty stays distinct from an absent one.
  std::map<const char*, int, std::less<>> answers;
  for (int key = 1; key < 256; ++key) {
    const char* text = sections.FindItem(static_cast<char>(key));
    found.emplace_back(text, static_cast<char>(key));
    ++answers[text];
  }
  const char* absent =
      std::max_element(answers.begin(), answers.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;
  // Must come before the sort and the output, or every unused key would be printed as an empty
  // item.
  std::erase_if(found, [&](const auto& f) { return f.first == absent; });
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
  for (const auto& [text, key] : found) {
    out += "\r\nItem(";
    out += key;
    out += "): ";
    out += text;
  }
  return out;
}

void TrimSeparators(char* text) {
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  size_t begin = 0;
  while (begin < length && IsSeparator(text[begin])) ++begin;
  while (length > begin && IsSeparator(text[length - 1])) --length;
  // Source and target overlap when leading separators are dropped, which memmove allows and memcpy
  // does not. For ", ," begin reaches 3, nothing is moved and the terminator goes to text[0].
  std::memmove(text, text + begin, length - begin);
  text[length - begin] = 0;
}

void TrimSeparators(std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSeparator(text[begin])) ++begin;
  while (end > begin && IsSeparator(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
}

// Only kind 2 ends in a backslash, so a caller that appends a file name must add the separator for
// the other kinds.
std::string PictureFolder(int kind) {
  if (kind == 1) return "C:\\RECYCLED";
  if (kind == 2) return platform::fs::WindowsFolder() + "\\";
  return platform::fs::WindowsFolder() + "\\JPG";
}

CRequirementLists::CRequirementLists() : m_PictureFolder(PictureFolder(0)) {}

void CRequirementLists::Parse(const char* text) {
  if (text == nullptr) return;
  const std::string head = Head(text, kTextLimit);

  std::string rest = head;
  TrimSeparators(rest);
  static constexpr std::string_view kDownload = "DownLoad=";
  // Downloads count only as an unbroken run at the start, in any letter case. In
  // "DownLoad=a.doc,DownLoad=b.xls" the first value ends at index 14, the comma is trimmed and the
  // next round sees the second entry.
  while (rest.size() >= kDownload.size() && platform::text::EqualsNoCase(rest.substr(0, kDownload.size()), kDownload)) {
    size_t end = ValueEnd(rest, kDownload.size());
    std::string value = rest.substr(kDownload.size(), end - kDownload.size());
    // Stops the pass instead of skipping the entry, so later downloads are dropped too. The count
    // includes entries from earlier Parse calls.
    if (value.size() > kMaxValueLength || m_Downloads.size() >= kMaxDownloads) break;
    m_Downloads.push_back(std::move(value));
    rest = rest.substr(end);
    TrimSeparators(rest);
  }

  static constexpr std::string_view kPicture = "图";
  // Starts again from the full head, so pictures are found even when the download pass stopped
  // early.
  rest = head;
  TrimSeparators(rest);
  for (size_t at = grading::FindText(rest, kPicture); at != std::string::npos;
       at = grading::FindText(rest, kPicture)) {
    rest = rest.substr(at);
    // The name runs from the picture sign to the first equals sign, including any text between:
    // "图1 see 图2=a" gives the name "图1 see 图2".
    size_t equals = grading::FindText(rest, "=");
    if (equals == std::string::npos) break;
    // An entry that ends right after its equals sign gets an empty value and is still stored.
    size_t end = ValueEnd(rest, equals + 1);
    Picture picture{rest.substr(0, equals), rest.substr(equals + 1, end - equals - 1)};
    if (picture.name.size() > kMaxNameLength || picture.value.size() > kMaxValueLength ||
        m_Pictures.size() >= kMaxPictures)
      break;
    m_Pictures.push_back(std::move(picture));
    rest = rest.substr(end);
    TrimSeparators(rest);
  }
}

// The returned reference is to a member that the next call overwrites, so copy it to keep an older
// dump.
const std::string& CRequirementLists::Dump() {
  std::string text = "示意图列表:\r\n";
  for (size_t i = 0; i < m_Pictures.size(); ++i)
    text += "\r\n" + std::to_string(i + 1) + ":" + m_Pictures[i].name + "--" + m_Pictures[i].value;
  text += "\r\nDownLoad列表:\r\n";
  for (size_t i = 0; i < m_Downloads.size(); ++i) text += "\r\n" + std::to_string(i + 1) + ":" + m_Downloads[i];
  m_DumpText = Head(text, kDumpSize - 1);
  return m_DumpText;
}

}  // namespace quillon
