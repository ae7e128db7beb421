// velmora-shortcut TARGET: the file manager's "创建快捷方式" action, as
// Windows' New > Shortcut asks: "键入该快捷方式的名称" (the target's name
// to start with) and where it goes (shortcut_file.h's places); 完成 makes
// it, telling a refused name and staying open, 取消 makes nothing. Exit
// status 0 when a shortcut was made or the person cancelled.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/fs/fs.h"
#include "platform/qt/fonts.h"
#include "tools/fileactions/entry.h"
#include "tools/fileactions/shortcut_file.h"

namespace fsys = std::filesystem;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::ui::InstallChineseFonts();
  platform::fs::EnsureSystemLayout();
  std::string why;
  if (argc != 2 || !fileactions::PickedEntry(argv[1], &why)) {
    QMessageBox::warning(nullptr, "创建快捷方式", argc != 2 ? "请只选中一个项目。" : QString::fromStdString(why));
    return 1;
  }
  const fsys::path target = argv[1];
  const auto places = fileactions::ShortcutPlaces(target);
  QDialog dialog;
  dialog.setWindowTitle("创建快捷方式");
  auto* form = new QFormLayout(&dialog);
  auto* name = new QLineEdit(QString::fromStdString(fsys::path(fileactions::ShownName(target)).stem().string()));
  name->selectAll();
  form->addRow("键入该快捷方式的名称(&T):", name);
  auto* where = new QComboBox;
  for (const auto& place : places) where->addItem(QString::fromStdString(place.label));
  form->addRow("位置(&L):", where);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("完成");
  buttons->button(QDialogButtonBox::Cancel)->setText("取消");
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    std::string refused;
    const auto& place = places[static_cast<size_t>(std::max(0, where->currentIndex()))];
    if (fileactions::MakeShortcut(place.folder, name->text().toStdString(), target, &refused))
      dialog.accept();
    else
      QMessageBox::warning(&dialog, "创建快捷方式", QString::fromStdString(refused));
  });
  dialog.exec();
  return 0;
}
