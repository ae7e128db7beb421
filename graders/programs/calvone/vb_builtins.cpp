// The built-in functions on texts, numbers, conversions, arrays and types.
#include "graders/programs/calvone/vb_builtins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "graders/programs/calvone/vb_deadline.h"
#include "platform/text/text.h"

namespace calvone::vbs {

namespace {

using Args = std::vector<Value>;

// Implements the script functions for texts, numbers, conversions, arrays and type tests, and the
// name lookup that leads to them. FindBuiltin searches kCore and the date and format tables for an
// upper-case name; a handler then takes the argument list, converts what it needs and returns a
// Value or throws VbError. Texts are GBK bytes, so handlers turn character positions into byte
// offsets with CharOffset and NextChar, while the byte functions go through UTF-16 in BytesOf and
// back in TextOfBytes. Loops report effort through Work, and large results are announced to Room
// before they are built. Among the core functions only Rnd uses BuiltinState, which Reseed also
// changes.
[[noreturn]] void Raise(int number) { throw VbError{number}; }

// Any Null among the first n arguments (functions of a Null text give Null).
bool AnyNull(const Args& a, size_t n) {
  // The second bound lets n exceed the arguments given; one that is absent does not count as Null.
  for (size_t i = 0; i < n && i < a.size(); ++i) {
    if (a[i].IsNull()) return true;
  }
  return false;
}

// Counts, positions and codes convert exactly as CLng does, since both go through ToLong.
int64_t Whole(const Value& v) { return ToLong(v); }

// A text the function is about to make: refused when too long or past the
// budget, before it is made.
void Room(double bytes) {
  // The size arrives as a double so that a caller's product, such as count times unit size, cannot
  // wrap around before this test. The test also has to come first because it keeps the cast to
  // size_t below in range.
  if (bytes > static_cast<double>(kMaxTextBytes)) Raise(err::kOutOfStringSpace);
  if (MemoryBudget* budget = CurrentBudget()) budget->Room(static_cast<size_t>(bytes));
}

// Replace and Split apply offsets found in the upper-cased text to the original one, so this
// conversion must leave every byte at its position.
std::string Upper(std::string_view s) { return platform::text::UpperAscii(s); }

// Compare mode argument: 0 binary, 1 text.
bool TextMode(const Args& a, size_t i) {
  if (!Given(a, i)) return false;
  const int64_t mode = Whole(a[i]);
  // Mode 2 is accepted and treated like 1; only 0 or a left-out argument means a binary
  // comparison.
  if (mode < 0 || mode > 2) Raise(err::kInvalidCall);
  return mode != 0;
}

// The byte where the character after the one at byte i starts.
size_t NextChar(std::string_view s, size_t i) {
  // A lead byte that ends the text has no partner and counts as one character, so the step never
  // passes the end. i must be below s.size(), because s[i] is read unchecked.
  return i + (platform::text::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1);
}

// Whether needle stands in hay at byte p; the bytes it may compare count as
// work.
bool MatchAt(std::string_view hay, size_t p, std::string_view needle) {
  // p must not exceed hay.size(), or the subtraction wraps. The extra 1 makes a comparison cost
  // something even when there are no bytes to compare, so long scans are still counted.
  Work(std::min(needle.size(), hay.size() - p) + 1);
  // Near the end compare sees fewer bytes than needle has, which makes the two unequal, so callers
  // need no length check of their own.
  return hay.compare(p, needle.size(), needle) == 0;
}

// A text and a text to find in it, upper-cased for a text comparison.
struct Search {
  // In binary mode the views point into the caller's strings, which must outlive this object; in
  // text mode they point into its own upper-cased copies. A copied Search would still have views
  // into the first one, so build it where it is used.
  Search(const std::string& s, const std::string& what, bool text) : hay(s), needle(what) {
    if (!text) return;
    upperHay = Upper(s);
    upperNeedle = Upper(what);
    hay = upperHay;
    needle = upperNeedle;
  }
  std::string upperHay, upperNeedle;
  std::string_view hay, needle;
};

// 1-based character position of the first match of what in s at or after
// character from (1-based), 0 when none.
int64_t FindChars(const std::string& s, const std::string& what, int64_t from, bool text) {
  const Search search(s, what, text);
  int64_t k = 1;
  // Stepping by whole characters keeps a match from starting on the second byte of a pair. Finding
  // "a" in "中ab" tests byte 0 as character 1, then byte 2 as character 2, and returns 2. An empty
  // hay gives 0 even for an empty needle, so callers settle the empty needle first.
  for (size_t p = 0; p < search.hay.size(); p = NextChar(search.hay, p), ++k) {
    if (k >= from && MatchAt(search.hay, p, search.needle)) return k;
  }
  return 0;
}

// Values gathered for a new array, their slots charged as the list grows
// (and held until the list goes, past the array's own charge).
class Gathered {
 public:
  void Add(Value v) {
    if (m_Items.size() == m_Items.capacity()) {
      // Growth starts at 16 slots and then doubles, to 32, 64 and so on. The whole new block is
      // charged before reserve allocates it, so a refusal comes before the memory is taken.
      const size_t more = std::max<size_t>(16, m_Items.capacity() * 2);
      m_Charge.Add(more * sizeof(Value));
      m_Items.reserve(more);
    }
    m_Items.push_back(std::move(v));
  }
  // Moves the items out, so this is the last call to make on the list.
  Value ToArray() { return MakeArray(std::move(m_Items)); }

