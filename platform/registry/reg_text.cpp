/*
 * Turns a key tree into REGEDIT4 text and back. Writing goes depth first: a key's full path in
 * brackets, its values, then its subkeys. Reading goes line by line and rebuilds the tree through
 * AddSub and PutValue, so the lists come out sorted whatever the order of the lines, and a value
 * given twice keeps the last data. The quoted and dword forms are written only where they carry
 * the bytes exactly; other data goes out as hex. Reading stops at the first bad line and returns
 * no tree, only the error.
 */
#include "platform/registry/reg_text.h"

#include <cstdio>

#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace platform::registry {

namespace {

constexpr const char* kEol = "\r\n";
constexpr size_t kWrapColumn = 76;

bool IsLead(char c) { return text::IsLeadByte(static_cast<unsigned char>(c)); }

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A double-byte character is copied whole: its second byte may be 0x5C, the code of a
    // backslash, and must not be escaped.
    if (IsLead(c) && i + 1 < text.size()) {
      out += c;
      out += text[++i];
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// A REG_SZ that the quoted form carries exactly.
bool IsPlainText(std::string_view data) {
  // The quoted form implies one ending NUL, which the writer drops and the parser adds again. Data
  // without it, or with a second one, would come back changed, so it goes out as hex(1).
  if (data.empty() || data.back() != '\0') return false;
  std::string_view body = data.substr(0, data.size() - 1);
  // A line break would cut the value in two, and a lone lead byte at the end would make the parser
  // take the closing quote as its trail byte.
  return body.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos && IsWellFormedGbk(body);
}

// The column passed in is the width already used on the line. A break comes only after a comma,
// once the column is past the limit. A continuation line starts at column 2 and grows by 3 a byte,
// so it holds 25 bytes: 2 + 25 * 3 = 77. Empty data adds nothing.
void AppendHex(std::string& out, size_t column, std::string_view data) {
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    auto b = static_cast<unsigned char>(data[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    column += 2;
    if (i + 1 == data.size()) break;
    out += ',';
    ++column;
    if (column > kWrapColumn) {
      out += "\\";
      out += kEol;
      out += "  ";
      column = 2;
    }
  }
}

void AppendValue(std::string& out, const RegValue& value) {
  // The column for the hex form is counted from here, so a long name leaves room for fewer bytes
  // on the first line.
  size_t start = out.size();
  if (value.name.empty())
    out += '@';
  else
    AppendQuoted(out, value.name);
  out += '=';
  if (value.type == REG_SZ && IsPlainText(value.data)) {
    AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    // The data is little-endian, so it is read from the last byte down: 78 56 34 12 becomes
    // dword:12345678. A REG_DWORD of another size takes the hex form below, which keeps its
    // length.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
    char buf[32];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    out += buf;
  } else {
    char buf[32];
    if (value.type == REG_BINARY)
      std::snprintf(buf, sizeof buf, "hex:");
    else
      std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
    out += buf;
    AppendHex(out, out.size() - start, value.data);
  }
  out += kEol;
}

void AppendKey(std::string& out, const RegKey& key, const std::string& path, bool includeVolatile) {
  out += '[';
  out += path;
  out += ']';
  out += kEol;
  for (const auto& v : key.values) AppendValue(out, v);
  out += kEol;
  for (const auto& sub : key.subkeys) {
    // Everything below a skipped key is left out with it, even keys not marked volatile. The key
    // the writing starts from is not tested.
    if (sub.isVolatile && !includeVolatile) continue;
    AppendKey(out, sub, path + "\\" + sub.name, includeVolatile);
  }
}

// --- Reading ---------------------------------------------------------------

class Parser {
 public:
  // Neither text is copied, so both must outlive the parser.
  Parser(std::string_view text, std::string_view rootName) : text_(text), rootName_(rootName) {}

  std::optional<RegKey> Run(std::string* error) {
    RegKey root;
    root.name = std::string(rootName_);
    std::string line;
    if (!NextLine(line) || TrimRight(line) != "REGEDIT4") return Fail(error, "no REGEDIT4 header");
    // A key line may move keys inside their lists, so the current key is
    // looked up again after each one.
    RegKey* current = nullptr;
    std::vector<std::string> currentPath;
    while (NextLine(line)) {
      std::string_view l = TrimLeft(line);
      if (l.empty() || l[0] == ';') continue;
      if (l[0] == '[') {
        if (!ParseKeyLine(TrimRight(l), root, currentPath)) return Fail(error, "bad key line");
        current = FindPath(root, currentPath);
        continue;
      }
      if (l[0] != '"' && l[0] != '@') return Fail(error, "not a key, value or comment");
      if (!current) return Fail(error, "value outside a key");
      std::string joined(l);
      // The test looks at the data part, so a value merely named "hex:" is not joined with the
      // lines after it.
      if (IsHexValue(joined)) {
        // Hex lists go on over lines ending in "\".
        std::string next;
        for (;;) {
          while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t')) joined.pop_back();
          if (joined.empty() || joined.back() != '\\') break;
          joined.pop_back();
          if (!NextLine(next)) return Fail(error, "hex data ends in a continuation");
          joined += TrimLeft(next);
        }
      }
      if (!ParseValueLine(joined, *current)) return Fail(error, "bad value line");
    }
    return root;
  }

 private:
  std::optional<RegKey> Fail(std::string* error, const char* why) {
    if (error) *error = "line " + std::to_string(lineNo_) + ": " + why;
    return std::nullopt;
  }

  bool NextLine(std::string& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line.assign(text_.substr(pos_, end - pos_));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // One past the line feed, or one past the end of the text when the last line has none; the
    // test at the top ends the reading in both cases.
    pos_ = end + 1;
    ++lineNo_;
    return true;
  }

  static std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
  }
  static std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }

  bool ParseKeyLine(std::string_view l, RegKey& root, std::vector<std::string>& path) {
    // A line such as [-name], which deletes a key in .reg files, is refused like a damaged one.
    if (l.size() < 2 || l.back() != ']' || l[1] == '-') return false;
    std::string_view inner = l.substr(1, l.size() - 2);
    // Strict split: an empty part means a damaged line.
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < inner.size(); ++i) {
      if (IsLead(inner[i]) && i + 1 < inner.size()) {
        part += inner[i];
        part += inner[++i];
      } else if (inner[i] == '\\') {
        if (part.empty()) return false;
        parts.push_back(std::move(part));
        part.clear();
      } else {
        part += inner[i];
      }
    }
    // Catches a path that ends in a backslash and the empty [].
    if (part.empty()) return false;
    parts.push_back(std::move(part));
    if (!text::EqualsNoCase(parts[0], rootName_)) return false;
    // The path is kept relative to the root: with root R, [R\a\b] gives a and b, while [R] gives
    // an empty path, which FindPath resolves to the root.
    parts.erase(parts.begin());
    RegKey* at = &root;
    // Missing levels are made on the way, so a parent needs no line of its own, and a key named
    // again is added to. AddSub changes only the list inside the current key, so the pointer to
    // that key stays good during the walk.
    for (const auto& p : parts) at = &at->AddSub(p);
    path = std::move(parts);
    return true;
  }

