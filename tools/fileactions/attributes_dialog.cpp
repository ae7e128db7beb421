/*
 * Shows and changes the read-only, hidden and archive attributes of one or more picked files.
 * ReadPicked turns the picked paths into entries with their current attributes and sets aside
 * those it cannot read. The dialog starts its boxes from these entries, and Apply compares the
 * boxes with the same stored values. Accepting the dialog writes nothing by itself; that happens
 * in Apply.
 */
#include "tools/fileactions/attributes_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tools/fileactions/entry.h"

namespace fileactions {

namespace fs = platform::fs;

namespace {

// The box as the entries have the bit: ticked, clear or partly.
Qt::CheckState StateOf(const std::vector<AttributedEntry>& entries, uint32_t bit) {
  size_t set = 0;
  for (const AttributedEntry& e : entries) set += (e.attributes & bit) ? 1 : 0;
  // With the bit on two of three entries the box is partly ticked. Zero is tested first, so an
  // empty list gives a clear box, not a ticked one.
  return set == 0 ? Qt::Unchecked : set == entries.size() ? Qt::Checked : Qt::PartiallyChecked;
}

}  // namespace

PickedAttributes ReadPicked(const std::vector<std::filesystem::path>& picked) {
  PickedAttributes read;
  for (const std::filesystem::path& native : picked) {
    std::string why;
    auto text = PickedEntry(native, &why);
    const uint32_t attributes = text ? fs::GetAttributes(*text) : fs::kInvalidAttributes;
    if (attributes == fs::kInvalidAttributes) {
      // The reason from PickedEntry is shown if there is one; otherwise, as when only the
      // attributes could not be read, the name stands in.
      read.refused << QString::fromStdString(why.empty() ? ShownName(native) : why);
      continue;
    }
    read.entries.push_back({*text, attributes});
  }
  return read;
}

QString ShownNameOf(const std::vector<std::filesystem::path>& picked) {
  return picked.size() == 1 ? QString::fromStdString(ShownName(picked.front())) : "多个项目";
}

AttributesDialog::AttributesDialog(const QString& shown, std::vector<AttributedEntry> entries, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
  setWindowTitle(shown + " 属性");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(shown));
  auto* group = new QGroupBox("属性");
  auto* boxes = new QVBoxLayout(group);
  const std::pair<const char*, uint32_t> kinds[] = {
      {"只读(&R)", fs::kAttrReadOnly}, {"隐藏(&H)", fs::kAttrHidden}, {"存档(&I)", fs::kAttrArchive}};
  for (const auto& [label, bit] : kinds) {
    auto* box = new QCheckBox(label);
    const Qt::CheckState state = StateOf(entries_, bit);
    // Only a mixed box offers the third state, so that the user can return to leaving each entry
    // as it is.
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
    boxes->addWidget(box);
    boxes_.push_back({bit, box});
  }
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("确定");
  buttons->button(QDialogButtonBox::Cancel)->setText("取消");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QStringList AttributesDialog::Apply() const {
  QStringList failed;
  for (const AttributedEntry& e : entries_) {
    // These two bits have no box, and are taken out so that they neither count as a change nor get
    // written back.
    const uint32_t had = e.attributes & ~uint32_t{fs::kAttrNormal | fs::kAttrDirectory};
    uint32_t wanted = had;
    for (const Box& kind : boxes_) {
      // A partly ticked box matches neither test, so each entry keeps its own bit.
      if (kind.box->checkState() == Qt::Checked) wanted |= kind.bit;
      if (kind.box->checkState() == Qt::Unchecked) wanted &= ~kind.bit;
    }
    if (wanted == had) continue;
    // When the last attribute is cleared, wanted is 0 and the normal attribute is written in its
    // place. A failure is noted and the remaining entries are still tried.
    if (!fs::SetAttributes(e.text, wanted ? wanted : uint32_t{fs::kAttrNormal}))
      failed << QString::fromStdString(platform::text::GbkToUtf8Lossy(e.text));
  }
  return failed;
}

}  // namespace fileactions
