// The Office marker base of the spreadsheet grader: the rule-marker base
// with the library's Office named-constant tables at hand.
#pragma once

#include "graders/office/base/mark_base.h"
#include "graders/office/base/named_const_table.h"

namespace tabrel {

class CQbxMarkMsoBase : public office::CQbxMarkBase {
 public:
  CQbxMarkMsoBase() : m_pConstTables(&office::g_MsoConstTableSet) {}

  const office::CMsoConstTableSet* m_pConstTables;
};

}  // namespace tabrel
