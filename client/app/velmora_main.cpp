// Velmora, the exam client.
#include <QApplication>

#include <unistd.h>

#include <memory>

#include "client/app/client_app.h"
#include "client/app/update_install.h"
#include "platform/automation/application_versions.h"
#include "platform/desktop/input_method.h"
#include "platform/desktop/office_end.h"
#include "platform/desktop/special_folders.h"
#include "platform/desktop/taskbar_defaults.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/qt/fonts.h"

int main(int argc, char** argv) {
  // An update install that a killed client left is undone or completed
  // before anything is loaded from the program folder by name (Qt's plugins
  // included); the libraries this process was linked with may have been
  // among the changed files, so it starts again over the repaired folder.
  const std::string programFolder = platform::fs::WithSeparator(platform::fs::FromNative(platform::fs::ProgramFolder()));
  if (client::RecoverInterruptedUpdate(programFolder) == client::RecoveryResult::kRecovered) execv("/proc/self/exe", argv);
  // A LibreOffice that an earlier Velmora, killed, left holding a question's
  // answer goes first: the same question would open to "locked for editing".
  // So do the file manager and the other programs its questions started.
  platform::desktop::EndLeftOffices();
  platform::desktop::EndLeftQuestionPrograms();
  // The input method a person types Chinese with, found or started on the
  // display before Qt picks its input context, and ended after the windows.
  const std::unique_ptr<platform::desktop::InputMethodSession> inputMethod =
      platform::desktop::OpenProgramInputMethod("Velmora");
  QApplication app(argc, argv);
  platform::ui::InstallChineseFonts();
  platform::fs::EnsureSystemLayout();
  // The Office versions the marking's version gates read, as an installation leaves them.
  platform::automation::InstallApplicationVersions();
  // The desktop, favourites and Start menu that Windows-operation items
  // look in are the folders the person reaches in the file manager.
  platform::desktop::InstallSpecialFolders();
  // The taskbar settings this desktop lacks read as Windows leaves them.
  platform::desktop::InstallTaskbarDefaults();
  client::CClientApp client;
  client.InitInstance();
  return client.ExitInstance();
}
