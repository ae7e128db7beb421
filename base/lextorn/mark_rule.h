// CQbxMarkRule: a holder of one text with a self test of the rule line
// parser.
#pragma once

#include "base/lextorn/lextorn_export.h"
#include "base/tirrel/qbx_string.h"

class LEXTORN_API CQbxMarkRule {
 public:
  CQbxMarkRule();
  CQbxMarkRule(const CQbxMarkRule& other);
  ~CQbxMarkRule();
  CQbxMarkRule& operator=(const CQbxMarkRule& other);

  // Parses "&2.0 R::Document()->R::PageSetup(a=b) Test(PageSize=30) //TEST"
  // and shows the line's dump in a message box. The three texts are not
  // used. Returns 0.
  static int TestFunction(const char* text1, const char* text2, const char* text3);

 private:
  CQbxString m_Text;
};
