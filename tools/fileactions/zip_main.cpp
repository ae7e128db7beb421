// velmora-zip FILE...: the file manager's "压缩(zipped)文件夹" action
// (zip_picked.h). Nothing to ask: the archive appears beside the picked
// entries; a failure is told in a message. Exit status 0 when it was made.
#include <QApplication>
#include <QMessageBox>

#include <vector>

#include "platform/qt/fonts.h"
#include "tools/fileactions/zip_picked.h"

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> picked(argv + 1, argv + argc);
  std::string why;
  if (fileactions::ZipPicked(picked, &why)) return 0;
  QApplication app(argc, argv);
  platform::ui::InstallChineseFonts();
  QMessageBox::warning(nullptr, "压缩(zipped)文件夹", QString::fromStdString(why));
  return 1;
}