  // Reads a quoted text at s[pos] (which is '"'); pos ends after the quote.
  static bool ParseQuoted(std::string_view s, size_t& pos, std::string& out) {
    ++pos;
    while (pos < s.size()) {
      char c = s[pos];
      // This test comes before the one for escapes, so that a trail byte of 0x5C is not taken for
      // a backslash.
      if (IsLead(c) && pos + 1 < s.size()) {
        out += c;
        out += s[pos + 1];
        pos += 2;
      } else if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
        out += s[pos + 1];
        pos += 2;
      } else if (c == '"') {
        ++pos;
        return true;
      } else {
        // A backslash before anything but a backslash or a quote also lands here and is kept as it
        // stands.
        out += c;
        ++pos;
      }
    }
    return false;
  }

  static bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && text::EqualsNoCase(s.substr(0, prefix.size()), prefix);
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  static bool ParseHexNumber(std::string_view s, size_t maxDigits, uint32_t& v) {
    // The callers allow 8 digits at most, so the shifts below lose no bits.
    if (s.empty() || s.size() > maxDigits) return false;
    v = 0;
    for (char c : s) {
      int d = HexDigit(c);
      if (d < 0) return false;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    return true;
  }

  // The data part of a value line, after the name and "=".
  static std::string_view DataPart(std::string_view l) {
    // An empty result means the line has no proper name and "=". The caller then treats it as not
    // hex, and ParseValueLine refuses it.
    size_t pos = 0;
    std::string name;
    if (l.empty()) return {};
    if (l[0] == '@')
      pos = 1;
    else if (!ParseQuoted(l, pos, name))
      return {};
    std::string_view rest = TrimLeft(l.substr(pos));
    if (rest.empty() || rest[0] != '=') return {};
    return TrimLeft(rest.substr(1));
  }

  // The short prefix covers both hex: and hex(n):, and ParseValueLine checks the exact form later.
  static bool IsHexValue(std::string_view l) { return StartsWithNoCase(DataPart(l), "hex"); }

  static bool ParseValueLine(std::string_view l, RegKey& key) {
    size_t pos = 0;
    std::string name;
    // Run passes only lines that begin with @ or a quote, so there is a first character.
    if (l[0] == '@')
      pos = 1;
    else if (!ParseQuoted(l, pos, name))
      return false;
    std::string_view rest = TrimLeft(l.substr(pos));
    if (rest.empty() || rest[0] != '=') return false;
    rest = TrimLeft(rest.substr(1));
    if (!rest.empty() && rest[0] == '"') {
      size_t p = 0;
      std::string data;
      // Only blanks may follow the closing quote.
      if (!ParseQuoted(rest, p, data) || !TrimRight(rest.substr(p)).empty()) return false;
      data += '\0';
      key.PutValue(name, REG_SZ, std::move(data));
      return true;
    }
    if (StartsWithNoCase(rest, "dword:")) {
      uint32_t v;
      if (!ParseHexNumber(TrimRight(rest.substr(6)), 8, v)) return false;
      std::string data(4, '\0');
      // Lowest byte first, as AppendValue expects. Fewer than 8 digits are accepted: dword:1f
      // gives 1f 00 00 00.
      for (size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
      key.PutValue(name, REG_DWORD, std::move(data));
      return true;
    }
    uint32_t type;
    if (StartsWithNoCase(rest, "hex:")) {
      type = REG_BINARY;
      rest.remove_prefix(4);
    } else if (StartsWithNoCase(rest, "hex(")) {
      size_t close = rest.find("):");
      // In hex(2): the ")" is at index 5, so one digit is read at index 4 and 7 characters are
      // removed. The form hex(): fails, as it has no digit.
      if (close == std::string_view::npos || !ParseHexNumber(rest.substr(4, close - 4), 8, type)) return false;
      rest.remove_prefix(close + 2);
    } else {
      return false;
    }
    std::string data;
    rest = TrimRight(TrimLeft(rest));
    // Nothing after the colon gives a value with empty data, which is how the writer puts it. A
    // single comma at the end is accepted, because the loop stops on an empty rest, but an empty
    // item as in 01,,02 is refused.
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view item = TrimRight(TrimLeft(rest.substr(0, comma)));
      uint32_t b;
      if (!ParseHexNumber(item, 2, b)) return false;
      data += static_cast<char>(b);
      if (comma == std::string_view::npos) break;
      rest = TrimLeft(rest.substr(comma + 1));
    }
    key.PutValue(name, type, std::move(data));
    return true;
  }

  std::string_view text_;
  std::string_view rootName_;
  size_t pos_ = 0;
  // Counts the lines read so far, so an error in a joined hex value names its last line, not its
  // first.
  int lineNo_ = 0;
};

}  // namespace

// For the text to be read back, fullPath must be a single name and be passed as rootName, since
// the parser compares rootName with just the first part of a path.
std::string FormatRegText(const RegKey& key, std::string_view fullPath, bool includeVolatile) {
  std::string out = "REGEDIT4";
  out += kEol;
  out += kEol;
  AppendKey(out, key, std::string(fullPath), includeVolatile);
  return out;
}

std::optional<RegKey> ParseRegText(std::string_view text, std::string_view rootName, std::string* error) {
  return Parser(text, rootName).Run(error);
}

}  // namespace platform::registry
