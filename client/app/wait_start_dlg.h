// CWaitStartDlg (template 283): the waiting screen before the exam starts:
// the candidate's data, photo and a countdown to the start. Modal; it ends
// with 1 on the tick after the one that showed 1 second, and only then
// (Enter, Esc and the close command do nothing). Titled "HLVM_WAIT".
//
// The photo is the exam folder's <ExamineeID>.JPG, else DefaultPhoto.JPG of
// the program's folder (PhotoPath); when neither loads the frame stays empty.
#pragma once

#include <QImage>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/app/client_dialog.h"
#include "client/db/exam_site_records.h"
#include "client/examscreen/widgets/segment_display.h"
#include "client/examscreen/widgets/transparent_edit.h"
#include "client/pictures/photo_frame.h"
#include "platform/qt/window_timer.h"

namespace client {

class CWaitStartDlg : public CClientDialog {
 public:
  explicit CWaitStartDlg(QWidget* owner = nullptr);
  ~CWaitStartDlg() override;

  void SetCountdown(int seconds) { remaining_ = seconds; }
  void SetRecords(const EnvRuleInfo& settings, const StudentInfoRecord& candidate, const ElectModRecord& module);
  void SetNotice(const std::string& notice) { notice_ = notice; }

  examscreen::CTransparentEdit* box(int id) const;
  examscreen::CSegmentDisplay* clock() const { return clock_; }
  const std::string& photoPath() const { return photoPath_; }
  // The photo as drawn; null when nothing is drawn.
  QImage photo() const { return frame_->picture(); }

 protected:
  void OnInitDialog() override;

 private:
  void OnTimer();

  std::vector<std::pair<int, examscreen::CTransparentEdit*>> boxes_;
  std::string photoPath_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  ElectModRecord module_{};
  examscreen::CSegmentDisplay* clock_;
  CPhotoFrame* frame_;  // 1044
  int remaining_ = 0;
  std::string notice_;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
};

}  // namespace client
