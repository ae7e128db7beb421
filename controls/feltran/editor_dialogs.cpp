/*
 * Answers the editor's questions with Qt's modal dialogs unless another EditorDialogs has been
 * installed. CurrentEditorDialogs picks the installed one or the Qt fallback, and each Ask method
 * blocks until its dialog closes. A cancel comes back as nullopt. File names and filters are GBK
 * for the caller and QString inside.
 */
#include "controls/feltran/editor_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include "platform/qt/qt_text.h"

namespace feltran {
namespace {

// Not owned; null means the Qt dialogs.
EditorDialogs* current = nullptr;

QWidget* Owner() { return QApplication::activeWindow(); }

}  // namespace

// Walks the parts in pairs and stops at the empty part that the closing || leaves. A text is cut
// at its first parenthesis so that the patterns do not show twice: "Text (*.txt)|*.txt;*.log||"
// gives "Text (*.txt *.log)".
QString QtFilter(std::string_view filter) {
  const QStringList parts = platform::ui::FromGbk(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << (parts[i].contains('(') ? parts[i].left(parts[i].indexOf('(')).trimmed() : parts[i]) + " (" +
                   patterns + ")";
  }
  return filters.join(";;");
}

std::optional<std::string> QtEditorDialogs::AskFileName(bool save, std::string_view filter,
                                                        std::string_view defaultExt) {
  QFileDialog dialog(Owner(), QString(), QString(), QtFilter(filter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile lets a new name be typed for saving; opening insists on a file that exists.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(platform::ui::FromGbk(defaultExt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return platform::ui::ToGbk(dialog.selectedFiles().first());
}

std::optional<std::string> QtEditorDialogs::AskPictureFile(std::string_view filter) {
  QFileDialog dialog(Owner(), QString(), QString(), QtFilter(filter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Stops the dialog itself from renaming, deleting or creating files; it does not govern how the
  // picture is opened later.
  dialog.setOption(QFileDialog::ReadOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return platform::ui::ToGbk(dialog.selectedFiles().first());
}

std::optional<FontChoice> QtEditorDialogs::AskFont(const FontChoice& initial) {
  QFont font(initial.face);
  font.setPointSizeF(initial.pointSizeTenths / 10.0);
  // Only two weights are kept, in both directions: 600 shows as normal, and a chosen demi-bold
  // comes back as 400.
  font.setWeight(initial.weight >= 700 ? QFont::Bold : QFont::Normal);
  font.setItalic(initial.italic);
  font.setUnderline(initial.underline);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, Owner());
  if (!ok) return std::nullopt;
  FontChoice choice;
  choice.face = chosen.family();
  // Rounds to the nearest tenth: 10.5 points give 105.
  choice.pointSizeTenths = int(chosen.pointSizeF() * 10 + 0.5);
  choice.weight = chosen.weight() >= QFont::Bold ? 700 : 400;
  choice.italic = chosen.italic();
  choice.underline = chosen.underline();
  return choice;
}

std::optional<QColor> QtEditorDialogs::AskColour(const QColor& initial) {
  const QColor colour = QColorDialog::getColor(initial, Owner());
  if (!colour.isValid()) return std::nullopt;
  return colour;
}

std::optional<std::pair<int, int>> QtEditorDialogs::AskTableSize(int columns, int rows) {
  QDialog dialog(Owner());
  dialog.setWindowTitle(QStringLiteral("插入表格"));
  auto* form = new QFormLayout(&dialog);
  auto* columnBox = new QSpinBox(&dialog);
  auto* rowBox = new QSpinBox(&dialog);
  // The range is set before the values, since a new spin box stops at 99 and would cut a starting
  // value of 150.
  for (QSpinBox* box : {columnBox, rowBox}) box->setRange(1, 200);
  columnBox->setValue(columns);
  rowBox->setValue(rows);
  form->addRow(QStringLiteral("列  数:"), columnBox);
  form->addRow(QStringLiteral("行  数:"), rowBox);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return std::make_pair(columnBox->value(), rowBox->value());
}

// Takes no ownership, so the object must live for as long as it is installed. Nested installs are
// undone in reverse order, each passing back the pointer it got, which is null if the Qt dialogs
// were in force.
EditorDialogs* SetEditorDialogs(EditorDialogs* dialogs) {
  EditorDialogs* previous = current;
  current = dialogs;
  return previous;
}

EditorDialogs& CurrentEditorDialogs() {
  static QtEditorDialogs qt;
  return current ? *current : qt;
}

}  // namespace feltran
