// The spreadsheet grader's rule items: the graders' rule item with the
// spreadsheet vocabulary in its name lists, one converter per kind of
// attribute (units, fonts, colours and borders, fills and underlines, page
// setup, alignment, patterns, charts).
//
// The spreadsheet build differs from the graders' build in one point: a
// real-number comparison on an item without a comparison operator shows
// the box "unknow operater" (in every mode) before it fails. Values are
// stored as texts exactly as listed, so the integer comparisons read the
// unit factors 28.35, 2.835 and 10.526 as 28, 2 and 10.
#pragma once

#include "grading/support/grader_rule_item.h"

namespace office {

class CXlsRuleItemValue : public grading::CQbxMarkRuleItemValue {
 protected:
  void OnMissingOperator() override;
};

// Lengths: 厘米, 毫米, cm, mm, 磅, POINT(S), 字符.
class CXlsUnitItemValue : public CXlsRuleItemValue {
 public:
  CXlsUnitItemValue();
};
// Booleans (true -1) and the Chinese font sizes.
class CXlsFontItemValue : public CXlsRuleItemValue {
 public:
  CXlsFontItemValue();
};
// Colour indexes, line styles and border weights.
class CXlsColorItemValue : public CXlsRuleItemValue {
 public:
  CXlsColorItemValue();
};
// Backgrounds and underline styles.
class CXlsFillItemValue : public CXlsRuleItemValue {
 public:
  CXlsFillItemValue();
};
// Page setup: booleans (true 1) and orientations.
class CXlsPageItemValue : public CXlsRuleItemValue {
 public:
  CXlsPageItemValue();
};
// Booleans (true -1) and alignments.
class CXlsAlignItemValue : public CXlsRuleItemValue {
 public:
  CXlsAlignItemValue();
};
// Interior patterns.
class CXlsPatternItemValue : public CXlsRuleItemValue {
 public:
  CXlsPatternItemValue();
};
// Charts: booleans, scales, series orientation, legend positions, chart
// types.
class CXlsChartItemValue : public CXlsRuleItemValue {
 public:
  CXlsChartItemValue();
};

}  // namespace office
