// CClientMainDlg: the paper review and the practice. Both read their start
// data into the main dialog's records and open the exam screen in their
// mode without the server or the database; the run ends when the exam
// screen closes with its result (OnChildClosed). A practice may be worked
// by the scripted candidate of the unattended demo (scripted_candidate.h).
#include <array>
#include <cstring>

#include "client/app/client_main_dlg.h"
#include "client/app/login_dlg.h"
#include "client/app/practice_start.h"
#include "client/app/scripted_candidate.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

namespace client {

namespace {

// The command line as the system's text: arguments arrive as UTF-8 on
// Linux; a line that is not UTF-8 is taken as it is.
std::string CommandLineText() {
  const std::string line = platform::process::CommandLine();
  return platform::text::Utf8ToGbk(line).value_or(line);
}

// The template by the desktop's width alone.
int TemplateForWidth(int width) {
  if (width >= 1440) return 422;
  if (width == 1280) return 421;
  return 354;
}

}  // namespace

bool CClientMainDlg::StartReview() { return StartWithoutServer(true); }

bool CClientMainDlg::StartPractice() { return StartWithoutServer(false); }

bool CClientMainDlg::StartWithoutServer(bool review) {
  CloseExamScreenWindow();
  lastError_.clear();
  databaseConnected_ = false;
  loginShown_ = true;  // the tray menu stays disabled for the whole run
  StartRecords records;
  const bool parsed = review ? ParseReviewData(CommandLineText(), &records) : ParsePracticeData(&records);
  if (!parsed) {
    ShowMessage(review ? "参数异常。无法启动查卷系统。\r\n确定：退出软件" : "参数异常。无法启动练习盘系统。\r\n确定：退出软件",
                0, 10);
    return false;
  }
  testSettings_ = records.settings;
  candidate_ = records.candidate;
  slot_ = EnvRuleEntry{};
  paperKey_ = records.paperKey;
  SetPaperKey(paperKey_);

  velmora::examscreen::CExamScreenDlg& screen = ExamScreen();
  SetExamDisplayMode();
  setGeometry(0, 0, 1, 1);  // stays hidden
  screen.SetExamContext(testSettings_, candidate_, slot_, std::array<uint8_t, 572>{});
  screen.SetDatabase(&database_);  // not connected in these modes
  screen.SetPaperKey(paperKey_);
  if (review)
    screen.SetReviewMode(true);
  else
    screen.SetPracticeMode(true);
  // A failed opening closes the screen with its code, which ends the run.
  const bool opened = screen.Create(TemplateForWidth(display_->Width()));
  // The unattended demo's candidate, when the environment names a script.
  if (opened && !review)
    CScriptedCandidate::StartFromEnvironment(
        this, &screen, std::string(testSettings_.PaperFolder, strnlen(testSettings_.PaperFolder, sizeof testSettings_.PaperFolder)));
  return true;
}

}  // namespace client
