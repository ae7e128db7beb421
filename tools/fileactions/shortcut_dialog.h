// The "创建快捷方式" action's dialog, as Windows' New > Shortcut asks:
// "键入该快捷方式的名称(T):" (the target's name without its extension, all
// selected), 位置(L) (the places offered, the first chosen), 完成 and 取消.
// 完成 makes the shortcut (shortcut_file.h) and closes the dialog as
// accepted; a refused name or place is told in a message and the dialog
// stays open. 取消 makes nothing.
#pragma once

#include <QDialog>

#include <filesystem>
#include <vector>

#include "tools/fileactions/shortcut_file.h"

class QComboBox;
class QLineEdit;

namespace fileactions {

class ShortcutDialog : public QDialog {
 public:
  // places: at least one (ShortcutPlaces gives the target's own folder).
  ShortcutDialog(const std::filesystem::path& target, std::vector<Place> places, QWidget* parent = nullptr);

 private:
  void Make();

  std::filesystem::path target_;
  std::vector<Place> places_;
  QLineEdit* name_;
  QComboBox* where_;
};

}  // namespace fileactions
