// End to end: the exam-server emulator (tests/peers/examserver) sends the
// photo and a paper archive packed by Squale through the main dialog's
// link; the login unpacks, checks, backs up, marks the candidate ready in
// a real MariaDB and the main dialog opens the exam screen on the paper of
// three categories. The unpacked folder equals the source (diff -r, cmp).
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "client/app/client_main_dlg.h"
#include "client/app/login_dlg.h"
#include "client/app/login_dlg_testutil.h"
#include "client/app/login_testutil.h"
#include "client/app/keyboard_lock.h"
#include "client/app/main_dlg_testutil.h"
#include "client/examscreen/screen/hosts_block.h"
#include "client/link/client_messages.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "helpers/squale/squale.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
namespace fsys = std::filesystem;
using velmora::test::ExamServerPeer;
using velmora::test::ServerEvent;

using test::RecordingLoginDlg;
using test::ThreeCategories;

TEST(PaperStepsServerTest, ServerSendsPhotoAndPaperAndTheExamScreenOpens) {
  velmora::test::TempRoot root;
  platform::fs::SetSystemRoot(root.root());
  for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
    ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  velmora::test::ExamSiteTestDb site;
  std::string why;
  if (!site.Create("velmora_paperserver", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
  ASSERT_TRUE(site.Sql(
      "insert into testenvset set ExamID='T1', PaperFolder='D:\\\\EXAM\\\\KS', EnvText16='PAPER-07',"
      " EnvValue12=90, EnvValue21=1, TestSets='" + test::Sets({{7, '1'}, {12, '0'}, {8, '0'}}) + "';"
      "insert into sceneno values ('T1','1',2026,12,14,0,0,23,59,12,12,1);"
      "insert into studentinfo set testflag='T1', ExamineeID='1001', CurrCode=0;"
      "insert into systemstate values ('002', '20261214090000')"));

  ExamServerPeer peer;
  ASSERT_TRUE(peer.running());
  RecordingDisplay display{1366, 768};
  RecordingPower power;
  std::vector<int> exits;
  CClientMainDlg main;
  ASSERT_NO_FATAL_FAILURE(test::SetUpWithoutConnecting(main, &display, &power, &exits));
  velmora::test::WriteFile(*platform::fs::ToNative(main.programFolder() + "HLVMVer.dat"), "  v5.0a \r\n");
  main.SetDatabaseAccount(test::SiteAccount(site));
  const int key = 0x40;
  ASSERT_NO_FATAL_FAILURE(
      test::LinkToEmulator(main, peer, site.database() + ",," + std::to_string(key + kPaperKeyOffset)));
  // The next file request after event `from`, with the dialogs' messages
  // running meanwhile.
  auto comm = [&](size_t from) -> std::optional<ServerEvent> {
    std::optional<ServerEvent> found;
    // Not finding it is told by the empty result.
    (void)QTest::qWaitFor([&] {
      const std::vector<ServerEvent> events = peer.Events();
      for (size_t i = from; i < events.size(); ++i)
        if (events[i].kind == "comm" && events[i].Field("code") == "1303") found = events[i];
      return found.has_value();
    }, 60000);
    return found;
  };
  ASSERT_TRUE(main.ConnectDatabase("127.0.0.1")) << main.lastError();
  ASSERT_TRUE(main.LoadTestSettings());
  SetPaperKey(main.paperKey());
  ASSERT_EQ(main.paperKey(), key);

  // The paper the server holds, packed by Squale, and the photo.
  const velmora::test::PaperDescription paper = ThreeCategories("PAPER-07");
  const fsys::path source = root.drive('D') / "SRC" / "SUBTEST.0012";
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, key, source, &why)) << why;
  fsys::create_directories(root.drive('D') / "STORE");
  platform::module::Library squale("Squale.dll");
  auto pack = squale.Function<HlCompressFunction>("HlCompress");
  ASSERT_TRUE(pack && pack("D:\\SRC\\SUBTEST.0012", "D:\\STORE\\SUBTEST.0012.HLC", 0));
  velmora::test::WriteFile(root.drive('D') / "STORE" / "1001.JPG", "photo bytes");

  QPointer<RecordingLoginDlg> login = new RecordingLoginDlg;
  login->SetConnection(&main.database());
  login->SetMainDialog(main.handle());
  std::vector<std::string> screenMessages;
  login->SetExamScreenSource([&] {
    velmora::examscreen::CExamScreenDlg& screen = main.ExamScreen();
    screen.messageBox = [&](const std::string& text, int, int) {
      screenMessages.push_back(text);
      return 1;
    };
    return static_cast<QWidget*>(&screen);
  });
  main.SetOpenDialogsForTest(login, nullptr);
  ASSERT_TRUE(login->OnInitDialog());
  login->ticketBox()->setPlainText("1001");
  size_t from = peer.EventCount();
  login->OnOK();

  auto photo = comm(from);
  ASSERT_TRUE(photo);
  from = peer.EventCount();
  ASSERT_TRUE(peer.Command("file client=last type=6002 target=" + ExamServerPeer::Hex("D:\\EXAM\\KS\\1001.JPG") +
                           " source=" + (root.drive('D') / "STORE" / "1001.JPG").string()));
  auto request = comm(from);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Bytes("text"), "6001SUBTEST.0012\\SUBTEST.0012.HLC");
  ASSERT_TRUE(peer.Command("file client=last type=6001 target=" +
                           ExamServerPeer::Hex("D:\\EXAM\\KS\\SUBTEST.0012.HLC") +
                           " source=" + (root.drive('D') / "STORE" / "SUBTEST.0012.HLC").string()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.ExamScreen().questions().size() == 4; }, 60000))
      << (login ? (login->messages.empty() ? "" : login->messages.back()) : "")
      << (screenMessages.empty() ? "" : screenMessages.back());
  EXPECT_TRUE(login.isNull());  // the main dialog closed the login
  EXPECT_FALSE(main.ExamScreen().windowGone());
  EXPECT_EQ(main.ExamScreen().templateId(), 354);

  const fsys::path exam = root.drive('D') / "EXAM" / "KS";
  EXPECT_EQ(velmora::test::Run({"cmp", (exam / "1001.JPG").string(), (root.drive('D') / "STORE" / "1001.JPG").string()}),
            0);
  // The exam screen has added its own files to the exam folder since; the
  // backup holds the paper as unpacked and stamped.
  const fsys::path backup = root.drive('D') / "HLBACKUP" / "KS";
  EXPECT_EQ(velmora::test::Run({"diff", "-r", "-x", "KSSJ.TTS", "-x", "1001.JPG", source.string(), backup.string()}), 0);
  EXPECT_EQ(velmora::test::Run({"cmp", "-i", "68", (source / "KSSJ.TTS").string(), (backup / "KSSJ.TTS").string()}), 0);
  EXPECT_EQ(site.Rows("select CurrCode, TestID, TestNum from studentinfo"), "1\t12\t3\n");
  EXPECT_TRUE(exits.empty());

  // The server's stop (1205) closes the screen as its own close does: the
  // key lock released and the question's hosts block removed.
  const fsys::path hosts = root.root() / "hosts";
  velmora::test::WriteFile(hosts, "127.0.0.1 localhost\n");
  velmora::examscreen::SetHostsFilePath(hosts);
  ASSERT_TRUE(main.ExamScreen().questionEnv().AddHostsBlock("127.0.0.1=>FTP.EXAM.TEST", "1001"));
  ASSERT_TRUE(main.ExamScreen().SetKeyboardLock(true));
  ASSERT_NE(KeyLock().allKeys.load(), 0);
  main.OnMessage(WM_CLIENT_STOP_EXAM, 0, 0);
  EXPECT_EQ(KeyLock().allKeys.load(), 0);
  EXPECT_EQ(KeyLock().hook.load(), 0);
  EXPECT_EQ(velmora::test::ReadFile(hosts).find("FTP.EXAM.TEST"), std::string::npos);
  velmora::examscreen::SetHostsFilePath({});
}

}  // namespace
}  // namespace client
