// Shared by the tests that drive the main dialog over the exam-server peer:
// the dialog set up through a refused practice start, which runs its whole
// set-up without the start-up connection (whose retry timer would run into
// the tests' own), controls registered without the tool (it has its own
// test) and the exits recorded. The command line is plain again afterwards.
// Call these under ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/client_main_dlg.h"
#include "platform/process/process.h"
#include "tests/peers/examserver/exam_server_peer.h"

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

// Links the dialog to the exam-server emulator and answers its version
// request (1501) with the reply (1502), "<database>,,<paper key text>".
// The link goes to port (a relay in front of the emulator), or to the
// emulator itself when port is 0.
inline void LinkToEmulator(CClientMainDlg& dialog, velmora::test::ExamServerPeer& peer, const std::string& reply,
                           int port = 0) {
  dialog.SetServerAddress("127.0.0.1");
  dialog.SetServerPort(std::to_string(port ? port : peer.tcpPort()));
  ASSERT_TRUE(dialog.OpenServerLink());
  ASSERT_TRUE(peer.WaitEvent("connected"));
  dialog.RequestVersion();
  ASSERT_TRUE(peer.WaitEvent("comm", [](const velmora::test::ServerEvent& e) { return e.Field("code") == "1501"; }));
  ASSERT_TRUE(peer.Command("comm code=1502 text=" + velmora::test::ExamServerPeer::Hex(reply)));
}

}  // namespace client::test
