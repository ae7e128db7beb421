/*
 * Carries one practice from the candidate's choice to the end of the Velmora process it starts.
 * StartPractice runs a fixed chain of checks and steps, and each failure returns its own
 * StartOutcome, so later steps can rely on the earlier ones. The choice and the launch state are
 * changed on the way: a random pick is written into the choice, and the launch state receives the
 * record, the exam folder and the result block.
 */
#include "shell/corvane/practice_start.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "foundation/share/practice_result.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "shell/corvane/folder_work.h"
#include "shell/corvane/shell_folders.h"
#include "shell/corvane/velmora_processes.h"

namespace corvane {

namespace fs = platform::fs;
namespace ui = platform::ui;

namespace {

void Tell(std::string_view text) { ui::MessageBox(text, "提示", ui::MB_ICONINFORMATION); }

StartResult Stop(StartOutcome outcome, PracticeView& view) {
  view.HideInitNotice();
  return {outcome, std::nullopt};
}

// The folder emptied, or made when it is not there.
bool Prepare(const std::string& folder) { return EmptyFolder(folder) || fs::CreateDirectories(folder); }

}  // namespace

// The old archive is cleared first, so a false return never leaves an earlier pick behind. The
// empty check also keeps the modulo from dividing by zero; with three papers a rand() of 7 gives
// index 1.
bool PickRandomPaper(PaperChoice& choice) {
  const std::vector<std::string> papers = SubFolders(choice.groupFolder);
  choice.paperArchive.clear();
  if (papers.empty()) return false;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const std::string& paper = papers[static_cast<size_t>(std::rand()) % papers.size()];
  choice.paperArchive = PaperArchiveOf(choice.groupFolder, paper);
  return true;
}

StartResult StartPractice(PaperChoice& choice, LaunchState& launch, PracticeView& view) {
  view.ShowProgressControls(true);
  view.SetStatus("正在检测环境...");
  if (IsVelmoraRunning()) {
    Tell(kExamRunningMessage);
    return {StartOutcome::kVelmoraRunning, std::nullopt};
  }
  if (choice.random) {
    if (choice.groupFolder.empty()) {
      Tell(kNoGroupMessage);
      return {StartOutcome::kNoGroup, std::nullopt};
    }
    if (!PickRandomPaper(choice)) {
      Tell(kPaperMissingMessage);
      return Stop(StartOutcome::kPaperMissing, view);
    }
  }

  view.SetStatus("正在读取用户信息...");
  launch.Release();
  WriteLaunchRecord(ShellFolder(), launch);
  // Checked only now because the exam folder is filled in from envrule.dat while the launch record
  // is written.
  if (launch.examFolder.empty()) {
    Tell(kReinstallMessage);
    return {StartOutcome::kNoExamFolder, std::nullopt};
  }
  if (choice.groupFolder.empty()) {
    Tell(kNoGroupMessage);
    return {StartOutcome::kNoGroup, std::nullopt};
  }
  if (choice.paperArchive.empty()) {
    Tell(kNoPaperMessage);
    return {StartOutcome::kNoPaper, std::nullopt};
  }

  view.SetStatus("正在读取试卷...");
  if (!fs::Exists(choice.paperArchive)) {
    Tell(kPaperMissingMessage);
    return Stop(StartOutcome::kPaperMissing, view);
  }
  const std::string examFolder = launch.examFolder;
  // Must stay ahead of Prepare, which deletes everything in this folder.
  if (!IsSafeExamFolder(examFolder)) {
    Tell(kBadExamFolderMessage);
    return Stop(StartOutcome::kBadExamFolder, view);
  }
  // The dereference relies on the check above: a folder whose last component is "EXAM" has a
  // backup folder.
  const std::string backupFolder = *BackupFolderOf(examFolder);
  fs::SetAttributes(choice.paperArchive, fs::kAttrNormal);
  const std::string copy = fs::JoinPath(examFolder, fs::LastComponent(choice.paperArchive));
  uint32_t error = 0;
  // EmptyFolder returns false for a missing folder, and Prepare then creates it. If that fails
  // too, the error is read at once, before another call can replace it.
  bool copied = Prepare(examFolder);
  if (!copied)
    error = fs::LastError();
  else
    copied = CopyWithProgress(choice.paperArchive, copy, view.Progress(), [&] { view.Pump(); }, &error);
  if (!copied) {
    ui::MessageBox(std::string(kCopyFailedMessage) + std::to_string(error), "", ui::MB_OKCANCEL);
    return Stop(StartOutcome::kCopyFailed, view);
  }
  // Files of an earlier paper must be gone before CopyFolder fills the backup.
  Prepare(backupFolder);

  view.SetStatus("正在解压文件...");
  platform::module::Library squale("Squale.dll");
  if (!squale.IsLoaded()) {
    Tell(kReinstallMessage);
    return Stop(StartOutcome::kSqualeMissing, view);
  }
  if (auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress")) {
    // Unpacking deletes the archive copy, so the backup taken next holds the paper alone.
    if (!unpack(copy.c_str(), examFolder.c_str(), 101)) {
      Tell(kUnpackFailedMessage);
      return Stop(StartOutcome::kUnpackFailed, view);
    }
    view.SetStatus("正在备份试卷...");
    CopyFolder(examFolder, backupFolder);
  }

  view.SetStatus("正在启动答题界面...");
  // Created before Velmora starts, and anew for each start, so a run that hands in nothing cannot
  // show an earlier result.
  launch.resultBlock = foundation::CreatePracticeResultBlock();
  platform::process::StartOptions options;
  options.hideWindow = true;
  std::optional<platform::process::Process> velmora =
      platform::process::Start({VelmoraProgram(), launch.launchText}, options);
  if (!velmora) return Stop(StartOutcome::kVelmoraNotStarted, view);
  view.ShowShell(false);
  view.SetStatus("");
  view.ShowProgressControls(false);
  // Velmora may run for hours; the hidden shell keeps its events flowing.
  // How it ended is looked at before it is reaped: an exit code of 137 may
  // be an exit or SIGKILL.
  siginfo_t ended{};
  // WNOHANG makes waitid return 0 with si_pid still 0 while Velmora runs, which keeps the loop
  // going. WNOWAIT leaves the ended process unreaped for the Wait below.
  while (waitid(P_PID, velmora->pid(), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0) {
    view.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // si_status is a signal number only for these two codes and otherwise the exit code. SIGKILL
  // thus gives endSignal 9, while a plain exit with 137 gives 0.
  const bool bySignal = ended.si_pid != 0 && (ended.si_code == CLD_KILLED || ended.si_code == CLD_DUMPED);
  velmora->Wait(0xFFFFFFFF);
  view.HideInitNotice();
  view.ShowShell(true);
  return {StartOutcome::kPracticeEnded, velmora->exitCode(), bySignal ? ended.si_status : 0,
          foundation::ReadPracticeResult()};
}

}  // namespace corvane