 private:
  BudgetCharge m_Charge;
  std::vector<Value> m_Items;
};

// fromChar is 0-based and both numbers count characters. For "a中b", fromChar 1 and count 1, begin
// is byte 1 and end is 1 + 2 = 3, which yields "中". Callers pass starts and counts beyond the
// text, so this depends on CharOffset stopping at the end.
Value Sub(const std::string& s, int64_t fromChar, int64_t count) {
  const size_t begin = CharOffset(s, fromChar);
  const size_t end = begin + CharOffset(std::string_view(s).substr(begin), count);
  return Value::String(s.substr(begin, end - begin));
}

Value Len(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  // Counts characters rather than bytes: "中a" has three bytes and gives 2.
  return Value::Long(static_cast<double>(CharCount(ToText(a[0]))));
}

Value Left(BuiltinState&, Args& a) {
  // Null is answered before the count is looked at, so Left(Null, -1) gives Null and not an error.
  // Right and Mid keep the same order.
  if (a[0].IsNull()) return Value::Null();
  const int64_t n = Whole(a[1]);
  if (n < 0) Raise(err::kInvalidCall);
  return Sub(ToText(a[0]), 0, n);
}

Value Right(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const int64_t n = Whole(a[1]);
  if (n < 0) Raise(err::kInvalidCall);
  const std::string s = ToText(a[0]);
  const int64_t chars = CharCount(s);
  // The min keeps the start from going negative: for "abc" and n = 5 it is 3 - 3 = 0, and the
  // whole text comes back.
  return Sub(s, chars - std::min(n, chars), n);
}

Value Mid(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const int64_t start = Whole(a[1]);
  if (start < 1) Raise(err::kInvalidCall);
  const std::string s = ToText(a[0]);
  // The full character count serves as the default length; it reaches past the end for any start
  // above 1, and Sub cuts it there.
  int64_t length = CharCount(s);
  if (Given(a, 2)) {
    length = Whole(a[2]);
    if (length < 0) Raise(err::kInvalidCall);
  }
  return Sub(s, start - 1, length);
}

Value Trimmed(const Args& a, bool left, bool right) {
  if (a[0].IsNull()) return Value::Null();
  std::string s = ToText(a[0]);
  // For a text of spaces only, find_last_not_of gives npos, and adding 1 wraps to 0, so everything
  // is erased. Only the space character is removed; tabs and line breaks stay.
  if (right) s.erase(s.find_last_not_of(' ') + 1);
  // When no other character is left the search gives npos, which min turns into the text's size,
  // so the erase empties the text.
  if (left) s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
  return Value::String(s);
}
Value Trim(BuiltinState&, Args& a) { return Trimmed(a, true, true); }
Value LTrim(BuiltinState&, Args& a) { return Trimmed(a, true, false); }
Value RTrim(BuiltinState&, Args& a) { return Trimmed(a, false, true); }

Value UCase(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  return Value::String(platform::text::UpperAscii(ToText(a[0])));
}
Value LCase(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  return Value::String(platform::text::LowerAscii(ToText(a[0])));
}

Value InStr(BuiltinState&, Args& a) {
  // InStr([start,] s1, s2[, compare]): with one text argument pair the
  // start is left out.
  int64_t start = 1;
  size_t at = 0;
  // Three arguments are read as start, s1, s2, never as s1, s2, compare. A compare mode therefore
  // needs all four places, though the start may be left empty between commas.
  if (a.size() >= 3) {
    at = 1;
    if (a[0].IsMissing()) {
      start = 1;
    } else {
      if (a[0].IsNull()) Raise(err::kInvalidNull);
      start = Whole(a[0]);
      if (start < 1) Raise(err::kInvalidCall);
    }
  }
  if (AnyNull(a, at + 2) && (a[at].IsNull() || a[at + 1].IsNull())) return Value::Null();
  const std::string s = ToText(a[at]), what = ToText(a[at + 1]);
  // With two arguments at is 0 and the comparison is binary; index 3 can only exist when at is 1.
  const bool text = at == 1 && TextMode(a, 3);
  if (start > CharCount(s)) return Value::Long(what.empty() && start == 1 ? 1 : 0);
  if (what.empty()) return Value::Long(static_cast<double>(start));
  return Value::Long(static_cast<double>(FindChars(s, what, start, text)));
}

Value InStrRev(BuiltinState&, Args& a) {
  if (AnyNull(a, 2)) return Value::Null();
  const std::string s = ToText(a[0]), what = ToText(a[1]);
  const int64_t chars = CharCount(s);
  int64_t start = Given(a, 2) ? Whole(a[2]) : -1;
  if (start == 0 || start < -1) Raise(err::kInvalidCall);
  // A left-out start and an explicit -1 both mean the end of the text.
  if (start == -1) start = chars;
  if (what.empty()) return Value::Long(static_cast<double>(start));
  if (start > chars) return Value::Long(0);
  const Search search(s, what, TextMode(a, 3));
  const size_t limit = CharOffset(search.hay, start);  // the match ends by here
  int64_t last = 0, k = 1;
  // Scans forward and keeps the latest hit, because GBK character borders cannot be told reliably
  // when walking backwards. For "abcb", "b" and start 3, limit is 3, so the bytes 0 to 2 are tried
  // and the result is 2; the "b" at position 4 would end past the limit.
  for (size_t p = 0; p + search.needle.size() <= limit; p = NextChar(search.hay, p), ++k) {
    if (MatchAt(search.hay, p, search.needle)) last = k;
  }
  return Value::Long(static_cast<double>(last));
}

Value Replace(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  if (a[1].IsNull() || a[2].IsNull()) Raise(err::kInvalidNull);
  const std::string s = ToText(a[0]), find = ToText(a[1]), with = ToText(a[2]);
  const int64_t start = Given(a, 3) ? Whole(a[3]) : 1;
  const int64_t count = Given(a, 4) ? Whole(a[4]) : -1;
  if (start < 1 || count < -1) Raise(err::kInvalidCall);
  // Read before the early return below, so an invalid compare mode raises an error even when there
  // is nothing to find.
  const bool text = TextMode(a, 5);
  // The result starts at start, as VBScript's does.
  const std::string rest = s.substr(CharOffset(s, start - 1));
  if (find.empty() || count == 0) return Value::String(rest);
  const Search search(rest, find, text);
  std::string out;
  int64_t done = 0;
  size_t copied = 0;
  // p walks the original text while matches are tested in search.hay at the same offset; a count
  // of -1 removes the limit.
  for (size_t p = 0; p < rest.size() && (count < 0 || done < count); p = NextChar(rest, p)) {
    // Characters inside the last match are passed over, so matches do not overlap. Replacing "aa"
    // by "b" in "aaa" matches at 0 and sets copied to 2, skips byte 1, finds nothing at 2, and the
    // tail "a" completes "ba".
    if (p < copied || !MatchAt(search.hay, p, search.needle)) continue;
    // The announced size is the output after this step: what is there, the untouched stretch
    // before the match and the replacement. Growth is thus checked at each match rather than at
    // the end.
    Room(static_cast<double>(out.size()) + (p - copied) + with.size());
    out.append(rest, copied, p - copied);
    out += with;
    copied = p + search.needle.size();
    ++done;
  }
  Room(static_cast<double>(out.size()) + (rest.size() - copied));
  out.append(rest, copied, std::string::npos);
  return Value::String(std::move(out));
}

Value Space(BuiltinState&, Args& a) {
  const int64_t n = Whole(a[0]);
  if (n < 0) Raise(err::kInvalidCall);
  // The count comes straight from the script, so it is checked before the string is allocated.
  Room(static_cast<double>(n));
  return Value::String(std::string(static_cast<size_t>(n), ' '));
}

std::string CharOfCode(int64_t code);

Value StringOf(BuiltinState&, Args& a) {
  if (AnyNull(a, 2)) return Value::Null();
  const int64_t n = Whole(a[0]);
  if (n < 0) Raise(err::kInvalidCall);
  std::string unit;
  if (a[1].IsString()) {
    const std::string s = a[1].Str();
    if (s.empty()) Raise(err::kInvalidCall);
    // Takes the whole first character, which may be a pair, and ignores the rest of the text.
    unit = s.substr(0, CharOffset(s, 1));
  } else {
    // The remainder brings a large code back to a single byte: 321 becomes 65, which is "A".
    unit = CharOfCode(Whole(a[1]) % 256);
  }
  // The product is formed in double, since a large n times a two-byte unit is to be refused, not
  // wrapped.
  Room(static_cast<double>(n) * static_cast<double>(unit.size()));
  if (unit.size() == 1) return Value::String(std::string(static_cast<size_t>(n), unit[0]));
  std::string out;
  out.reserve(static_cast<size_t>(n) * unit.size());
  for (int64_t i = 0; i < n; ++i) out += unit;
  return Value::String(std::move(out));
}

Value StrReverse(BuiltinState&, Args& a) {
  // Null raises an error here, where most of the text functions above hand it back as Null.
  if (a[0].IsNull()) Raise(err::kInvalidNull);
  const std::string s = ToText(a[0]);
  // Each character (a GBK pair kept together) goes to the mirrored place.
  std::string out(s.size(), '\0');
  for (size_t p = 0; p < s.size();) {
    const size_t next = NextChar(s, p);
    // A character at bytes [p, next) lands so that it ends at size - p. In the three bytes of
    // "a中", "a" goes to byte 2 and the pair to byte 0, giving "中a".
    std::copy(s.begin() + static_cast<ptrdiff_t>(p), s.begin() + static_cast<ptrdiff_t>(next),
              out.begin() + static_cast<ptrdiff_t>(s.size() - next));
    p = next;
  }
  return Value::String(std::move(out));
}

Value StrComp(BuiltinState&, Args& a) {
  if (AnyNull(a, 2)) return Value::Null();
  // Reached only when neither text is Null, so a Null argument hides an invalid compare mode.
  const bool text = TextMode(a, 2);
  return Value::Integer(static_cast<int16_t>(CompareText(ToText(a[0]), ToText(a[1]), text)));
}

// A character of the system's code page: one byte up to 255, a GBK pair
// for a double-byte code (given as a signed or unsigned 16-bit number).
std::string CharOfCode(int64_t code) {
  if (code < -32768 || code > 65535) Raise(err::kInvalidCall);
  if (code >= 0 && code <= 255) return std::string(1, static_cast<char>(code));
  // The cast gives signed and unsigned forms of a code the same 16 bits: -10544 and 54992 are both
  // 0xD6D0. The high byte is written first, as GBK stores a pair.
  const uint16_t pair = static_cast<uint16_t>(code);
  return std::string{static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
}

Value Chr(BuiltinState&, Args& a) { return Value::String(CharOfCode(Whole(a[0]))); }

Value Asc(BuiltinState&, Args& a) {
  // A double-byte character gives its GBK code as a signed 16-bit number,
  // as on a Chinese system (Asc("中") is -10544).
  const std::string s = ToText(a[0]);
  if (s.empty()) Raise(err::kInvalidCall);
  // An offset of 2 means the first character is a full pair. A lone lead byte has offset 1 and
  // gives its own value through the last return.
  if (CharOffset(s, 1) == 2)
    return Value::Integer(static_cast<int16_t>((static_cast<unsigned char>(s[0]) << 8) |
                                               static_cast<unsigned char>(s[1])));
  return Value::Integer(static_cast<unsigned char>(s[0]));
}

Value AscW(BuiltinState&, Args& a) {
  const std::string s = ToText(a[0]);
  if (s.empty()) Raise(err::kInvalidCall);
  // Only the first character is converted, so bytes further on that are not valid GBK cannot spoil
  // the result.
  const std::optional<std::u16string> wide = platform::text::GbkToUtf16(s.substr(0, CharOffset(s, 1)));
  if (!wide || wide->empty()) return Value::Integer(static_cast<unsigned char>(s[0]));
  // Codes above 32767 come out negative: U+FF01 is 65281 and gives -255, which ChrW accepts in
  // turn.
  return Value::Integer(static_cast<int16_t>((*wide)[0]));
}

Value ChrW(BuiltinState&, Args& a) {
  const int64_t code = Whole(a[0]);
  if (code < -32768 || code > 65535) Raise(err::kInvalidCall);
  const std::u16string wide(1, static_cast<char16_t>(static_cast<uint16_t>(code)));
  const std::optional<std::string> gbk = platform::text::Utf16ToGbk(wide);
  // A code without a GBK form becomes "?", so AscW(ChrW(n)) does not restore n for such codes.
  return Value::String(gbk && !gbk->empty() ? *gbk : std::string("?"));
}

// --- The byte functions: a text as VBScript holds it, UTF-16 with each
// character's low byte first ---------------------------------------------------

// The bytes of a text; a byte no GBK character starts is a character of its
// own.
std::string BytesOf(const std::string& s) {
  std::u16string wide;
  // The text is converted in one go when possible. A single invalid byte fails the whole
  // conversion, and then the loop below converts character by character so the valid ones keep
  // their proper units.
  if (const std::optional<std::u16string> converted = platform::text::GbkToUtf16(s)) {
    wide = *converted;
  } else {
    for (size_t p = 0; p < s.size(); p = NextChar(s, p)) {
      wide += UnitsOf(std::string_view(s).substr(p, NextChar(s, p) - p));
    }
  }
  Room(2.0 * static_cast<double>(wide.size()));
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (const char16_t unit : wide) {
    // Low byte first: "中" is U+4E2D and gives the bytes 2D 4E, and "a" gives 61 00.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The text of bytes: each pair a character ("?" for one GBK cannot show).
// Texts here are GBK, so a lone last byte becomes a character of its own.
std::string TextOfBytes(std::string_view bytes) {
  std::u16string wide;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const unsigned low = static_cast<unsigned char>(bytes[i]);
    // A missing partner counts as 0, so the bytes 41 00 42 are read as the units 0041 and 0042 and
    // give "AB".
    const unsigned high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    wide += static_cast<char16_t>(low | high << 8);
  }
  // One unit that GBK lacks fails the conversion of the whole text; only then are the units
  // converted singly, so that just the failing ones turn into "?".
  if (std::optional<std::string> gbk = platform::text::Utf16ToGbk(wide)) return *gbk;
  std::string text;
  for (const char16_t unit : wide) {
    const std::optional<std::string> one = platform::text::Utf16ToGbk(std::u16string(1, unit));
    text += one && !one->empty() ? *one : std::string("?");
  }
  return text;
}

Value LenB(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  return Value::Long(static_cast<double>(BytesOf(ToText(a[0])).size()));
}

// The bytes [from, from + count) of a's text (0-based, cut at its end).
Value SubBytes(const Value& text, int64_t from, int64_t count) {
  const std::string bytes = BytesOf(ToText(text));
  // from is held to the size because substr throws for a start past the end; a count that is too
  // large is cut by substr itself. Callers make sure that neither is negative, as the casts would
  // turn a negative into a huge number.
  const size_t begin = static_cast<size_t>(std::min<int64_t>(from, static_cast<int64_t>(bytes.size())));
  return Value::String(TextOfBytes(std::string_view(bytes).substr(begin, static_cast<size_t>(count))));
}

Value LeftB(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const int64_t n = Whole(a[1]);
  if (n < 0) Raise(err::kInvalidCall);
  return SubBytes(a[0], 0, n);
}

Value RightB(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const int64_t n = Whole(a[1]);
  if (n < 0) Raise(err::kInvalidCall);
  // The length has to be measured in UTF-16 bytes first, so the text is converted here and again
  // in SubBytes.
  const int64_t length = static_cast<int64_t>(BytesOf(ToText(a[0])).size());
  return SubBytes(a[0], length - std::min(n, length), n);
}

Value MidB(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const int64_t start = Whole(a[1]);
  if (start < 1) Raise(err::kInvalidCall);
  // Stands for "up to the end": BytesOf refuses anything longer than this, and SubBytes cuts the
  // rest.
  int64_t length = static_cast<int64_t>(kMaxTextBytes);
  if (Given(a, 2)) {
    length = Whole(a[2]);
    if (length < 0) Raise(err::kInvalidCall);
  }
  return SubBytes(a[0], start - 1, length);
}

Value InStrB(BuiltinState&, Args& a) {
  // InStrB([start,] s1, s2[, compare]) as InStr, in bytes.
  int64_t start = 1;
  size_t at = 0;
  if (a.size() >= 3) {
    at = 1;
    if (!a[0].IsMissing()) {
      if (a[0].IsNull()) Raise(err::kInvalidNull);
      start = Whole(a[0]);
      if (start < 1) Raise(err::kInvalidCall);
    }
  }
  if (a[at].IsNull() || a[at + 1].IsNull()) return Value::Null();
  const bool text = at == 1 && TextMode(a, 3);
  // Upper-casing comes before the conversion to bytes. Done afterwards, it would also alter halves
  // of other characters that happen to equal a lower-case letter.
  const std::string s = BytesOf(text ? Upper(ToText(a[at])) : ToText(a[at]));
  const std::string what = BytesOf(text ? Upper(ToText(a[at + 1])) : ToText(a[at + 1]));
  if (start > static_cast<int64_t>(s.size())) return Value::Long(what.empty() && start == 1 ? 1 : 0);
  if (what.empty()) return Value::Long(static_cast<double>(start));
  // Moves one byte at a time, so a match may begin in the middle of a character. "B" in "AB" is 42
  // 00 within 41 00 42 00, found at p = 2 and reported as 3.
  for (size_t p = static_cast<size_t>(start - 1); p < s.size(); ++p) {
    if (MatchAt(s, p, what)) return Value::Long(static_cast<double>(p + 1));
  }
  return Value::Long(0);
}

Value AscB(BuiltinState&, Args& a) {
  const std::string bytes = BytesOf(ToText(a[0]));
  if (bytes.empty()) Raise(err::kInvalidCall);
  // This is the low byte of the first UTF-16 unit: "中" gives 0x2D, which is 45, unlike Asc's code.
  return Value::Integer(static_cast<unsigned char>(bytes[0]));
}

Value ChrB(BuiltinState&, Args& a) {
  const int64_t code = Whole(a[0]);
  if (code < 0 || code > 255) Raise(err::kInvalidCall);
  // The single byte is widened with a zero high byte, so 65 gives "A", and a code whose character
  // GBK lacks gives "?".
  return Value::String(TextOfBytes(std::string(1, static_cast<char>(code))));
}

// Hex and Oct: a negative Integer shows its 16 bits, a negative Long its 32.
Value Radix(const Args& a, int bits) {
  if (a[0].IsNull()) return Value::Null();
  const Value n = ToNumeric(a[0]);
  const int64_t v = Whole(n);
  const bool narrow = n.type == VType::kInteger || n.type == VType::kByte;
  // The width follows the subtype, not the size of the value: Hex of -1 is FFFF for an Integer and
  // FFFFFFFF for a Long. Without the narrowing casts a negative would print as 64 bits.
  const uint64_t u = v >= 0 ? static_cast<uint64_t>(v) : narrow ? static_cast<uint16_t>(v) : static_cast<uint32_t>(v);
  char buffer[32];
  // The buffer holds the longest case, the 22 octal digits of a 64-bit number.
  std::snprintf(buffer, sizeof buffer, bits == 4 ? "%llX" : "%llo", static_cast<unsigned long long>(u));
  return Value::String(buffer);
}
Value Hex(BuiltinState&, Args& a) { return Radix(a, 4); }
Value Oct(BuiltinState&, Args& a) { return Radix(a, 3); }

// --- Numbers ---------------------------------------------------------------------

// A number function keeping the argument's subtype (a text reads as Double).
Value SameType(const Value& v, double (*f)(double)) {
  if (v.IsNull()) return v;
  const Value n = ToNumeric(v);
  const double r = f(n.number);
  // Widening instead of failing: Abs of the Integer -32768 is 32768, which only a Long can hold.
  // The next line does the same from Long to Double.
  if (n.type == VType::kInteger && (r < INT16_MIN || r > INT16_MAX)) return Value::Long(r);
  if (n.type == VType::kLong && (r < INT32_MIN || r > INT32_MAX)) return Value::Double(r);
  // A Boolean argument yields an Integer, since the result is a number and need not be one of the
  // two truth values.
  return Value::Make(n.type == VType::kBoolean ? VType::kInteger : n.type, r);
}
// Rounds down, so -2.5 gives -3, where Fix cuts towards zero and gives -2.
Value Int(BuiltinState&, Args& a) { return SameType(a[0], [](double x) { return std::floor(x); }); }
Value Fix(BuiltinState&, Args& a) { return SameType(a[0], [](double x) { return std::trunc(x); }); }
Value Abs(BuiltinState&, Args& a) { return SameType(a[0], [](double x) { return std::fabs(x); }); }

Value Sgn(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const double x = ToDouble(a[0]);
  return Value::Integer(x > 0 ? 1 : x < 0 ? -1 : 0);
}

Value Real(double r) {
  // Turns an infinite or undefined result into a script error; Exp(1000), for instance, exceeds a
  // double and raises overflow.
  if (!std::isfinite(r)) Raise(err::kOverflow);
  return Value::Double(r);
}
Value Sqr(BuiltinState&, Args& a) {
  const double x = ToDouble(a[0]);
  if (x < 0) Raise(err::kInvalidCall);
  return Value::Double(std::sqrt(x));
}
Value Exp(BuiltinState&, Args& a) { return Real(std::exp(ToDouble(a[0]))); }
Value Log(BuiltinState&, Args& a) {
  const double x = ToDouble(a[0]);
  // Zero is refused along with negatives because its logarithm is minus infinity, and the result
  // below does not pass through Real.
  if (x <= 0) Raise(err::kInvalidCall);
  return Value::Double(std::log(x));
}
Value Sin(BuiltinState&, Args& a) { return Real(std::sin(ToDouble(a[0]))); }
Value Cos(BuiltinState&, Args& a) { return Real(std::cos(ToDouble(a[0]))); }
Value Tan(BuiltinState&, Args& a) { return Real(std::tan(ToDouble(a[0]))); }
Value Atn(BuiltinState&, Args& a) { return Real(std::atan(ToDouble(a[0]))); }

Value Round(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const int64_t digits = Given(a, 1) ? Whole(a[1]) : 0;
  if (digits < 0 || digits > 22) Raise(err::kInvalidCall);
  const Value n = ToNumeric(a[0]);
  const double scale = std::pow(10.0, static_cast<double>(digits));
  const double scaled = n.number * scale;
  // Half to even on the decimal value: 2.5 is 2, 0.125 to two places 0.12.
  double r = RoundEven(scaled);
  // Scaling can leave a decimal half slightly off in binary: 1.015 * 100 is 101.49999999999999,
  // which would round to 101. Rounded to six places it is 101.5, close enough to be taken as
  // meant, and half to even gives 102, so the result is 1.02.
  const double nearest = std::round(scaled * 1e6) / 1e6;
  if (std::fabs(nearest - scaled) < 1e-9 * std::max(1.0, std::fabs(scaled))) r = RoundEven(nearest);
  const double result = digits ? r / scale : r;
  return Value::Make(n.type == VType::kBoolean ? VType::kInteger : n.type, result);
}

Value Rnd(BuiltinState& s, Args& a) {
  if (Given(a, 0)) {
    const double x = ToDouble(a[0]);
    // Zero repeats the last number and leaves the seed alone, so the sequence goes on undisturbed.
    if (x == 0) return Value::Make(VType::kSingle, s.last);
    if (x < 0) {
      const float f = static_cast<float>(x);
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      // The seed is replaced entirely by bits of the argument, so the same negative number gives
      // the same result each time, whatever came before.
      s.seed = (bits + (bits >> 24)) & 0xFFFFFF;
    }
  }
  // The 32-bit product may wrap without harm, since only the low 24 bits are kept. From the
  // initial seed 0x50000 the next seed is 0xB49EC3.
  s.seed = (s.seed * 1140671485u + 12820163u) & 0xFFFFFF;
  // Dividing by 2^24 gives a number from 0 up to but not including 1, and a float holds 24 bits
  // exactly, so it cannot round up to 1. Seed 0xB49EC3 gives about 0.70555.
  s.last = static_cast<float>(s.seed / 16777216.0);
  return Value::Make(VType::kSingle, s.last);
}

// --- Conversions -------------------------------------------------------------------

Value CInt(BuiltinState&, Args& a) { return Value::Integer(ToInteger(a[0])); }
Value CLng(BuiltinState&, Args& a) { return Value::Long(ToLong(a[0])); }
Value CByte(BuiltinState&, Args& a) { return Value::Make(VType::kByte, ToByte(a[0])); }
Value CDbl(BuiltinState&, Args& a) { return Value::Double(ToDouble(a[0])); }
Value CSng(BuiltinState&, Args& a) {
  const double x = ToDouble(a[0]);
  // Checked before the cast, because converting a double outside float's range is undefined in
  // C++.
  if (std::fabs(x) > 3.402823466e38) Raise(err::kOverflow);
  return Value::Make(VType::kSingle, static_cast<float>(x));
}
Value CCur(BuiltinState&, Args& a) {
  const double x = ToDouble(a[0]);
  // The bound keeps the value times 10000 within a signed 64-bit integer. The next line rounds to
  // four places, half to even: 2.34567 becomes 23456.7, then 23457, then 2.3457.
  if (std::fabs(x) > 922337203685477.0) Raise(err::kOverflow);
  return Value::Make(VType::kCurrency, RoundEven(x * 10000) / 10000);
}
Value CStr(BuiltinState&, Args& a) { return Value::String(ToText(a[0])); }
Value CBool(BuiltinState&, Args& a) { return Value::Boolean(ToBool(a[0])); }
Value CDate(BuiltinState&, Args& a) { return Value::Make(VType::kDate, ToDate(a[0])); }

// --- Types ---------------------------------------------------------------------------

Value IsNumeric(BuiltinState&, Args& a) {
  const Value& v = a[0];
  if (v.IsArray() || v.IsNull() || v.type == VType::kDate || v.type == VType::kObject) return Value::Boolean(false);
  // Texts count as numeric when TextNumber can read them; Empty and Boolean values fall through to
  // True.
  if (v.IsString()) return Value::Boolean(TextNumber(v.Str()).has_value());
  return Value::Boolean(true);
}
Value IsEmpty(BuiltinState&, Args& a) { return Value::Boolean(a[0].IsEmpty()); }
Value IsNull(BuiltinState&, Args& a) { return Value::Boolean(a[0].IsNull()); }
Value IsArray(BuiltinState&, Args& a) { return Value::Boolean(a[0].IsArray()); }
Value IsObject(BuiltinState&, Args& a) { return Value::Boolean(!a[0].IsArray() && a[0].type == VType::kObject); }
Value IsDate(BuiltinState&, Args& a) {
  const Value& v = a[0];
  if (v.IsArray()) return Value::Boolean(false);
  if (v.type == VType::kDate) return Value::Boolean(true);
  // Numbers give False; only a date value or a text that TextDate can read passes.
  return Value::Boolean(v.IsString() && TextDate(v.Str()).has_value());
}
Value TypeNameOf(BuiltinState&, Args& a) { return Value::String(TypeName(a[0])); }
Value VarTypeOf(BuiltinState&, Args& a) { return Value::Integer(VarType(a[0])); }

// --- Arrays ----------------------------------------------------------------------------

Value ArrayOf(BuiltinState&, Args& a) {
  std::vector<Value> items;
  for (Value& v : a) {
    if (v.IsMissing()) Raise(err::kArgumentNotOptional);  // elements, not optional arguments
    // With no arguments the loop does not run and the script gets an array without elements.
    items.push_back(Stored(v));
  }
  return MakeArray(std::move(items));
}

Value Bound(const Args& a, bool upper) {
  if (!a[0].IsArray()) Raise(err::kTypeMismatch);
  const Array& array = *a[0].array;
  const int64_t dim = Given(a, 1) ? Whole(a[1]) : 1;
  // Dimensions are counted from 1. An array without any dimension fails here as well, for LBound
  // too, even though its answer would not depend on the array.
  if (array.upper.empty() || dim < 1 || dim > static_cast<int64_t>(array.upper.size())) Raise(err::kSubscript);
  return Value::Long(upper ? static_cast<double>(array.upper[static_cast<size_t>(dim - 1)]) : 0);
}
Value UBound(BuiltinState&, Args& a) { return Bound(a, true); }
Value LBound(BuiltinState&, Args& a) { return Bound(a, false); }

const Array& OneDimension(const Value& v) {
  if (!v.IsArray()) Raise(err::kTypeMismatch);
  if (v.array->upper.size() != 1) Raise(err::kSubscript);
  // The reference points into the array held by v, so the argument must stay in place while it is
  // used.
  return *v.array;
}

Value Split(BuiltinState&, Args& a) {
  if (a[0].IsNull()) return Value::Null();
  const std::string s = ToText(a[0]);
  const std::string delimiter = Given(a, 1) ? ToText(a[1]) : " ";
  const int64_t count = Given(a, 2) ? Whole(a[2]) : -1;
  if (count < -1) Raise(err::kInvalidCall);
  const bool text = TextMode(a, 3);
  // An empty text gives an array without elements, not one holding an empty text. This test comes
  // before the delimiter's, so it also wins when both are empty.
  if (s.empty() || count == 0) return MakeArray({});
  if (delimiter.empty()) return MakeArray({Value::String(s)});
  const Search search(s, delimiter, text);
  // Each part is charged as it is made, so that a text of a million
  // delimiters runs out of memory early instead of after the fact.
  Gathered parts;
  int64_t made = 0;
  size_t from = 0;
  // Stopping at count - 1 leaves the last place for the unsplit remainder: "a,b,c" with count 2
  // gives "a" and "b,c", and count 1 gives the whole text.
  for (size_t p = 0; p < s.size() && (count < 0 || made < count - 1); p = NextChar(s, p)) {
    if (p < from || !MatchAt(search.hay, p, search.needle)) continue;
    parts.Add(Value::String(s.substr(from, p - from)));
    ++made;
    from = p + search.needle.size();
  }
  // A delimiter at the very end leaves from equal to the size, which substr allows, so "a," gives
  // "a" and an empty text.
  parts.Add(Value::String(s.substr(from)));
  return parts.ToArray();
}

Value Join(BuiltinState&, Args& a) {
  const Array& array = OneDimension(a[0]);
  const std::string delimiter = Given(a, 1) ? ToText(a[1]) : " ";
  std::string out;
  for (size_t i = 0; i < array.items.size(); ++i) {
    // Charged per element, so that an array of empty items still counts as work although the
    // output barely grows.
    Work(1);
    // A Null element adds nothing but keeps its delimiters.
    const std::string item = array.items[i].IsNull() ? std::string() : ToText(array.items[i]);
    Room(static_cast<double>(out.size()) + item.size() + delimiter.size());
    if (i) out += delimiter;
    out += item;
  }
  return Value::String(std::move(out));
}

Value Filter(BuiltinState&, Args& a) {
  const Array& array = OneDimension(a[0]);
  if (a[1].IsNull()) Raise(err::kInvalidNull);
  const std::string what = ToText(a[1]);
  const bool include = Given(a, 2) ? ToBool(a[2]) : true;
  const bool text = TextMode(a, 3);
  Gathered kept;
  for (const Value& item : array.items) {
    Work(1);
    const std::string s = ToText(item);
    // The empty search text is handled apart because FindChars gives 0 for an empty item, although
    // an empty text is held to be in every item.
    const bool found = what.empty() || FindChars(s, what, 1, text) > 0;
    // With include False this keeps the items that do not match.
    if (found == include) kept.Add(Value::String(s));
  }
  return kept.ToArray();
}

// Fails with error 429 whatever the arguments, and serves GETOBJECT as well, so scripts cannot
// create or fetch objects through either name.
Value CreateObject(BuiltinState&, Args&) { Raise(429); }
Value ScriptEngine(BuiltinState&, Args&) { return Value::String("VBScript"); }
Value ScriptEngineMajor(BuiltinState&, Args&) { return Value::Long(5); }
Value ScriptEngineMinor(BuiltinState&, Args&) { return Value::Long(8); }

// Each row holds the name, the least and greatest number of arguments, the handler and, for InStr
// and InStrB, the mark that an optional start comes first. Names must be upper case, as
// FindBuiltin compares them exactly. Handlers read their required arguments without a size check,
// so a minimum set too low would let them read past the list.
const Builtin kCore[] = {
    {"ABS", 1, 1, Abs},        {"ARRAY", 0, 10000, ArrayOf}, {"ASC", 1, 1, Asc},
    {"ASCB", 1, 1, AscB},      {"ASCW", 1, 1, AscW},       {"ATN", 1, 1, Atn},
    {"CBOOL", 1, 1, CBool},    {"CBYTE", 1, 1, CByte},     {"CCUR", 1, 1, CCur},
    {"CDATE", 1, 1, CDate},    {"CDBL", 1, 1, CDbl},       {"CHR", 1, 1, Chr},
    {"CHRB", 1, 1, ChrB},      {"CHRW", 1, 1, ChrW},       {"CINT", 1, 1, CInt},
    {"CLNG", 1, 1, CLng},      {"COS", 1, 1, Cos},         {"CREATEOBJECT", 1, 2, CreateObject},
    {"CSNG", 1, 1, CSng},      {"CSTR", 1, 1, CStr},       {"EXP", 1, 1, Exp},
    {"FILTER", 2, 4, Filter},  {"FIX", 1, 1, Fix},         {"GETOBJECT", 0, 2, CreateObject},
    {"HEX", 1, 1, Hex},        {"INSTR", 2, 4, InStr, true},   {"INSTRREV", 2, 4, InStrRev},
    {"INSTRB", 2, 4, InStrB, true},
    {"INT", 1, 1, Int},        {"ISARRAY", 1, 1, IsArray}, {"ISDATE", 1, 1, IsDate},
    {"ISEMPTY", 1, 1, IsEmpty}, {"ISNULL", 1, 1, IsNull},  {"ISNUMERIC", 1, 1, IsNumeric},
    {"ISOBJECT", 1, 1, IsObject}, {"JOIN", 1, 2, Join},    {"LBOUND", 1, 2, LBound},
    {"LCASE", 1, 1, LCase},    {"LEFT", 2, 2, Left},       {"LEN", 1, 1, Len},
    {"LEFTB", 2, 2, LeftB},    {"LENB", 1, 1, LenB},       {"MIDB", 2, 3, MidB},
    {"LOG", 1, 1, Log},        {"LTRIM", 1, 1, LTrim},     {"MID", 2, 3, Mid},
    {"OCT", 1, 1, Oct},        {"REPLACE", 3, 6, Replace}, {"RIGHT", 2, 2, Right},
    {"RIGHTB", 2, 2, RightB},
    {"RND", 0, 1, Rnd},        {"ROUND", 1, 2, Round},     {"RTRIM", 1, 1, RTrim},
    {"SCRIPTENGINE", 0, 0, ScriptEngine}, {"SCRIPTENGINEMAJORVERSION", 0, 0, ScriptEngineMajor},
    {"SCRIPTENGINEMINORVERSION", 0, 0, ScriptEngineMinor},
    {"SGN", 1, 1, Sgn},        {"SIN", 1, 1, Sin},         {"SPACE", 1, 1, Space},
    {"SPLIT", 1, 4, Split},    {"SQR", 1, 1, Sqr},         {"STRCOMP", 2, 3, StrComp},
    {"STRING", 2, 2, StringOf}, {"STRREVERSE", 1, 1, StrReverse}, {"TAN", 1, 1, Tan},
    {"TRIM", 1, 1, Trim},      {"TYPENAME", 1, 1, TypeNameOf}, {"UBOUND", 1, 2, UBound},
    {"UCASE", 1, 1, UCase},    {"VARTYPE", 1, 1, VarTypeOf},
};

}  // namespace

std::span<const Builtin> CoreBuiltins() { return kCore; }

const Builtin* FindBuiltin(const std::string& name) {
  // The tables are searched in this order and the first match wins, so a core name hides the same
  // name in a later table. The result points into the table itself and is not the caller's to
  // free.
  for (std::span<const Builtin> table : {CoreBuiltins(), DateBuiltins(), FormatBuiltins()}) {
    for (const Builtin& b : table) {
      if (name == b.name) return &b;
    }
  }
  return nullptr;
}

bool Omittable(const Builtin& b, size_t i, size_t n) {
  const size_t required = static_cast<size_t>(b.minArgs);
  // The first place becomes optional only when more than the minimum are given. For InStr with a
  // minimum of 2, three arguments make index 0 omittable and 1 and 2 required; with two, both are
  // required.
  const size_t first = b.optionalFirst && n > required ? 1 : 0;
  if (first && i == 0) return true;
  return i >= first + required;
}

void Reseed(BuiltinState& state, const Value* number) {
  double x;
  if (number) {
    x = ToDouble(*number);
  } else {
    // The remainder keeps the value below 86400, so its float form still tells nearby clock
    // readings apart.
    x = static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count() % 86400000) / 1000.0;
  }
  const float f = static_cast<float>(x);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  // The float's two halves are combined into the upper 16 bits of the seed while the low 8 stay.
  // With seed 0x50000 and number 1, whose bits are 0x3F800000, the seed becomes 0x3F8000. As the
  // old low byte survives, the same number need not restart the same sequence; a negative Rnd
  // argument does that.
  state.seed = (state.seed & 0xFF) | (((bits >> 16) ^ (bits & 0xFFFF)) << 8 & 0xFFFF00);
}

}  // namespace calvone::vbs

namespace calvone::vbs {

std::optional<Value> NamedConstant(const std::string& name) {
  // Most other names are turned away here without a search. The comparison is exact, so the name
  // must already be upper case.
  if (name.size() < 3 || name.compare(0, 2, "VB") != 0) return std::nullopt;
  static const std::pair<const char*, const char*> kTexts[] = {
      {"VBCRLF", "\r\n"}, {"VBNEWLINE", "\r\n"}, {"VBCR", "\r"},          {"VBLF", "\n"},
      {"VBTAB", "\t"},    {"VBNULLSTRING", ""},  {"VBFORMFEED", "\f"},    {"VBVERTICALTAB", "\v"},
  };
  for (const auto& [n, text] : kTexts) {
    if (name == n) return Value::String(text);
  }
  // Kept out of the table because a C string ends at its first zero byte, which would make this
  // one empty.
  if (name == "VBNULLCHAR") return Value::String(std::string(1, '\0'));
  static const std::pair<const char*, double> kNumbers[] = {
      {"VBTRUE", -1},        {"VBFALSE", 0},        {"VBUSEDEFAULT", -2},  {"VBBINARYCOMPARE", 0},
      {"VBTEXTCOMPARE", 1},  {"VBSUNDAY", 1},       {"VBMONDAY", 2},       {"VBTUESDAY", 3},
      {"VBWEDNESDAY", 4},    {"VBTHURSDAY", 5},     {"VBFRIDAY", 6},       {"VBSATURDAY", 7},
      {"VBUSESYSTEMDAYOFWEEK", 0}, {"VBFIRSTJAN1", 1}, {"VBGENERALDATE", 0}, {"VBLONGDATE", 1},
      {"VBSHORTDATE", 2},    {"VBLONGTIME", 3},     {"VBSHORTTIME", 4},    {"VBEMPTY", 0},
      {"VBNULL", 1},         {"VBINTEGER", 2},      {"VBLONG", 3},         {"VBSINGLE", 4},
      {"VBDOUBLE", 5},       {"VBCURRENCY", 6},     {"VBDATE", 7},         {"VBSTRING", 8},
      {"VBOBJECT", 9},       {"VBERROR", 10},       {"VBBOOLEAN", 11},     {"VBVARIANT", 12},
      {"VBDATAOBJECT", 13},  {"VBBYTE", 17},        {"VBARRAY", 8192},     {"VBOKONLY", 0},
      {"VBOKCANCEL", 1},     {"VBABORTRETRYIGNORE", 2}, {"VBYESNOCANCEL", 3}, {"VBYESNO", 4},
      {"VBRETRYCANCEL", 5},  {"VBCRITICAL", 16},    {"VBQUESTION", 32},    {"VBEXCLAMATION", 48},
      {"VBINFORMATION", 64}, {"VBOK", 1},           {"VBCANCEL", 2},       {"VBABORT", 3},
      {"VBRETRY", 4},        {"VBIGNORE", 5},       {"VBYES", 6},          {"VBNO", 7},
      {"VBOBJECTERROR", -2147221504.0},
  };
  for (const auto& [n, number] : kNumbers) {
    // Values that fit 16 bits become Integer and larger ones Long, so VBARRAY is an Integer and
    // VBOBJECTERROR a Long, which scripts can see through VarType and Hex.
    if (name == n) return number >= -32768 && number <= 32767 ? Value::Integer(number) : Value::Long(number);
  }
  return std::nullopt;
}

}  // namespace calvone::vbs
