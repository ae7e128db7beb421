// CFinishPictureDlg (template 315): the modeless hand-in progress picture.
// It paints the bitmap file RES\HSINIF.DLL of the program's folder over the
// client area (nothing without it) and shows the candidate number and the
// current step. Enter and Esc do nothing.
#pragma once

#include <QImage>
#include <QLineEdit>

#include <string>

#include "client/app/client_dialog.h"
#include "client/db/exam_site_records.h"
#include "client/examscreen/widgets/transparent_edit.h"

namespace client {

class CFinishPictureDlg : public CClientDialog {
 public:
  explicit CFinishPictureDlg(QWidget* owner = nullptr);

  // true: shown at 1024 x 768 and centred; false: hidden.
  void ShowFullSize(bool show);
  void SetStudentInfo(const StudentInfoRecord& candidate) { candidate_ = candidate; }
  // Box 1031 gets the candidate number, box 1030 the step; both repaint now.
  void SetText(const std::string& step);
  // A heading (GBK) in place of the picture's own "正在交卷，请稍候", for a
  // marking that hands nothing in; "" gives the picture's own back.
  void SetHeading(const std::string& heading);

  QLineEdit* stepBox() const { return step_; }
  examscreen::CTransparentEdit* numberBox() const { return number_; }
  bool hasBitmap() const { return !bitmap_.isNull(); }

 protected:
  void OnInitDialog() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* step_;
  examscreen::CTransparentEdit* number_;
  QImage bitmap_;
  QString heading_;
  StudentInfoRecord candidate_{};
};

}  // namespace client
