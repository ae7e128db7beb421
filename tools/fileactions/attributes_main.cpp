// velmora-attributes FILE...: the file manager's "属性" action. A dialog
// titled "<name> 属性" with the boxes 只读, 隐藏 and 存档 as Windows'
// properties dialog shows them for the picked files and folders (a box
// partly ticked where they differ); 确定 sets what the boxes say through
// the file layer (read-only, hidden, archive; system and the rest kept),
// 取消 changes nothing. An entry that cannot be changed is named in a
// message and left as it was. Exit status 0 when every change held.
#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <vector>

#include "platform/qt/fonts.h"
#include "tools/fileactions/attributes_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::ui::InstallChineseFonts();
  const std::vector<std::filesystem::path> picked(argv + 1, argv + argc);
  const fileactions::PickedAttributes read = fileactions::ReadPicked(picked);
  if (!read.refused.isEmpty())
    QMessageBox::warning(nullptr, "属性", "以下项目的属性不能更改：\n" + read.refused.join("\n"));
  if (read.entries.empty()) return read.refused.isEmpty() ? 0 : 1;

  fileactions::AttributesDialog dialog(fileactions::ShownNameOf(picked), read.entries);
  if (dialog.exec() != QDialog::Accepted) return 0;
  const QStringList failed = dialog.Apply();
  if (!failed.isEmpty()) {
    QMessageBox::warning(nullptr, "属性", "以下项目的属性未能更改：\n" + failed.join("\n"));
    return 1;
  }
  return 0;
}
