// The value lists of the web-page checks: colour names and keywords written
// in the rules, turned into the numbers the checks compare.
//
// CHtmlColorList: 16 Chinese colour names (values red + green * 256 +
// blue * 65536); one process-wide list, TheHtmlColorList(), built when the
// library loads. CHtmlKeywordList: 22 rows of marquee directions and
// behaviours, alignments, Flash button events and line spacings, built by
// each check that needs it. Lookups are CQbxValueStringList's (Lextorn).
#pragma once

#include "base/lextorn/value_string_list.h"

class CHtmlColorList : public CQbxValueStringList {
 public:
  CHtmlColorList();
};

class CHtmlKeywordList : public CQbxValueStringList {
 public:
  CHtmlKeywordList();
};

const CHtmlColorList& TheHtmlColorList();
