/*
 * Holds one text and copies it; the self test runs the rule line parser on a fixed line and shows
 * the dump, without using a CQbxMarkRule object.
 */
#include "base/lextorn/mark_rule.h"

#include "base/lextorn/mark_rule_text_line.h"

CQbxMarkRule::CQbxMarkRule() = default;
CQbxMarkRule::CQbxMarkRule(const CQbxMarkRule& other) : m_Text(other.m_Text) {}
CQbxMarkRule::~CQbxMarkRule() = default;

CQbxMarkRule& CQbxMarkRule::operator=(const CQbxMarkRule& other) {
  m_Text = other.m_Text;
  return *this;
}

int CQbxMarkRule::TestFunction(const char*, const char*, const char*) {
  CQbxMarkRuleTextLine line;
  line.SetValue("&2.0 R::Document()->R::PageSetup(a=b) Test(PageSize=30) //TEST");
  line.Dump(true);
  return 0;
}
