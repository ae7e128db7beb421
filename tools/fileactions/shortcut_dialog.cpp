/*
 * Asks for a shortcut's name and place and hands both to MakeShortcut with the target. The
 * constructor fills the widgets from target_ and places_, and Make reads them back when 完成 is
 * pressed.
 */
#include "tools/fileactions/shortcut_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "tools/fileactions/entry.h"

namespace fileactions {

namespace fsys = std::filesystem;

ShortcutDialog::ShortcutDialog(const fsys::path& target, std::vector<Place> places, QWidget* parent)
    : QDialog(parent), target_(target), places_(std::move(places)) {
  setWindowTitle("创建快捷方式");
  auto* form = new QFormLayout(this);
  // stem() drops the last extension only: 成绩表.xls offers 成绩表, a.tar.gz offers a.tar.
  name_ = new QLineEdit(QString::fromStdString(fsys::path(ShownName(target_)).stem().string()));
  name_->selectAll();
  form->addRow("键入该快捷方式的名称(&T):", name_);
  where_ = new QComboBox;
  // Items go in in places_ order, because Make uses the combo's index as an index into places_.
  for (const Place& place : places_) where_->addItem(QString::fromStdString(place.label));
  form->addRow("位置(&L):", where_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("完成");
  buttons->button(QDialogButtonBox::Cancel)->setText("取消");
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, this, &ShortcutDialog::Make);
}

void ShortcutDialog::Make() {
  std::string refused;
  // currentIndex() is -1 when nothing is chosen; that falls back to place 0, which must exist.
  const Place& place = places_[static_cast<size_t>(std::max(0, where_->currentIndex()))];
  if (MakeShortcut(place.folder, name_->text().toStdString(), target_, &refused))
    accept();
  else
    QMessageBox::warning(this, "创建快捷方式", QString::fromStdString(refused));
}

}  // namespace fileactions
