/*
 * Turns texts into numbers by way of a table of names. GetColorValue tries the two colour
 * notations first and otherwise calls GetLongValue, which looks the text up with FindNameIndex and
 * reads either the row's value or the text itself. The object's only state is the table pointer,
 * so the table must live as long as each list that uses it.
 */
#include "base/lextorn/value_string_list.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/lextorn/number_text.h"
#include "base/tirrel/qbx_string_compare.h"
#include "platform/text/text.h"

namespace {

const SValueStringItem kDefaultTable[] = {
    {"true;T", "1", 0},
    {"false;F", "0", 0},
    {nullptr, nullptr, -1},
};

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Red is the lowest byte: 255,0,0 gives 255 and 0,0,255 gives 16711680.
int32_t ColorOf(int32_t red, int32_t green, int32_t blue) { return red + green * 256 + blue * 65536; }

// "r,g,b" after "RGB:": each component is the part before the next ","
// (searched from the component's second character on) or, without one,
// the whole rest, which then stays for the next component.
int32_t ReadRgbComponents(std::string_view rest) {
  int32_t parts[3];
  for (int32_t& part : parts) {
    // For "1,2" the parts are 1, 2 and again 2, since the last piece is not removed. Because the
    // search starts at the second character, a leading comma stays in its piece, which then reads
    // as 0.
    std::size_t comma = rest.empty() ? std::string_view::npos : rest.find(',', 1);
    std::string piece(comma == std::string_view::npos ? rest : rest.substr(0, comma));
    // Limiting keeps one component from spilling into the next: "300,-5,7" becomes 255, 0, 7.
    part = std::clamp<int32_t>(lextorn::ReadLong(piece.c_str()), 0, 255);
    if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
  }
  return ColorOf(parts[0], parts[1], parts[2]);
}

}  // namespace

CQbxValueStringList::CQbxValueStringList() : m_Table(kDefaultTable) {}
CQbxValueStringList::CQbxValueStringList(const SValueStringItem* table) : m_Table(table) {}
CQbxValueStringList::CQbxValueStringList(const CQbxValueStringList& other) = default;
CQbxValueStringList::~CQbxValueStringList() = default;
// Copies the table pointer and not the rows, so both lists then share one table.
CQbxValueStringList& CQbxValueStringList::operator=(const CQbxValueStringList& other) = default;

int CQbxValueStringList::GetCount() const {
  int count = 0;
  if (m_Table) {
    while (m_Table[count].names) ++count;
  }
  return count;
}

int CQbxValueStringList::FindNameIndex(const char* name) const {
  if (!name) return -1;
  for (int row = 0, count = GetCount(); row < count; ++row) {
    // The whole name has to match, so "tr" does not find "true". If several rows carry a name, the
    // first one wins.
    if (CQbxStringCompare::EqlOneString(name, m_Table[row].names, true, false)) return row;
  }
  return -1;
}

const char* CQbxValueStringList::GetValueString(int row) const {
  return row >= 0 && row < GetCount() ? m_Table[row].value : nullptr;
}

// The 0 for a row out of range looks the same as a real type 0; a caller that must tell them apart
// has to check the row against GetCount.
int CQbxValueStringList::GetType(int row) const { return row >= 0 && row < GetCount() ? m_Table[row].type : 0; }

int32_t CQbxValueStringList::GetLongValue(const char* text) const {
  int row = FindNameIndex(text);
  // "T" finds row 0 and reads its "1"; "12" finds no row and is read itself. A null text finds no
  // row either, and ReadLong gives 0 for it.
  return lextorn::ReadLong(row >= 0 ? m_Table[row].value : text);
}

double CQbxValueStringList::GetDoubleValue(const char* text) const {
  int row = FindNameIndex(text);
  return lextorn::ReadReal(row >= 0 ? m_Table[row].value : text);
}

int CQbxValueStringList::GetHexCharValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int32_t CQbxValueStringList::GetRGBColor(const char* text) {
  if (!text) return -1;
  std::string_view color = text;
  if (color.size() >= 4 && platform::text::EqualsNoCase(color.substr(0, 4), "RGB:")) {
    return ReadRgbComponents(color.substr(4));
  }
  if (color.empty() || color.front() != '#') return -1;
  // Blanks are allowed between "#" and the digits, so "# 0000FF " passes the length check with six
  // digits.
  std::string_view digits = TrimWhiteSpace(color.substr(1));
  if (digits.size() != 6) return -1;
  int32_t parts[3];
  for (int i = 0; i < 3; ++i) {
    int high = GetHexCharValue(digits[2 * i]), low = GetHexCharValue(digits[2 * i + 1]);
    // A colour with a letter that is no hexadecimal digit is no colour.
    if (high < 0 || low < 0) return -1;
    // "80" gives 8 * 16 + 0 = 128. Valid colours are never negative, which leaves -1 free to mean
    // no colour.
    parts[i] = high * 16 + low;
  }
  return ColorOf(parts[0], parts[1], parts[2]);
}

int32_t CQbxValueStringList::GetColorValue(const char* text) const {
  std::string color(TrimWhiteSpace(text ? text : ""));
  // Trimming has to come first because both notations are recognised at the very first character.
  // A broken colour such as "#FFF" gives -1 here, whereas an unknown name falls through to
  // GetLongValue and gives 0.
  if (color.compare(0, 4, "RGB:") == 0 || color.compare(0, 1, "#") == 0) return GetRGBColor(color.c_str());
  return GetLongValue(color.c_str());
}
