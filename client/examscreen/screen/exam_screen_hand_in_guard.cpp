// One hand-in at a time, and the screen's delete deferred while its own
// handlers run: the marking dialog and the message boxes keep the event
// loop running, so a second trigger, or the main dialog's close, can
// arrive in the middle of a hand-in.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "client/examscreen/screen/exam_screen_dlg.h"

namespace velmora::examscreen {

bool CExamScreenDlg::event(QEvent* e) {
  if (e->type() == QEvent::DeferredDelete && busy_ > 0) {
    deleteWhenIdle_ = true;  // asked again once the last handler returns
    return true;
  }
  return QDialog::event(e);
}

void CExamScreenDlg::LeaveBusy() {
  if (--busy_ > 0 || !deleteWhenIdle_) return;
  deleteWhenIdle_ = false;
  // Qt drops a second deferred delete of one object, so the delete comes
  // from the application; a handler running again by then holds it off.
  QPointer<CExamScreenDlg> self(this);
  QTimer::singleShot(0, QCoreApplication::instance(), [self] {
    if (!self) return;
    if (self->busy_ > 0) {
      self->deleteWhenIdle_ = true;
    } else {
      delete self.data();
    }
  });
}

bool CExamScreenDlg::BeginHandIn(int type) {
  if (!handingIn_) {
    handingIn_ = true;
    markingOnly_ = type == 4;
    return true;
  }
  // A hand-in that ends the paper is already under way: this one would
  // mark, store and pack the same answers again inside it.
  if (!markingOnly_ || type == 4) return false;
  // The score of a marking without hand-in is on show: the real hand-in
  // follows it.
  if (pendingHandIn_ == 0) pendingHandIn_ = type;
  return false;
}

void CExamScreenDlg::EndMarkingOnly() {
  handingIn_ = markingOnly_ = false;
  const int next = pendingHandIn_;
  pendingHandIn_ = 0;
  // After Mark Scroll has shown the screen again and restarted the clock.
  if (next != 0) QTimer::singleShot(0, this, [this, next] { HandIn(next); });
}

}  // namespace velmora::examscreen
