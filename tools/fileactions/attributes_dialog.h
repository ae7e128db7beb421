// The "属性" action's dialog, as Windows' properties dialog shows the
// attributes of the picked files and folders: titled "<name> 属性" ("多个项目"
// for more than one pick), the name again, and in a group 属性 the boxes
// 只读(R), 隐藏(H) and 存档(I), each ticked, clear or partly ticked as the
// entries have the attribute, then 确定 and 取消. Apply(), after 确定, sets what
// the boxes say on every entry through the file layer (a box left partly
// ticked keeps each entry's own; system and the rest are kept) and returns
// the entries it could not change.
#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;

namespace fileactions {

struct AttributedEntry {
  std::string text;         // the file layer's path text (GBK)
  uint32_t attributes = 0;  // as the file layer read them
};

struct PickedAttributes {
  std::vector<AttributedEntry> entries;
  QStringList refused;  // why each refused pick was, for the person
};

// The picks (native paths, as the file manager passes them) the dialog can
// change, with their attributes; the others refused.
PickedAttributes ReadPicked(const std::vector<std::filesystem::path>& picked);

// The name the dialog shows for the picks.
QString ShownNameOf(const std::vector<std::filesystem::path>& picked);

class AttributesDialog : public QDialog {
 public:
  // entries: at least one.
  AttributesDialog(const QString& shown, std::vector<AttributedEntry> entries, QWidget* parent = nullptr);

  // The entries (their names, UTF-8) whose change failed.
  QStringList Apply() const;

 private:
  struct Box {
    uint32_t bit;
    QCheckBox* box;
  };
  std::vector<AttributedEntry> entries_;
  std::vector<Box> boxes_;
};

}  // namespace fileactions
