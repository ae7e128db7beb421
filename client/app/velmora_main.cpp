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
  platform::automation::InstallApplicationVersions();
  client::CClientApp client;
  client.InitInstance();
  return client.ExitInstance();
}
