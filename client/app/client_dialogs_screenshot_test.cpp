// Screenshots of the login and of the client's small, result and waiting
// dialogs on an Xvfb display, compared with the golden images in golden/
// (remade with VELMORA_UPDATE_GOLDEN=1 and looked at before they are kept).
#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "client/app/answer_entry_dlg.h"
#include "client/app/app_choice_dlg.h"
#include "client/app/exam_end_dlg.h"
#include "client/app/finish_picture_dlg.h"
#include "client/app/login_confirm_dlg.h"
#include "client/app/login_dlg.h"
#include "client/app/mark_result_dlg.h"
#include "client/app/result_report_dlg.h"
#include "client/app/review_password_dlg.h"
#include "client/app/server_ip_dlg.h"
#include "client/app/update_download_dlg.h"
#include "client/app/wait_start_dlg.h"
#include "foundation/xml/answer_sheet_format.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/qt/window_timer.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

class DialogShots : public ::testing::Test {
 protected:
  void SetUp() override {
    QCursor::setPos(1200, 900);
    platform::fs::SetSystemRoot(root_.root());
    platform::registry::ResetForTests();
    platform::fs::SetProgramFolder(velmora::test::BinDir());
    previous_ = platform::ui::SetTimerSource(&timers_);  // countdowns stand still
  }
  void TearDown() override {
    platform::ui::SetTimerSource(previous_);
    platform::fs::SetProgramFolder({});
  }
  // The real editor and answer-area controls.
  static void RegisterControls() {
    for (const char* file : {"Feltran.ocx", "HLHL.OCX"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  // Windows larger than the test display are rendered by the widget itself.
  static void Check(QWidget* window, const char* golden) {
    EXPECT_TRUE(velmora::test::FitsScreen(window)) << golden;
    QImage shot;
    if (window->width() <= velmora::test::kScreenWidth && window->height() <= velmora::test::kScreenHeight) {
      shot = velmora::test::Grab(window, 0, 0);
    } else {
      window->show();
      QApplication::processEvents();
      shot = window->grab().toImage();
    }
    EXPECT_TRUE(velmora::test::MatchesGolden(shot, std::string("client/app/golden/") + golden + ".png"));
  }
  static StudentInfoRecord Candidate() {
    StudentInfoRecord c{};
    std::strcpy(c.ExamineeID, "230100100101");
    std::strcpy(c.ExamineeName, "王小明");
    std::strcpy(c.ExamCertID, "S20230017");
    std::strcpy(c.Sex, "男");
    std::strcpy(c.SchoolName, "第一中学");
    std::strcpy(c.ClientID, "12");
    std::strcpy(c.TestCCID, "3");
    std::strcpy(c.StartTime, "09:00");
    std::strcpy(c.EndTime, "10:30");
    return c;
  }
  static EnvRuleInfo Settings() {
    EnvRuleInfo s{};
    std::strcpy(s.EnvText20, "信息技术学业水平考试");
    std::strcpy(s.PaperFolder, "C:\\KS");
    return s;
  }

  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previous_ = nullptr;
};

TEST_F(DialogShots, Login) {
  CLoginDlg dialog;
  dialog.ApplyLook();
  dialog.ticketBox()->SetText("230100100101");  // typed text is black on the picture's white field
  Check(&dialog, "login");
}

TEST_F(DialogShots, LoginConfirmation) {
  CLoginConfirmDlg dialog;
  ElectModRecord module{};
  dialog.SetRecords(Settings(), Candidate(), module);
  dialog.SetNotice("请核对以上信息，无误后点击确认。");
  dialog.Prepare();
  Check(&dialog, "login_confirm");
}

TEST_F(DialogShots, ConfirmText) {
  CConfirmTextDlg dialog;
  dialog.SetText("考试开始后不得离开考场。\r\n交卷后不能再修改答案。");
  dialog.Prepare();
  Check(&dialog, "confirm_text");
}

TEST_F(DialogShots, SmallDialogs) {
  {
    CAppChoiceDlg dialog;
    dialog.Prepare();
    Check(&dialog, "app_choice");
  }
  {
    CReviewPasswordDlg dialog;
    dialog.Prepare();
    dialog.codeBox()->setText("1234");
    Check(&dialog, "review_password");
  }
  {
    std::string address = "192.168.1.10";
    CServerIpDlg dialog;
    dialog.SetAddressText(&address);
    dialog.Prepare();
    Check(&dialog, "server_ip");
  }
  {
    CUpdateDownloadDlg dialog;
    dialog.Prepare();
    timers_.Advance(5000);
    Check(&dialog, "update_download");
  }
  {
    CExamEndDlg dialog;
    dialog.Prepare();
    dialog.setFixedSize(640, 480);  // the picture as it stretches, at a fixed size
    Check(&dialog, "exam_end");
  }
  {
    CFinishPictureDlg dialog;
    dialog.SetStudentInfo(Candidate());
    dialog.SetText("正在上传考试结果");
    dialog.resize(1024, 768);
    Check(&dialog, "finish_picture");
  }
  {
    // Mark Scroll: the marking is named where a hand-in's picture says
    // "正在交卷，请稍候".
    CFinishPictureDlg dialog;
    dialog.SetStudentInfo(Candidate());
    dialog.SetHeading("正在处理考试结果");
    dialog.SetText("正在处理考试结果");
    dialog.resize(1024, 768);
    Check(&dialog, "finish_picture_marking");
  }
}

TEST_F(DialogShots, WaitingScreen) {
  CWaitStartDlg dialog;
  ElectModRecord module{};
  dialog.SetRecords(Settings(), Candidate(), module);
  dialog.SetNotice("一、考生须提前十分钟进入考场。\r\n二、考试期间不得交谈。");
  dialog.SetCountdown(3700);
  dialog.Prepare();
  timers_.Advance(1000);
  // The computer's own name and address differ between machines.
  dialog.box(1059)->SetText("192.168.1.21");
  dialog.box(1060)->SetText("EXAM-PC-21");
  Check(&dialog, "wait_start");
}

TEST_F(DialogShots, ResultDialogs) {
  RegisterControls();
  {
    CMarkResultDlg dialog;
    // A report as the hand-in writes it: an RTF piece (long enough for the
    // editor to merge it), then a plain line.
    dialog.SetTexts(
        "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 宋体;}}\\f0\\fs24 单选题 第1题 得分 2\\par}rtf"
        "halden\r\n判断题 20 分halden\r\n",
        "总分：86");
    dialog.Prepare();
    Check(&dialog, "mark_result");
  }
  {
    CResultReportDlg dialog;
    dialog.SetTitle("客观题未做题目");
    dialog.SetReport("单选题 第3题\r\n判断题 第5题");
    dialog.Prepare();
    Check(&dialog, "result_report");
  }
  {
    // A fill-in question of two rows on a sheet in the paper folder.
    std::filesystem::create_directories(root_.drive('C') / "KS");
    const std::vector<foundation::answersheet::SheetQuestion> questions{
        {1, 0, "FILL",
         "<控件驱动 试题标记=\"1\" 小题数=\"2\" 类型=\"HLFill\" 行高度=\"30\">"
         "<控件行驱动 序号=\"1\" 前=\"1\" 内容=\"北京\"/><控件行驱动 序号=\"2\" 前=\"2\"/></控件驱动>"}};
    ASSERT_EQ(foundation::answersheet::CreateSheet(
                  "C:\\KS\\1.HLA", foundation::answersheet::BuildSheetText({"1", "1", "QS"}, questions)),
              foundation::answersheet::CreateResult::kCreated);
    CAnswerEntryDlg dialog;
    dialog.SetAnswerSheetPath("C:\\KS\\1.HLA");
    dialog.Prepare();
    dialog.setFixedSize(1024, 768);  // a desktop of that size
    dialog.ShowAnswerArea(1, 0, 0);
    dialog.LoadEditors("{\\rtf1\\ansi\\ansicpg936 1. 我国的首都是______。\\par 2. 法国的首都是______。\\par}");
    dialog.StartClock(1500);
    timers_.Advance(1000);
    Check(&dialog, "answer_entry");
  }
}

}  // namespace
}  // namespace client
