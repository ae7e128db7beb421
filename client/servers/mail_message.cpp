#include "client/servers/mail_message.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "client/servers/mail_coders.h"
#include "platform/text/text.h"

namespace velmora::servers {
namespace {

bool IsSpace(char c) { return (HeaderCharClass(static_cast<unsigned char>(c)) & kCharSpace) != 0; }

// Mails come with any line end: CR LF, a lone LF or a lone CR.
size_t FindLineEnd(std::string_view t, size_t from) { return t.find_first_of("\r\n", from); }

// The length of the line end at i (2 for CR LF), 0 when none is there.
size_t LineEndLength(std::string_view t, size_t i) {
  if (i >= t.size()) return 0;
  if (t[i] == '\r') return i + 1 < t.size() && t[i + 1] == '\n' ? 2 : 1;
  return t[i] == '\n' ? 1 : 0;
}

// The length of the line end that ends just before i, 0 when none does.
size_t LineEndBefore(std::string_view t, size_t i) {
  if (i == 0 || i > t.size() || (t[i - 1] != '\r' && t[i - 1] != '\n')) return 0;
  return i >= 2 && t[i - 2] == '\r' && t[i - 1] == '\n' ? 2 : 1;
}

// A header field's first line: a name of printable characters other than
// the colon, then the colon.
bool IsFieldLine(std::string_view line) {
  for (char c : line) {
    if (c == ':') return true;
    if (c < '!' || c > '~') return false;
  }
  return false;
}

int CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size < 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(size));
  std::memcpy(buffer, text.data(), n);
  return static_cast<int>(n);
}

}  // namespace

// --- CMailField --------------------------------------------------------------

int CMailField::Parse(const char* text, int length) {
  m_Name.clear();
  m_Value.clear();
  m_Charset.clear();
  m_RawValue.clear();
  if (!text || length <= 0) return 0;
  std::string_view t(text, static_cast<size_t>(length));
  size_t pos = 0;
  while (pos < t.size() && IsSpace(t[pos])) {
    if (t[pos] == '\r' || t[pos] == '\n') return 0;
    size_t eol = FindLineEnd(t, pos);
    if (eol == std::string_view::npos) return 0;
    pos = eol + LineEndLength(t, eol);
  }
  size_t lineEnd = FindLineEnd(t, pos);
  if (lineEnd == std::string_view::npos) lineEnd = t.size();
  // The colon is looked for on this line only: a header of many lines
  // without one is read in linear time.
  const size_t colon = t.substr(0, lineEnd).find(':', pos);
  size_t valueStart = pos;
  if (colon != std::string_view::npos) {
    m_Name = std::string(t.substr(pos, colon - pos));
    valueStart = colon + 1;
    while (valueStart < t.size() && (t[valueStart] == ' ' || t[valueStart] == '\t')) ++valueStart;
  }
  // A field cut off by the end of the text runs to that end.
  size_t end = valueStart;
  for (;;) {
    end = FindLineEnd(t, end);
    if (end == std::string_view::npos) {
      end = t.size();
      break;
    }
    const size_t next = end + LineEndLength(t, end);
    if (next < t.size() && (t[next] == ' ' || t[next] == '\t')) {
      end = next;
      continue;
    }
    break;
  }
  auto coder = CreateFieldCoder(m_Name);
  m_RawValue = std::string(t.substr(valueStart, end - valueStart));
  m_Value = coder->Decode(m_RawValue, m_Charset);
  return static_cast<int>(end + LineEndLength(t, end));
}

