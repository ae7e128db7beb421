// The word-processor rule vocabularies: Word's enumeration names and the
// dialog words for them (CWordConstTable, groups 2001..2005), the
// vertical-alignment and orientation words, the colour match, the Chinese
// font sizes and the character-bag text similarity of the text items.
//
// Groups: 2001 gutter position, 2002 layout mode, 2003 colour values (RGB
// numbers), 2004 colour indexes, 2005 paragraph alignment, line spacing,
// underline, texture, relative position and animation members. Lookups are
// those of CNamedConstTable (a name not found reads as a number).
#pragma once

#include <cstdint>

#include "graders/office/base/named_const_table.h"

namespace wordproc {

extern const office::SNamedConstRow g_WordConstRows[];

class CWordConstTable : public office::CNamedConstTable {
 public:
  explicit CWordConstTable(int32_t group);
  // Group 2003: "RGB:r,g,b" (case-sensitive prefix, text trimmed) or a
  // name or number.
  int32_t ColorValueOf(const char* text) const;
};

// actual equals the text's colour value (group 2003) or, failing that, its
// colour index (group 2004).
bool ColorMatches(int32_t actual, const char* text);

class CWordValueNames {
 public:
  // Word's WdVerticalAlignment / WdOrientation for a word; -1 otherwise.
  int32_t VerticalAlignmentOf(const char* word) const;
  int32_t OrientationOf(const char* word) const;
};

// "小四" 12 ... exact names, else atof; 0 shows the always-shown box
// "不能正确转换字号：<text>".
double ParseFontSize(const char* text);
// Characters, a byte of 128 or more starting a two-byte character.
int CountChars(const char* text);
// Share of b's characters that a matches one for one, less one for every
// character of a without a partner; 0.0 .. 1.0, 0.0 when either is empty.
double TextSimilarity(const char* a, const char* b);

}  // namespace wordproc
