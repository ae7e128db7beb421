// CExamScreenDlg's question reset and clean-up: a practical question put
// back into its first state from the paper's backup through Folkirk, the
// question applications ended (this user's processes only) and the paper
// folders deleted when the screen closes.
#include <cstring>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/paper_folders.h"
#include "client/examscreen/screen/question_apps.h"
#include "helpers/folkirk/folkirk.h"
#include "platform/desktop/office_end.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/text/blank_text.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"

namespace velmora::examscreen {

namespace {

constexpr const char kConfirmReset[] =
    "执行“重新操作”将使本题恢复到初始状态。对本题的过往操作将被清空。确认执行请在确认码框内输入OK字样，并点击确认。"
    "\r\n确认：重置本题  返回：继续答题";
constexpr const char kResetFailed[] = "无法调用重置试题(LF)";
constexpr const char kBackupMissing[] = "无法调用重置试题，试题备份文件夹内容缺失。";
constexpr const char kFavoritesFailed[] = "无法初始化IE浏览器收藏夹，请重试。";
constexpr const char kResetDone[] = "试题重置完毕。请点击“开始操作”重新答题。\r\n\r\n确认：继续";

std::string PaperFolderText(const EnvRuleInfo& settings) {
  std::string folder(settings.PaperFolder, strnlen(settings.PaperFolder, sizeof settings.PaperFolder));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

bool CExamScreenDlg::KillProcessByName(const std::string& name) { return EndApplications({name}); }

bool CExamScreenDlg::CloseQuestionApps() {
  EndApplications(QuestionApplications());
  // Also what an earlier Velmora, killed, left running on its answers.
  platform::desktop::EndLeftOffices();
  platform::desktop::EndLeftQuestionPrograms();
  return true;
}

bool CExamScreenDlg::CloseQuestionApp(ExamQuestionItem item) {
  EndApplications(QuestionApplicationsOfKind(item.kind));
  const uint64_t window = commandHooks.foundWindow ? commandHooks.foundWindow() : 0;
  if (window != 0 && platform::windows::Describe(window)) platform::windows::Close(window);
  return true;
}

bool CExamScreenDlg::DeleteFolderTree(std::string folder) { return examscreen::DeleteFolderTree(std::move(folder)); }

void CExamScreenDlg::DeletePaperFolders() {
  const std::string paper = PaperFolderText(settings_);
  if (paper.empty()) return;  // no folder named: never the root of a drive
  DeleteFolderTree(paper);
  const std::string backup = BackupFolderOf(paper);
  if (backup != paper) DeleteFolderTree(backup);
}

void CExamScreenDlg::OnQuizReset() {
  if (!selected_) return;
  if (!commandHooks.codeBox || commandHooks.codeBox(kConfirmReset, 1, 15, "OK") != 1) return;
  platform::fs::SetCurrentDirectory(programFolder_);
  platform::module::Library folkirk;
  if (!folkirk.Load("Folkirk.dll")) {
    ShowMessage(kResetFailed, 0, 10);
    return;
  }
  auto reset = folkirk.Function<FolkirkFunction>("Folkirk");
  if (!reset) {
    ShowMessage(kResetFailed, 0, 10);
    return;
  }
  const std::string paper = PaperFolderText(settings_);
  const std::string backup = BackupFolderOf(paper);
  const std::string folderName(current_.folderName, strnlen(current_.folderName, sizeof current_.folderName));
  // A paper folder without "\EXAM" has no backup of its own: the reset
  // would empty the question folder and refill it from itself.
  if (backup == paper || !platform::fs::IsDirectory(QuestionBackupFolder(paper, folderName))) {
    ShowMessage(kBackupMissing, 0, 10);
    return;
  }
  if (!reset(backup.c_str(), paper.c_str(), current_)) {
    ShowMessage(kResetFailed, 0, 10);
    return;
  }
  if (current_.categoryType == foundation::kCategoryOperation && current_.kind == 7) {
    std::string item;
    paper_.GetQuestion_Info(current_.categoryIndex, current_.questionIndex, 'P', &item);
    item = std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(item)));
    if (commandHooks.initFavorites && !commandHooks.initFavorites(item, folderName, paper)) {
      ShowMessage(kFavoritesFailed, 0, 10);
      return;
    }
    if (item.compare(0, 5, "&&P&&") != 0) item = "&&P&&\r\n" + item;
    if (commandHooks.applyBrowserSection) commandHooks.applyBrowserSection(item);
  } else if (current_.categoryType == foundation::kCategoryOperation && current_.kind == 9) {
    const std::string prefs = paper + "\\P_R.txt";
    if (platform::fs::Exists(prefs)) {
      KillProcessByName("Photoshop.exe");
      platform::time::Sleep(50);
      platform::fs::DeleteFile(prefs);
    }
  }
  folkirk.Free();
  ShowMessage(kResetDone, 0, 10);
}

}  // namespace velmora::examscreen
