// CQbxTestBaseDLL: the library's self test of the GBK trimming, shown in a
// message box.
#pragma once

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxTestBaseDLL {
 public:
  CQbxTestBaseDLL() {}
  ~CQbxTestBaseDLL() {}
  CQbxTestBaseDLL& operator=(const CQbxTestBaseDLL&) { return *this; }

  // Trims the sample "　　　　Ａ要　工　　　\r\n苛  " left, mid, right and
  // all, shows "Left=*%s*\r\nMid=*%s*\r\nRight=*%s*\r\nAll=*%s*" and
  // returns 0. The arguments are not used.
  static int MainTest(void* window, void* instance, const char* command, int show);
};
