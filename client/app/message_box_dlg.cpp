/*
 * Runs a frameless message box that can ask for a code and can end by a countdown. Show prepares
 * the box and enters the modal loop; Prepare hands the arguments to logic_, and OnInitDialog then
 * sets up the controls from what logic_ answers. The timer and the confirm button pass their
 * events to logic_, which returns a result only when the box is to end. Each ending goes through
 * done, which stops the timer and lets the window close.
 */
#include "client/app/message_box_dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "client/app/client_dialog_units.h"
#include "client/pictures/client_pictures.h"
#include "client/examscreen/widgets/hl_pic_show.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"

namespace client {

using examscreen::CHLBtnST;
using examscreen::CTransparentEdit;
using examscreen::RGB;

// Template 261: 200 × 66 units.
CMessageBoxDlg::CMessageBoxDlg(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner) {
  // The Qt parent is null, so owner_ only serves to place the box and deleting the owner does not
  // delete it.
  InitClientPictures();
  using platform::ui::PlaceInDialogUnits;
  platform::ui::SizeInDialogUnits(this, 200, 66, ClientDialogUnits());
  message_ = new CTransparentEdit(this, true);
  message_->setReadOnly(true);
  PlaceInDialogUnits(message_, QRect(60, 10, 131, 38), ClientDialogUnits());
  label_ = new CTransparentEdit(this);
  label_->setReadOnly(true);
  PlaceInDialogUnits(label_, QRect(10, 53, 40, 12), ClientDialogUnits());
  codeBox_ = new QLineEdit(this);
  PlaceInDialogUnits(codeBox_, QRect(53, 51, 27, 12), ClientDialogUnits());
  confirm_ = new CHLBtnST(this);
  PlaceInDialogUnits(confirm_, QRect(83, 51, 33, 12), ClientDialogUnits());
  back_ = new CHLBtnST(this);
  PlaceInDialogUnits(back_, QRect(131, 51, 33, 12), ClientDialogUnits());
  connect(confirm_, &QAbstractButton::clicked, this, [this] { OnConfirm(); });
  connect(back_, &QAbstractButton::clicked, this, [this] { done(MessageBoxLogic::kBack); });
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
}

CMessageBoxDlg::~CMessageBoxDlg() = default;

int CMessageBoxDlg::Show(std::string_view text, int mode, int seconds, std::string_view code) {
  Prepare(text, mode, seconds, code);
  return exec();
}

void CMessageBoxDlg::Prepare(std::string_view text, int mode, int seconds, std::string_view code) {
  logic_.Set(text, mode, seconds, code);
  OnInitDialog();
}

void CMessageBoxDlg::CentreOn(const QRect& area) {
  // For an area of 800 by 600 at the origin QRect gives the centre (399, 299), so a box of 300 by
  // 100 moves to (249, 249).
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void CMessageBoxDlg::OnInitDialog() {
  // Reset on each preparation, or a box shown a second time would accept the close box.
  ending_ = false;
  setWindowTitle(QStringLiteral("HLVM_MSG"));
  confirm_->SetSkin(266, 264, 0, 265, 0, "", true);
  back_->SetSkin(300, 298, 0, 299, 0, "", true);

  message_->SetTextColour(RGB(255, 255, 255));
  message_->SetEditFont(550, 15, 7, "黑体");
  message_->SetText(logic_.text());
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 800, 600);
  CentreOn(owner_ ? owner_->frameGeometry() : desktop);
  message_->SetTextColour(logic_.TextColour());
  if (logic_.CentreOnDesktop()) CentreOn(desktop);

  if (logic_.CodeAsked()) {
    label_->SetEditFont(550, 15, 7, "黑体");
    label_->SetText("输入确认码：");
    label_->SetTextColour(RGB(255, 255, 255));
    label_->show();
    codeBox_->clear();
    codeBox_->show();
    codeBox_->setFocus();
  } else {
    // Hidden explicitly because an earlier Show of the same box may have asked for a code.
    label_->hide();
    codeBox_->hide();
  }
  back_->setVisible(logic_.BackVisible());

  if (logic_.StartCountdown()) timer_->Start(1000);
}

void CMessageBoxDlg::OnTimer() {
  if (auto result = logic_.Tick()) {
    timer_->Stop();
    done(*result);
  }
}

void CMessageBoxDlg::OnConfirm() {
  const std::string typed = platform::ui::ToGbk(codeBox_->text());
  if (auto result = logic_.Confirm(typed)) {
    timer_->Stop();
    done(*result);
    return;
  }
  // A refused code leaves the box open with the typed text and any countdown untouched; only the
  // label's colour changes.
  label_->SetTextColour(logic_.LabelColour());
  update(label_->geometry());
}

void CMessageBoxDlg::done(int result) {
  timer_->Stop();
  // Set before the base class ends the dialog, since closeEvent ignores a close while this is
  // false.
  ending_ = true;
  QDialog::done(result);
}

// Esc arrives here from QDialog::keyPressEvent; the base version would end with QDialog::Rejected
// instead of the BACK result.
void CMessageBoxDlg::reject() { done(MessageBoxLogic::kBack); }

void CMessageBoxDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  examscreen::CHLPicShow::ShowPicture(&painter, 318, rect(), "HLJPG");
}

void CMessageBoxDlg::closeEvent(QCloseEvent* event) {
  // The window's close box and Alt+F4 do nothing; the box ends by its
  // buttons, Esc or the countdown.
  if (ending_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void CMessageBoxDlg::keyPressEvent(QKeyEvent* event) {
  // Enter is the template's default button, BACK.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    done(MessageBoxLogic::kBack);
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace client
