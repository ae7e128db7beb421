/*
 * Runs left, mid, right and full trimming over one fixed sample, each from the untouched text, and
 * shows the four results together.
 */
#include "base/tirrel/qbx_test_base_dll.h"

#include <string>

#include "base/tirrel/qbx_string_link_queue.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/ui/ui.h"

int CQbxTestBaseDLL::MainTest(void*, void*, const char*, int) {
  static const char kSample[] = "　　　　Ａ要　工　　　\r\n苛  ";
  CQbxStringLinkQueue list;
  // Each result is copied at once, because the next trimming call reuses the list's result text.
  const std::string left = list.TrimBlankLeft(kSample, true);
  const std::string mid = list.TrimBlankMid(kSample, true);
  const std::string right = list.TrimBlankRight(kSample, true);
  const std::string all = list.TrimBlank(kSample, true, true, true, true);
  const std::string text = tirrel::FormatText("Left=*%s*\r\nMid=*%s*\r\nRight=*%s*\r\nAll=*%s*", left.c_str(),
                                              mid.c_str(), right.c_str(), all.c_str());
  platform::ui::MessageBox(text, "", platform::ui::MB_OK);
  return 0;
}
