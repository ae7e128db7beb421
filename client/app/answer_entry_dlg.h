// CAnswerEntryDlg (template 343): the window in which an answer-sheet
// question is answered: the question text in an editor, the answer rows in
// an answer-area control, the exam's clock, save and back. Modeless and
// owned by the exam screen, which hides itself while it shows. Mode 0 uses
// the wide answer area and editor and offers save; mode 1 the narrow area
// and the tall editor. In gap mode the first "HLGAP" token of the text is
// replaced by its value from the gap-text block (gap_text.h). Back asks
// before unsaved answers are lost, then shows the exam screen again and
// closes with CloseAndNotifyParent (code 0). Enter and Esc do nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/app/client_dialog.h"
#include "client/examscreen/controls/feltran.h"
#include "client/examscreen/controls/hlhl.h"
#include "client/examscreen/widgets/segment_display.h"
#include "platform/qt/window_timer.h"

namespace client {

class CAnswerEntryDlg : public CClientDialog {
 public:
  explicit CAnswerEntryDlg(QWidget* owner = nullptr);
  ~CAnswerEntryDlg() override;

  // Places the window over the desktop and shows it.
  void Open();
  void SetAnswerSheetPath(const std::string& path) { sheetPath_ = path; }
  void SetGapMode(bool on) { gapMode_ = on; }
  bool GetGapMode() const { return gapMode_; }
  void ShowAnswerArea(int topicIndex, int subIndex, int mode);
  // The question, an RTF document or plain GBK text (shown as text).
  void LoadEditors(const std::string& question);
  void StartClock(int seconds);
  void OnSave();
  void OnBack();
  // The question asked before unsaved answers are lost (1: go back); the
  // message box by default.
  void SetBackQuestion(std::function<int(const std::string&)> ask) { ask_ = std::move(ask); }

  examscreen::CHLBtnST* saveButton() const { return save_; }
  examscreen::CSegmentDisplay* clock() const { return clock_; }
  velmora::examscreen::CFeltran& editor(int id) { return id == 1112 ? tall_ : wide_; }
  velmora::examscreen::CHlhl& area(int id) { return id == 1109 ? narrow_ : wideArea_; }
  int mode() const { return mode_; }

 protected:
  void OnInitDialog() override;
  void accept() override { IgnoreCommand(); }
  void reject() override { IgnoreCommand(); }

 private:
  bool FillGap(const std::string& rtf);
  void OnTimer();
  QWidget* Window(velmora::examscreen::CControlWnd& control) const;

  bool gapMode_ = false;
  examscreen::CHLBtnST* back_;
  examscreen::CHLBtnST* save_;
  examscreen::CSegmentDisplay* clock_;
  velmora::examscreen::CHlhl wideArea_;  // 1111
  velmora::examscreen::CHlhl narrow_;    // 1109
  velmora::examscreen::CFeltran tall_;   // 1112
  velmora::examscreen::CFeltran wide_;   // 1114
  std::string sheetPath_;
  int remaining_ = 0;
  int mode_ = 0;
  std::function<int(const std::string&)> ask_;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
};

}  // namespace client