namespace {

// One parameter of a field value: its name (blanks around it dropped) and
// its value, unquoted.
struct Parameter {
  std::string_view name;
  std::string value;
};

// True when a GBK double-byte character begins at v[i] (names written
// unencoded by Chinese mail programs).
bool IsGbkPair(std::string_view v, size_t i) {
  if (i + 1 >= v.size() || !platform::text::IsLeadByte(static_cast<unsigned char>(v[i]))) return false;
  const auto t = static_cast<unsigned char>(v[i + 1]);
  return t >= 0x40 && t <= 0xFE && t != 0x7F;
}

// The parameters after the first ";", in order, from the value as written.
// Blanks may stand around the "=" (`boundary = "sp"`). A quoted value runs
// to the closing quote, a backslash taking the next character as it is;
// the line ends of its folding are dropped, a GBK character is taken whole.
// An unquoted value ends at a blank or a special other than the period
// (file names keep theirs); an encoded word in it is one piece.
std::vector<Parameter> Parameters(std::string_view v) {
  std::vector<Parameter> out;
  const size_t lastClose = v.rfind("?=");
  size_t pos = v.find(';');
  while (pos != std::string_view::npos && pos < v.size()) {
    while (pos < v.size() && (v[pos] == ';' || IsSpace(v[pos]))) ++pos;
    if (pos >= v.size()) break;
    size_t eq = v.find('=', pos);
    if (eq == std::string_view::npos) break;
    size_t nameEnd = eq;
    while (nameEnd > pos && IsSpace(v[nameEnd - 1])) --nameEnd;
    size_t valueStart = eq + 1, valueEnd;
    while (valueStart < v.size() && IsSpace(v[valueStart])) ++valueStart;
    std::string found;
    if (valueStart < v.size() && v[valueStart] == '"') {
      valueEnd = valueStart + 1;
      for (; valueEnd < v.size() && v[valueEnd] != '"'; ++valueEnd) {
        if (IsGbkPair(v, valueEnd)) {
          found += v.substr(valueEnd++, 2);  // a GBK character, whose second byte may be a backslash
          continue;
        }
        if (v[valueEnd] == '\\' && valueEnd + 1 < v.size()) ++valueEnd;
        if (v[valueEnd] != '\r' && v[valueEnd] != '\n') found += v[valueEnd];
      }
      if (valueEnd < v.size()) ++valueEnd;
    } else {
      valueEnd = valueStart;
      while (valueEnd < v.size()) {
        if (size_t word = EncodedWordEnd(v, valueEnd, lastClose); word != std::string_view::npos) {
          valueEnd = word;
          continue;
        }
        auto c = static_cast<unsigned char>(v[valueEnd]);
        if (c < '!' || (c != '.' && (HeaderCharClass(c) & kCharSpecial))) break;
        ++valueEnd;
      }
      found = std::string(v.substr(valueStart, valueEnd - valueStart));
    }
    out.push_back({v.substr(pos, nameEnd - pos), std::move(found)});
    pos = v.find(';', valueEnd);
  }
  return out;
}

// "%XX" to its byte; a "%" without two hexadecimal digits stays.
std::string PercentDecoded(std::string_view s) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The segment number of an RFC 2231 name of attribute ("attr*", "attr*0",
// "attr*1*", ...), -1 when the name is none; encoded tells whether the
// segment is percent-encoded.
int ExtendedSegment(std::string_view name, std::string_view attribute, bool& encoded) {
  if (name.size() <= attribute.size() || name[attribute.size()] != '*' ||
      !platform::text::EqualsNoCase(name.substr(0, attribute.size()), attribute))
    return -1;
  std::string_view rest = name.substr(attribute.size() + 1);
  encoded = true;
  if (rest.empty()) return 0;  // "attr*" alone: one encoded value
  encoded = rest.back() == '*';
  if (encoded) rest.remove_suffix(1);
  if (rest.empty()) return -1;
  int n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9' || n > 9999) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

bool CMailField::ParameterText(std::string_view attribute, std::string& value) const {
  // A plain parameter wins; else the RFC 2231 segments are joined in number
  // order, percent-encoded ones decoded; when any is encoded the joined text
  // begins with charset'language' and is converted from that charset to GBK.
  std::vector<std::pair<int, std::string>> segments;
  bool anyEncoded = false;
  for (Parameter& p : Parameters(m_RawValue.empty() ? m_Value : m_RawValue)) {
    if (platform::text::EqualsNoCase(p.name, attribute)) {
      value = DecodeWordsToGbk(p.value);
      return true;
    }
    bool encoded = false;
    const int n = ExtendedSegment(p.name, attribute, encoded);
    if (n < 0) continue;
    anyEncoded = anyEncoded || encoded;
    segments.emplace_back(n, encoded ? PercentDecoded(p.value) : std::move(p.value));
  }
  if (segments.empty()) return false;
  std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string joined;
  for (const auto& s : segments) joined += s.second;
  if (!anyEncoded) {
    value = DecodeWordsToGbk(joined);
    return true;
  }
  const size_t tick1 = joined.find('\'');
  const size_t tick2 = tick1 == std::string::npos ? tick1 : joined.find('\'', tick1 + 1);
  if (tick2 == std::string::npos) {
    value = std::move(joined);
    return true;
  }
  const std::string_view charset = std::string_view(joined).substr(0, tick1);
  const std::string_view text = std::string_view(joined).substr(tick2 + 1);
  std::optional<std::string> gbk;
  if (!charset.empty()) gbk = platform::text::CharsetToGbkLossy(text, charset);
  value = gbk ? std::move(*gbk) : std::string(text);
  return true;
}

std::string CMailField::Text() const {
  auto coder = CreateFieldCoder(m_Name);
  return m_Name + ": " + coder->Encode(m_Value, m_Charset) + "\r\n";
}

int CMailField::WrittenLength() const { return static_cast<int>(Text().size()); }

int CMailField::Write(char* buffer, int size) const {
  std::string text = Text();
  if (!buffer || static_cast<size_t>(size) < text.size()) return 0;
  return CopyOut(text, buffer, size);
}

// --- CMailHeader -------------------------------------------------------------

void CMailHeader::Reset() { m_Fields.clear(); }

int CMailHeader::Parse(const char* text, int length) {
  if (!text || length <= 0) return 0;
  const std::string_view t(text, static_cast<size_t>(length));
  // The fields end at the empty line. A line without a field name before
  // the last field line is kept as a field without a name; after it, such
  // a line begins the body: its sender left out the empty line.
  size_t lastField = std::string_view::npos;
  for (size_t p = 0; p < t.size() && LineEndLength(t, p) == 0;) {
    const size_t e = std::min(FindLineEnd(t, p), t.size());
    if (IsFieldLine(t.substr(p, e - p))) lastField = p;
    p = e + LineEndLength(t, e);
  }
  size_t pos = 0;
  while (pos < t.size()) {
    if (size_t eol = LineEndLength(t, pos)) return static_cast<int>(pos + eol);
    const size_t lineEnd = std::min(FindLineEnd(t, pos), t.size());
    if (t[pos] == ' ' || t[pos] == '\t') {  // a continuation with no field before it
      pos = lineEnd + LineEndLength(t, lineEnd);
      continue;
    }
    if (!IsFieldLine(t.substr(pos, lineEnd - pos)) && (lastField == std::string_view::npos || pos > lastField)) break;
    CMailField field;
    int used = field.Parse(text + pos, length - static_cast<int>(pos));
    if (used <= 0) break;
    m_Fields.push_back(std::move(field));
    pos += static_cast<size_t>(used);
  }
  return static_cast<int>(pos);
}

std::string CMailHeader::HeaderText() const {
  std::string out;
  for (const auto& f : m_Fields) out += f.Text();
  return out + "\r\n";
}

int CMailHeader::WrittenLength() const { return static_cast<int>(HeaderText().size()); }
int CMailHeader::Write(char* buffer, int size) const { return CopyOut(HeaderText(), buffer, size); }

const CMailField* CMailHeader::LookupField(std::string_view name) const {
  for (const auto& f : m_Fields)
    if (platform::text::EqualsNoCase(f.m_Name, name)) return &f;
  return nullptr;
}

const std::string* CMailHeader::FieldText(std::string_view name) const {
  const CMailField* f = LookupField(name);
  return f ? &f->m_Value : nullptr;
}

std::string CMailHeader::MainTypeText() const {
  const std::string* type = FieldText("Content-Type");
  if (!type) return "text";
  size_t slash = type->find('/');
  return slash == std::string::npos ? *type : type->substr(0, slash);
}

int CMailHeader::MediaTypeIndex() const {
  static const char* const kTypes[] = {"text", "image", "audio", "vedio", "application", "multipart", "message"};
  std::string main = MainTypeText();
  if (main.empty()) return kMediaText;
  for (int i = 0; i < 7; ++i) {
    size_t n = std::strlen(kTypes[i]);
    if (main.size() >= n && platform::text::EqualsNoCase(std::string_view(main).substr(0, n), kTypes[i])) return i;
  }
  return kMediaOther;
}

std::string CMailHeader::NameParameter() const {
  std::string v;
  const CMailField* f = LookupField("Content-Type");
  if (f) f->ParameterText("name", v);
  return v;
}

std::string CMailHeader::BoundaryText() const {
  std::string v;
  const CMailField* f = LookupField("Content-Type");
  if (f) f->ParameterText("boundary", v);
  return v;
}

std::string CMailHeader::FileNameParameter() const {
  std::string v;
  const CMailField* f = LookupField("Content-Disposition");
  if (f) f->ParameterText("filename", v);
  return v;
}

// --- CMailPart ---------------------------------------------------------------

std::unique_ptr<CMailPart> NewPartForType(std::string_view) { return std::make_unique<CMailPart>(); }

void CMailPart::Reset() {
  CMailHeader::Reset();
  m_Content.clear();
  m_Parts.clear();
  m_Split = false;
}

int CMailPart::Parse(const char* text, int length) { return ParseAt(text, length, 0); }

namespace {

// The next delimiter line at or after from: at the start of a line, "--"
// boundary, an optional "--" (the close delimiter), optional blanks and
// the line's end (any kind) or the text's end. Only a whole line delimits:
// "--b10" for "b1", or "--b1--" followed by more text, is a line of the
// part. Returns the position of its "--".
size_t FindDelimiterLine(std::string_view t, std::string_view dashBoundary, size_t from) {
  for (size_t f = t.find(dashBoundary, from); f != std::string_view::npos; f = t.find(dashBoundary, f + 1)) {
    if (f > 0 && t[f - 1] != '\r' && t[f - 1] != '\n') continue;
    size_t after = f + dashBoundary.size();
    if (t.compare(after, 2, "--") == 0) after += 2;
    while (after < t.size() && (t[after] == ' ' || t[after] == '\t')) ++after;
    if (after == t.size() || t[after] == '\r' || t[after] == '\n') return f;
  }
  return std::string_view::npos;
}

}  // namespace

int CMailPart::ParseAt(const char* text, int length, int depth) {
  if (!text || length <= 0) return 0;
  // Without an empty line the header runs as far as its fields do; the
  // rest is the body.
  int headerLength = CMailHeader::Parse(text, length);
  if (headerLength < 0) return headerLength;
  m_Content.clear();
  m_Parts.clear();
  m_Split = false;
  const std::string_view t(text, static_cast<size_t>(length));
  const size_t body = std::min(static_cast<size_t>(headerLength), t.size());

  std::string boundary = MediaTypeIndex() == kMediaMultipart && depth < kMaxPartDepth ? BoundaryText() : "";
  const std::string dashBoundary = "--" + boundary;
  size_t ownEnd = t.size();
  size_t next = std::string_view::npos;  // the "--" of the first delimiter
  if (!boundary.empty()) {
    // The preamble keeps the line end before the first delimiter.
    size_t found = FindDelimiterLine(t, dashBoundary, body);
    if (found != std::string_view::npos) {
      ownEnd = found;
      next = found;
    }
  }
  if (ownEnd > body) {
    const CMailField* cte = LookupField("Content-Transfer-Encoding");
    auto coder = CreateTransferCoder(cte ? std::string_view(cte->m_Value) : std::string_view());
    m_Content = coder->Decode(t.substr(body, ownEnd - body));
  }
  if (next == std::string_view::npos) return length;

  m_Split = true;
  size_t pos = next;
  while (pos < t.size()) {
    // pos is at "--boundary"; the delimiter line ends at its line end.
    size_t after = pos + dashBoundary.size();
    size_t eol = FindLineEnd(t, after);
    if (t.compare(after, 2, "--") == 0)
      return static_cast<int>(eol == std::string_view::npos ? t.size() : eol + LineEndLength(t, eol));
    if (eol == std::string_view::npos) break;
    size_t start = eol + LineEndLength(t, eol);
    size_t found = FindDelimiterLine(t, dashBoundary, start);
    // A delimiter line right after this one leaves no part between them;
    // an empty line between is an empty part.
    if (found == start) {
      pos = found;
      continue;
    }
    // The line end before a delimiter belongs to the delimiter.
    size_t end = found == std::string_view::npos ? t.size() : std::max(start, found - LineEndBefore(t, found));
    std::string_view range = t.substr(start, end - start);
    if (range.empty()) {
      if (found == std::string_view::npos) break;
      AddPart("text");
      pos = found;
      continue;
    }

    CMailHeader probe;
    probe.Parse(range.data(), static_cast<int>(range.size()));
    CMailPart* child = AddPart(probe.MainTypeText());
    int r = child->ParseAt(range.data(), static_cast<int>(range.size()), depth + 1);
    if (r < 1) {
      RemovePart(child);
      return r;
    }
    if (found == std::string_view::npos) break;
    pos = found;
  }
  return length;
}

int CMailPart::ListLeafParts(std::vector<const CMailPart*>& leaves) const {
  // A multipart never split into parts (nested beyond the limit, or without
  // a boundary or a delimiter) is a leaf of its own: its text is its content.
  if (MediaTypeIndex() != kMediaMultipart || (m_Parts.empty() && !m_Split)) {
    leaves.push_back(this);
    return 1;
  }
  int n = 0;
  for (const auto& child : m_Parts) n += child->ListLeafParts(leaves);
  return n;
}

CMailPart* CMailPart::AddPart(std::string_view mainType, const CMailPart* insertAfter) {
  auto part = NewPartForType(mainType);
  CMailPart* raw = part.get();
  auto it = m_Parts.end();
  if (insertAfter) {
    it = std::find_if(m_Parts.begin(), m_Parts.end(), [&](const auto& p) { return p.get() == insertAfter; });
    if (it != m_Parts.end()) ++it;
  }
  m_Parts.insert(it, std::move(part));
  return raw;
}

bool CMailPart::RemovePart(const CMailPart* part) {
  auto it = std::find_if(m_Parts.begin(), m_Parts.end(), [&](const auto& p) { return p.get() == part; });
  if (it == m_Parts.end()) return false;
  m_Parts.erase(it);
  return true;
}

void CMailPart::RemoveAllParts() { m_Parts.clear(); }

std::string CMailPart::Text(bool* ok) const {
  if (ok) *ok = true;
  const CMailField* cte = LookupField("Content-Transfer-Encoding");
  auto coder = CreateTransferCoder(cte ? std::string_view(cte->m_Value) : std::string_view());
  std::string out = HeaderText() + coder->Encode(m_Content);
  if (MediaTypeIndex() != kMediaMultipart || m_Parts.empty()) return out;
  std::string boundary = BoundaryText();
  if (boundary.empty()) {
    if (ok) *ok = false;
    return std::string();
  }
  bool first = true;
  for (const auto& child : m_Parts) {
    bool childOk = true;
    std::string childText = child->Text(&childOk);
    if (!childOk) {
      if (ok) *ok = false;
      return std::string();
    }
    // A CR LF that ends the preamble is the first delimiter's own.
    bool endsInLine = out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0;
    out += (first && endsInLine ? "--" : "\r\n--") + boundary + "\r\n" + childText;
    first = false;
  }
  out += "\r\n--" + boundary + "--\r\n";
  return out;
}

int CMailPart::WrittenLength() const {
  bool ok = true;
  std::string text = Text(&ok);
  return ok ? static_cast<int>(text.size()) : -1;
}

int CMailPart::Write(char* buffer, int size) const {
  bool ok = true;
  std::string text = Text(&ok);
  if (!ok) return -1;
  return CopyOut(text, buffer, size);
}

}  // namespace velmora::servers
