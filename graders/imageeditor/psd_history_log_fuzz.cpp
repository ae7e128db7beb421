// Fuzz target: the image editor's history log as a candidate leaves it.
// The input is the log text; it is read as the grader's copy (Load, both
// for a named save and "anytype"), levelled (entries, sessions, undo/redo
// effect), split into file sessions and replayed into steps.
#include <cstdint>
#include <string>

#include "graders/imageeditor/psd_history_log.h"
#include "graders/imageeditor/psd_history_steps.h"
#include "graders/imageeditor/psd_step_list.h"
#include "platform/fs/fs.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumbrel;
  const std::string text(velmora::fuzz::AsText(data, size));
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "COPY_R.txt", text);
  platform::fs::CreateDirectories("D:\\KS\\0001\\PS1");
  for (const char* save : {"答案.psd", "anytype"}) {
    CPsdHistoryLog log;
    std::string detail;
    log.Load("D:\\KS\\COPY_R.txt", "答案.psd", save, detail, "D:\\KS\\0001\\PS1\\");
    for (int k = 0; k <= log.GetEntryCount() + 1; ++k) log.IsEntryInEffect(k);
  }
  CPsdHistoryLog levelled;
  levelled.SetText(text);
  for (int k = 0; k <= levelled.GetEntryCount() + 1; ++k) {
    levelled.IsEntryInEffect(k);
    levelled.IsSavedBeforeClose(k);
    levelled.GetOperationName(k);
  }
  for (int s = 0; s <= levelled.CountSessions() + 1; ++s) levelled.GetSessionText(s);
  levelled.CountOpenOperations();
  CPsdStepList sessions, steps;
  std::string name = "答案.psd";
  SplitFileSessions(text, sessions, name);
  ReplayHistory(text, steps);
  IsUndoRedone(text);
  return 0;
}
