// The hand-in's marking call and the pieces around it that need no
// window: the arguments of Quillon's export, one retry after a failure,
// the typing time from Ravelle, the paper owner check, the clean-up of
// file names a grader cannot open, the score heading and the scrambling
// of the stored marking log and results.
//
// CMarkingCall loads the dispatcher by name for every call and frees it
// after, as the exam screen does; its messages go through showMessage
// (GBK texts, mode, seconds) so the screen's message box runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/db/exam_site_records.h"

namespace velmora::examscreen {

// A text field of a record: up to its terminator or the field's end.
template <size_t N>
std::string RecordText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

inline constexpr const char kMessageNoQuillon[] = "无法调用Quillon(LF)";
inline constexpr const char kMessageNoQuillonExport[] = "无法调用Quillon(LFF)";
inline constexpr const char kMessageMarkingRetry[] =
    "无法进行答卷处理或处理失败。点击确定重启答卷处理。\r\n（20秒后自动重启答卷处理）。";
inline constexpr const char kMessageMarkingFailed[] =
    "答卷处理未完成。\r\n\r\n请按规定或重新登录再次交卷，或移机交卷，或参与补考。";
inline constexpr const char kMessageTypingTime[] = "无法读取答题纸文件TP（或过程出错），请重启后重新交卷。错误码:%d";
inline constexpr const char kLogFailedOnce[] = "Quillon Failed 1 Times";
inline constexpr const char kLogFailedTwice[] = "Quillon Failed 2 Times";
inline constexpr int kCloseHandInFailed = 3005;
// The close once the upload has ended: the main dialog shows the end notice.
inline constexpr int kCloseUploadEnded = 100;

// '0', '1', '2' → 0, 1, 2; anything else -1.
int ChineseInputModeArgument(char modeByte);
// Bytes of the results: 52 per category and 100 per question.
unsigned MarkResultsSize(int sysmenuCount, int quizTotalCount);
// "HH:MM" from a 14-digit server time; empty when the text is not one
// (the hand-in then stops instead of storing ":").
std::string EndTimeFromServerTime(std::string_view serverTime);

// The arguments of one marking, in the export's order.
struct MarkingRequest {
  unsigned resultsSize = 0;
  int typingMinutes = 0, typingTime = 0;
  std::string examineeId, examineeName;
  int testId = 0;
  int chineseInputMode = 0;
  int paperKey = 0;
  std::string paperFolder;
  int markingKind = 0;
  int requiredCount = 0;
};

class CMarkingCall {
 public:
  std::string dllName = "Quillon.dll";
  std::function<int(const std::string& gbk, int mode, int seconds)> showMessage;
  std::function<void()> closeQuestionApps;
  std::function<void(const std::string&)> runtimeLog;
  // Asked after a failed call: true ends the marking there, without the
  // retry and its boxes (the caller tells why, as for a full disk).
  std::function<bool()> endsAfterFailure;

  // True when the paper was marked (at most one retry after a notice).
  bool Mark(const MarkingRequest& request);

  std::vector<uint8_t>& results() { return results_; }
  std::string log() const;  // the marking log up to its terminator
  double total() const { return total_; }
  std::string typedCount() const;

 private:
  int Show(const char* gbk, int mode, int seconds);
  std::vector<uint8_t> results_;
  std::vector<char> log_, typed_;
  double total_ = 0;
};

// Ravelle's typing time: -1 library missing, -2 export missing, its own
// negative status, -10 for a negative time, else the seconds.
int GetTypingTime(int paperKey, const std::string& examineeId, const std::string& paperFolder);

// The paper belongs to the candidate: the header's texts at 11 and 43
// against ExamineeID and testflag, and Temp.TTS's text at 40 against the
// settings' EnvText16 (trimmed, case ignored).
bool PaperOwnerMatches(const uint8_t (&header)[68], const StudentInfoRecord& candidate, const EnvRuleInfo& settings,
                       const std::string& paperFolder);

// Removes \ / : * ? " < > | from file names under the folder, however deep
// (by descriptors, rename(2), no command interpreter). 0, -1 no folder, -2
// a sub-folder failed, -3 a file kept its old name.
int CleanFileNames(const std::string& folder);

// direction 1: swap the halves of each byte, then XOR the key; 0 the
// reverse; anything else nothing.
void ScrambleBuffer(uint8_t* buffer, size_t length, int direction, uint8_t key);

// The sum of the item scores of a results block: per section a 52-byte
// header whose last int32 counts its 100-byte items, whose last four bytes
// are the score (float). Stops at the end of the block.
double SumMarkResults(const uint8_t* block, size_t size, int sections);
// A stored score text verifies: digits and "." only, within 0.01 of the sum.
bool ScoreTextMatches(std::string_view text, double sum);

// The heading of the score dialog by the record kind byte.
std::string ScoreHeading(char recordKind, double total);
// The close code of a practice hand-in: 300000 + total × 100, cut.
int PracticeCloseCode(double total);

}  // namespace velmora::examscreen
