// Starting a practice (the shell's Start button): the paper is picked, the
// launch record written, the exam folder emptied and given the paper
// archive, the paper unpacked with Squale and backed up, and Velmora
// started with the launch token and waited for while the shell hides.
//
// The exam folder comes from envrule.dat and is emptied recursively, so it
// must be a folder of its own: one whose last component is "EXAM", that is
// no drive root and holds neither the shell's folder nor the program folder
// (IsSafeExamFolder); otherwise nothing is deleted and nothing starts. A
// failed copy or unpack stops the start too: a practice on a partial paper
// would be marked as if the candidate had left questions out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui.h"
#include "shell/corvane/launch_share.h"

namespace corvane {

inline constexpr const char kExamRunningMessage[] =
    "发现考试正在进行中，请先退出考试！\r\n\r\n确定：返回考试主界面。";
inline constexpr const char kNoGroupMessage[] = "请选择试卷组！";
inline constexpr const char kNoPaperMessage[] = "请选择试卷！";
inline constexpr const char kPaperMissingMessage[] = "没有试卷！";
inline constexpr const char kCopyFailedMessage[] = "拷贝文件失败!错误号：";
inline constexpr const char kUnpackFailedMessage[] = "试卷解压失败，无法开始练习！";
inline constexpr const char kBadExamFolderMessage[] = "练习盘的考试文件夹设置有误，无法开始练习！";

// What the main dialog shows and does while a practice starts.
class PracticeView {
 public:
  virtual ~PracticeView() = default;
  virtual void ShowProgressControls(bool shown) = 0;  // status edit and progress bar
  virtual void SetStatus(std::string_view gbk) = 0;
  virtual platform::ui::ProgressBar& Progress() = 0;
  virtual void HideInitNotice() = 0;
  virtual void ShowShell(bool shown) = 0;
  // Lets the window paint while the start waits.
  virtual void Pump() = 0;
};

// The candidate's choice in the main dialog.
struct PaperChoice {
  std::string groupFolder;  // with or without a trailing "\"; empty: none chosen
  bool random = false;
  std::string paperArchive;  // empty: none chosen
};

enum class StartOutcome {
  kVelmoraRunning,
  kNoGroup,
  kNoPaper,
  kNoExamFolder,
  kPaperMissing,
  kBadExamFolder,
  kCopyFailed,
  kSqualeMissing,
  kUnpackFailed,
  kVelmoraNotStarted,
  kPracticeEnded,
};

struct StartResult {
  StartOutcome outcome = StartOutcome::kNoGroup;
  std::optional<int> exitCode;  // Velmora's, after kPracticeEnded (its low 8 bits)
  int endSignal = 0;             // the signal that ended Velmora instead; 0: it exited
  // The whole practice result (300000 + the total × 100) that Velmora left
  // in the result block; none when it handed in nothing.
  std::optional<int> practiceResult;
};

// Picks a random paper of the group into choice.paperArchive (seeded with
// the time); false when the group holds no paper folder.
bool PickRandomPaper(PaperChoice& choice);

StartResult StartPractice(PaperChoice& choice, LaunchState& launch, PracticeView& view);

}  // namespace corvane
