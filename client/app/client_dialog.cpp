/*
 * Carries the behaviour shared by the client's small dialogs, driven by the Look given at
 * construction. Both exec() and Prepare() reset ending_ and run OnInitDialog; done() sets the flag
 * again, and closeEvent reads it to tell a dialog that is ending from a user's close command. The
 * free functions at the end close modeless dialogs and format countdowns.
 */
#include "client/app/client_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "client/app/client_dialog_units.h"
#include "client/examscreen/screen/exam_clock.h"
#include "client/examscreen/widgets/hl_pic_show.h"
#include "client/link/client_messages.h"
#include "client/pictures/client_pictures.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/message_bus.h"

namespace client {

CClientDialog::CClientDialog(QWidget* owner, const Look& look)
    : QDialog(owner, look.caption ? Qt::Dialog : Qt::Dialog | Qt::FramelessWindowHint), look_(look) {
  InitClientPictures();
  platform::ui::SizeInDialogUnits(this, look.widthDu, look.heightDu, ClientDialogUnits());
}

int CClientDialog::exec() {
  Prepare();
  return QDialog::exec();
}

void CClientDialog::Prepare() {
  // Cleared on each run, so a dialog opened a second time ignores the close command again.
  ending_ = false;
  OnInitDialog();
}

void CClientDialog::done(int result) {
  // Set before the base call, so that a close event arriving while the dialog ends is not ignored
  // under ignoreClose.
  ending_ = true;
  QDialog::done(result);
}

void CClientDialog::paintEvent(QPaintEvent*) {
  if (look_.picture == 0) return;
  QPainter painter(this);
  examscreen::CHLPicShow::ShowPicture(&painter, look_.picture, rect(), "HLJPG");
}

void CClientDialog::closeEvent(QCloseEvent* event) {
  if (look_.ignoreClose && !ending_) {
    event->ignore();
    return;
  }
  if (!ending_) {
    // The close box of a dialog that keeps its close command ends it as Cancel.
    ending_ = true;
    // ending_ is already set here because the base closeEvent may call reject(), which comes back
    // through done().
    setResult(2);
  }
  QDialog::closeEvent(event);
}

void CClientDialog::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Without this, QDialog would press the default button on Enter and reject on Esc.
  if (look_.swallowKeys && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CClientDialog::Place(QWidget* child, const QRect& du) {
  platform::ui::PlaceInDialogUnits(child, du, ClientDialogUnits());
}

examscreen::CHLBtnST* CClientDialog::IconButton(const QRect& du, int over, int normal, int pressed) {
  auto* button = new examscreen::CHLBtnST(this);
  Place(button, du);
  // The order changes here: IconButton takes the pointer-over icon first, SetSkin the normal one.
  button->SetSkin(normal, over, 0, pressed, 0, "", true);
  return button;
}

void CClientDialog::CentreOnOwner() {
  QRect area;
  if (QWidget* owner = parentWidget())
    area = owner->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->geometry();
  // On a 1024x768 screen the centre is (511,383), so a 400x300 dialog goes to (311,233). With
  // neither owner nor screen the area stays invalid and the dialog is not moved.
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void CClientDialog::CoverDesktop() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // The template's size is fixed; covering the desktop replaces it.
  setFixedSize(desktop.size());
  move(0, 0);
}

void CloseAndNotifyParent(QDialog* dialog, int code) {
  // A dialog already hidden is left alone, so a repeated call posts no second message to the
  // parent.
  if (!dialog || !dialog->isVisible()) return;
  QWidget* parent = dialog->parentWidget();
  dialog->done(QDialog::Accepted);
  if (parent) {
    if (platform::ui::WindowHandle handle = platform::ui::MessageBus::HandleOf(parent))
      platform::ui::MessageBus::Post(handle, WM_CLIENT_CHILD_CLOSED, static_cast<platform::ui::WParam>(code), 0);
  }
  dialog->hide();
}

// For example, 3700 seconds read "01:01:40" and 3599 read "59:59".
std::string CountdownText(int seconds) { return velmora::examscreen::FormatCountdown(seconds); }

// Like CloseAndNotifyParent, but the parent gets no message.
void CloseModelessDialog(QDialog* dialog) {
  if (!dialog || !dialog->isVisible()) return;
  dialog->done(QDialog::Accepted);
  dialog->hide();
}

}  // namespace client
