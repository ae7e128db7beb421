// Quillon's one export: marks a whole submitted paper.
//
// Callers load "Quillon.dll" by name, look up "Quillon" and call it with 15
// arguments (see MarkAll in mark_dispatcher.h for their roles). The marking
// runs on the caller's thread as the modal job of the progress dialog
// "答卷处理" (platform::ui::RunModal with the dialog's look: headless by
// default, that window when the program hosts one). Only one call may run
// at a time per process.
//
// True when the paper was marked and its records reached the caller's
// buffer; false when the marking could not start (the caller's buffers are
// then untouched) or when the results buffer had the wrong size (total and
// log text are still returned).
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

extern "C" __attribute__((visibility("default"))) bool Quillon(
    void* resultBuffer, unsigned resultSize, double* total, char* logText, int typingMinutes, int typingTime,
    char* ticket, const char* candidateName, int notUsed, int chineseInputMode, int paperKey,
    const char* examFolder, int logMode, int requiredSpeed, char* speedText);

using QuillonFunction = bool (*)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int,
                                 const char*, int, int, char*);

namespace quillon {

// The thread's message filter for long automation calls. Linux has no OLE
// message filter: the settings the export makes are kept here, so that a
// host that drives automation servers can apply them.
struct MessageFilterSettings {
  bool registered = false;          // a filter is registered on this thread
  bool registeredByQuillon = false; // the export registered it and revokes it
  uint32_t timeoutMs = 0;           // time a rejected or pending call may take
  bool busyDialog = true;
  bool notRespondingDialog = true;
};
// This thread's filter (tests, hosts); a host registers its own by setting
// registered.
MessageFilterSettings& ThreadMessageFilter();

// The logic of the marking dialog: the 15 arguments, the tick counter and
// the first-tick flag. A host drives it with OnInitDialog and OnTimer; the
// marking runs in the first tick, later ticks only move the bar.
class CMarkProgressDlg {
 public:
  static constexpr const char* kCaption = "答卷处理";
  static constexpr const char* kNotice = "（答卷处理中，请勿操作计算机。）";
  static constexpr uint32_t kTimerMs = 100;

  struct Arguments {
    void* resultBuffer = nullptr;
    unsigned resultSize = 0;
    double* total = nullptr;
    char* logText = nullptr;
    int typingMinutes = 0, typingTime = 0;
    char* ticket = nullptr;
    const char* candidateName = nullptr;
    int notUsed = 0, chineseInputMode = 0, paperKey = 0;
    const char* examFolder = nullptr;
    int logMode = 0, requiredSpeed = 0;
    char* speedText = nullptr;
  };

  explicit CMarkProgressDlg(const Arguments& arguments) : m_Arguments(arguments) {}

  // The dialog's look for a host that draws it: template, notice, the
  // line's font, the place on the screen, the timer (whose later ticks
  // come here) and the two filters below.
  platform::ui::ModalDialog Look();

  void OnInitDialog(platform::ui::ProgressBar* progress, platform::ui::TextLine* line);
  // One timer tick; true once the dialog has ended (after the marking).
  bool OnTimer();
  // The close command and the 15 system commands above it are ignored, and
  // so are Enter and Esc: only the marking ends the dialog.
  static bool IgnoresSystemCommand(uint32_t command);
  static bool SwallowsKey(int key);

  // IDOK when the marking succeeded, IDCANCEL otherwise; 0 while running.
  int result() const { return m_Result; }
  int32_t ticks() const { return m_Ticks; }

 private:
  Arguments m_Arguments;
  int32_t m_Ticks = 0;
  bool m_FirstTick = true;
  int m_Result = 0;
  platform::ui::ProgressBar* m_pProgress = nullptr;
  platform::ui::TextLine* m_pLine = nullptr;
};

}  // namespace quillon
