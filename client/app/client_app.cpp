#include "client/app/client_app.h"

#include <QApplication>

#include "client/app/client_main_dlg.h"
#include "client/app/single_instance.h"
#include "client/link/client_messages.h"
#include "platform/qt/qt_message_sink.h"

namespace client {

bool CClientApp::InitInstance() {
  // A running copy brings its login to the front; this one ends if that
  // copy holds the lock.
  PostToRunningClient({WM_CLIENT_OPEN_LOGIN, 1, 0});
  if (!AcquireInstanceLock()) return false;
  platform::ui::InstallQtUi();
  CClientMainDlg dialog;
  QApplication::setQuitOnLastWindowClosed(false);
  dialog.OnInitDialog();
  QApplication::exec();
  return false;
}

}  // namespace client
