// velmora-shortcut TARGET: the file manager's "创建快捷方式" action, as
// Windows' New > Shortcut asks: "键入该快捷方式的名称" (the target's name
// to start with) and where it goes (shortcut_file.h's places); 完成 makes
// it, telling a refused name and staying open, 取消 makes nothing. Exit
// status 0 when a shortcut was made or the person cancelled.
#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <string>

#include "platform/fs/fs.h"
#include "platform/qt/fonts.h"
#include "tools/fileactions/entry.h"
#include "tools/fileactions/shortcut_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::ui::InstallChineseFonts();
  platform::fs::EnsureSystemLayout();
  std::string why;
  if (argc != 2 || !fileactions::PickedEntry(argv[1], &why)) {
    QMessageBox::warning(nullptr, "创建快捷方式", argc != 2 ? "请只选中一个项目。" : QString::fromStdString(why));
    return 1;
  }
  const std::filesystem::path target = argv[1];
  fileactions::ShortcutDialog dialog(target, fileactions::ShortcutPlaces(target));
  dialog.exec();
  return 0;
}
