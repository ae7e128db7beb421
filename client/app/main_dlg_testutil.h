// Shared by the tests that drive the main dialog over the exam-server peer:
// the dialog set up through a refused practice start, which runs its whole
// set-up without the start-up connection (whose retry timer would run into
// the tests' own), controls registered without the tool (it has its own
// test) and the exits recorded. The command line is plain again afterwards.
// Call under ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/client_main_dlg.h"
#include "platform/process/process.h"

namespace client::test {

inline void SetUpWithoutConnecting(CClientMainDlg& dialog, DisplayModes* display, PowerControl* power,
                                   std::vector<int>* exits) {
  dialog.SetDisplay(display);
  dialog.SetPower(power);
  dialog.SetExitFunction([exits](int code) { exits->push_back(code); });
  dialog.SetControlRegistrar([](const std::string&) { return true; });
  platform::process::SetCommandLine("Velmora.exe [HLX]1,x[HLY]");
  ASSERT_TRUE(dialog.OnInitDialog());
  ASSERT_EQ(*exits, std::vector<int>{0});
  exits->clear();
  platform::process::SetCommandLine("Velmora.exe");
}

}  // namespace client::test
