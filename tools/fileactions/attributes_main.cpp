// velmora-attributes FILE...: the file manager's "属性" action. A dialog
// titled "<name> 属性" with the boxes 只读, 隐藏 and 存档 as Windows'
// properties dialog shows them for the picked files and folders (a box
// partly ticked where they differ); 确定 sets what the boxes say through
// the file layer (read-only, hidden, archive; system and the rest kept),
// 取消 changes nothing. An entry that cannot be changed is named in a
// message and left as it was. Exit status 0 when every change held.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/qt/fonts.h"
#include "platform/text/text.h"
#include "tools/fileactions/entry.h"

namespace fs = platform::fs;

namespace {

struct Entry {
  std::string text;  // the file layer's path text
  uint32_t attributes = 0;
};

struct Box {
  const char* label;
  uint32_t bit;
  QCheckBox* box = nullptr;
};

// The box as the entries have the bit: ticked, clear or partly.
Qt::CheckState StateOf(const std::vector<Entry>& entries, uint32_t bit) {
  size_t set = 0;
  for (const Entry& e : entries) set += (e.attributes & bit) ? 1 : 0;
  return set == 0 ? Qt::Unchecked : set == entries.size() ? Qt::Checked : Qt::PartiallyChecked;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::ui::InstallChineseFonts();
  std::vector<Entry> entries;
  QStringList refused;
  for (int i = 1; i < argc; ++i) {
    std::string why;
    auto text = fileactions::PickedEntry(argv[i], &why);
    const uint32_t attributes = text ? fs::GetAttributes(*text) : fs::kInvalidAttributes;
    if (attributes == fs::kInvalidAttributes) {
      refused << QString::fromStdString(why.empty() ? fileactions::ShownName(argv[i]) : why);
      continue;
    }
    entries.push_back({*text, attributes});
  }
  if (!refused.isEmpty())
    QMessageBox::warning(nullptr, "属性", "以下项目的属性不能更改：\n" + refused.join("\n"));
  if (entries.empty()) return refused.isEmpty() ? 0 : 1;

  QDialog dialog;
  const QString shown = argc - 1 == 1 ? QString::fromStdString(fileactions::ShownName(argv[1])) : "多个项目";
  dialog.setWindowTitle(shown + " 属性");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(shown));
  auto* group = new QGroupBox("属性");
  auto* boxes = new QVBoxLayout(group);
  Box kinds[] = {{"只读(&R)", fs::kAttrReadOnly}, {"隐藏(&H)", fs::kAttrHidden}, {"存档(&I)", fs::kAttrArchive}};
  for (Box& kind : kinds) {
    kind.box = new QCheckBox(kind.label);
    const Qt::CheckState state = StateOf(entries, kind.bit);
    kind.box->setTristate(state == Qt::PartiallyChecked);
    kind.box->setCheckState(state);
    boxes->addWidget(kind.box);
  }
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("确定");
  buttons->button(QDialogButtonBox::Cancel)->setText("取消");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return 0;

  QStringList failed;
  for (const Entry& e : entries) {
    uint32_t wanted = e.attributes & ~uint32_t{fs::kAttrNormal | fs::kAttrDirectory};
    for (const Box& kind : kinds) {
      if (kind.box->checkState() == Qt::Checked) wanted |= kind.bit;
      if (kind.box->checkState() == Qt::Unchecked) wanted &= ~kind.bit;
    }
    if (wanted == (e.attributes & ~uint32_t{fs::kAttrNormal | fs::kAttrDirectory})) continue;
    if (!fs::SetAttributes(e.text, wanted ? wanted : uint32_t{fs::kAttrNormal}))
      failed << QString::fromStdString(platform::text::GbkToUtf8Lossy(e.text));
  }
  if (!failed.isEmpty()) {
    QMessageBox::warning(nullptr, "属性", "以下项目的属性未能更改：\n" + failed.join("\n"));
    return 1;
  }
  return 0;
}
