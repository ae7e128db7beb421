// Velmora, the exam client.
#include <QApplication>

#include "client/app/client_app.h"
#include "platform/automation/application_versions.h"
#include "platform/fs/fs.h"
#include "platform/qt/fonts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::ui::InstallChineseFonts();
  platform::fs::EnsureSystemLayout();
  // The Office versions the marking's version gates read, as an installation leaves them.
  platform::automation::InstallApplicationVersions();
  client::CClientApp client;
  client.InitInstance();
  return client.ExitInstance();
}
