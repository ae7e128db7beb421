#include "grading/dispatcher/quillon.h"

#include "grading/dispatcher/mark_dispatcher.h"

namespace quillon {
namespace {

constexpr uint32_t kCallTimeoutMs = 120000;

// Dialog 7000: "System" 10, 178 × 67 units; the text line 7000, the bar
// 7001 and the notice 7002 in red.
constexpr int kDialogWidth = 178, kDialogHeight = 67;
constexpr platform::ui::DialogRect kLinePlace{27, 7, 125, 17};
constexpr platform::ui::DialogRect kBarPlace{7, 31, 164, 11};
constexpr platform::ui::DialogRect kNoticePlace{28, 52, 132, 8};
constexpr uint32_t kNoticeColour = 0x0000FF;  // RGB(255, 0, 0)
// The text line's font from the first tick on: 宋体, 16 high, 8 wide, weight 25.
constexpr int kLineFontHeight = 16, kLineFontWidth = 8, kLineFontWeight = 25;
// Once up, the window sits at the bottom middle of the screen, 360 × 160.
constexpr int kLeftOfCentre = 180, kAboveBottom = 240, kWindowWidth = 360, kWindowHeight = 160;

}  // namespace

platform::ui::ModalDialog CMarkProgressDlg::Look() {
  platform::ui::ModalDialog look;
  look.caption = kCaption;
  look.fontFace = "System";
  look.fontPoints = 10;
  look.width = kDialogWidth;
  look.height = kDialogHeight;
  look.line = kLinePlace;
  look.bar = kBarPlace;
  look.notice = kNotice;
  look.noticePlace = kNoticePlace;
  look.noticeColour = kNoticeColour;
  look.lineFont = platform::ui::LogicalFontSpec{"宋体", kLineFontHeight, kLineFontWidth, kLineFontWeight};
  look.placement = [](int screenWidth, int screenHeight) {
    return platform::ui::DialogRect{screenWidth / 2 - kLeftOfCentre, screenHeight - kAboveBottom, kWindowWidth,
                                    kWindowHeight};
  };
  look.timerMs = kTimerMs;
  // Ticks after the first (also those while the marking lets the window
  // repaint) only move the bar.
  look.tick = [this] { OnTimer(); };
  look.ignoresSystemCommand = &CMarkProgressDlg::IgnoresSystemCommand;
  look.swallowsKey = &CMarkProgressDlg::SwallowsKey;
  return look;
}

MessageFilterSettings& ThreadMessageFilter() {
  thread_local MessageFilterSettings filter;
  return filter;
}

void CMarkProgressDlg::OnInitDialog(platform::ui::ProgressBar* progress, platform::ui::TextLine* line) {
  m_pProgress = progress;
  m_pLine = line;
  m_Ticks = 0;
  m_FirstTick = true;
  if (m_pProgress) m_pProgress->SetRange(0, 100);
}

bool CMarkProgressDlg::OnTimer() {
  if (++m_Ticks > 100) {
    m_Ticks = 0;
    if (m_pProgress) {
      m_pProgress->SetRange(0, 100);
      m_pProgress->SetPos(0);
      m_pProgress->Redraw();
    }
  }
  if (m_pProgress) m_pProgress->SetPos(m_Ticks);
  if (!m_FirstTick) return m_Result != 0;
  // Cleared first: ticks that arrive while the marking runs only move the bar.
  m_FirstTick = false;
  CMarkDispatcher dispatcher;
  dispatcher.m_pTextCtrl = m_pLine;
  dispatcher.m_pProgressCtrl = m_pProgress;
  const Arguments& a = m_Arguments;
  bool marked = dispatcher.MarkAll(a.resultBuffer, a.resultSize, a.total, a.logText, a.typingMinutes, a.typingTime,
                                   a.ticket, a.candidateName, a.notUsed, a.chineseInputMode, a.paperKey,
                                   a.examFolder, a.logMode, a.requiredSpeed, a.speedText);
  m_Result = marked ? platform::ui::IDOK : platform::ui::IDCANCEL;
  return true;
}

bool CMarkProgressDlg::IgnoresSystemCommand(uint32_t command) {
  command &= 0xFFF0;
  return command >= platform::ui::SC_CLOSE && command <= platform::ui::SC_CLOSE + 15;
}

bool CMarkProgressDlg::SwallowsKey(int key) { return key == platform::ui::VK_RETURN || key == platform::ui::VK_ESCAPE; }

}  // namespace quillon

namespace quillon {
namespace {

// Registers a filter on the thread when it has none, sets the long time-out
// with both dialogs off, and revokes what it registered when it ends.
class MessageFilterScope {
 public:
  MessageFilterScope() : filter_(ThreadMessageFilter()), createdHere_(!filter_.registered) {
    if (createdHere_) {
      filter_.registered = true;
      filter_.registeredByQuillon = true;
    }
    filter_.timeoutMs = kCallTimeoutMs;
    filter_.busyDialog = false;
    filter_.notRespondingDialog = false;
  }
  ~MessageFilterScope() {
    if (createdHere_) filter_ = MessageFilterSettings{};
  }

 private:
  MessageFilterSettings& filter_;
  bool createdHere_;
};

}  // namespace
}  // namespace quillon

extern "C" bool Quillon(void* resultBuffer, unsigned resultSize, double* total, char* logText, int typingMinutes,
                        int typingTime, char* ticket, const char* candidateName, int notUsed, int chineseInputMode,
                        int paperKey, const char* examFolder, int logMode, int requiredSpeed, char* speedText) {
  try {
    quillon::MessageFilterScope filter;
    quillon::CMarkProgressDlg::Arguments arguments{resultBuffer, resultSize,    total,          logText,
                                                   typingMinutes, typingTime,  ticket,         candidateName,
                                                   notUsed,      chineseInputMode, paperKey,   examFolder,
                                                   logMode,      requiredSpeed, speedText};
    quillon::CMarkProgressDlg dialog(arguments);
    platform::ui::RunModal(dialog.Look(),
                           [&dialog](platform::ui::ProgressBar& progress, platform::ui::TextLine& line) {
                             dialog.OnInitDialog(&progress, &line);
                             while (!dialog.OnTimer()) {
                             }
                           });
    return dialog.result() == platform::ui::IDOK;
  } catch (...) {
    // Nothing leaves the library.
    return false;
  }
}
