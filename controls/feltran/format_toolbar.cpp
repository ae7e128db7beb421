/*
 * Builds the editor's formatting toolbar and carries news both ways between it and its owner. A
 * click or choice by the user goes out through onCommand, onFontSize or onFontColour, which are
 * tested when called and so may be set after construction or left empty. In the other direction
 * SetPressed, ShowSize and ShowColour bring the display up to date without calling back, so the
 * owner can mirror the caret's format without starting a new command. Command numbers tie
 * pictures, actions and the button map together.
 */
#include "controls/feltran/format_toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "controls/feltran/editor_dialogs.h"

namespace feltran {
namespace {

// The button pictures (16 × 15), drawn rather than loaded.
QIcon ButtonIcon(int command) {
  QPixmap pixmap(16, 15);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  QFont font("DejaVu Sans");
  font.setPixelSize(11);
  // The font object is shared between calls, so all three styles are set each time and none
  // carries over.
  const auto text = [&](const QString& t, bool bold = false, bool italic = false, bool underline = false) {
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, t);
  };
  const auto lines = [&](int align) {  // 0 left, 1 centre, 2 right
    for (int i = 0; i < 5; ++i) {
      // Long and short lines alternate, 12 and 8 pixels. Right-aligned, a short line runs from x =
      // 14 - 8 = 6 to 13 and a long one from 2 to 13; the -1 is there because drawLine includes
      // its end point.
      const int len = (i % 2) ? 8 : 12;
      const int x = align == 0 ? 2 : align == 1 ? (16 - len) / 2 : 14 - len;
      p.drawLine(x, 2 + i * 3, x + len - 1, 2 + i * 3);
    }
  };
  switch (command) {
    case 20: text("F"); break;
    case 22: text("B", true); break;
    case 23: text("I", false, true); break;
    case 24: text("U", false, false, true); break;
    case 25: lines(0); break;
    case 26: lines(1); break;
    case 27: lines(2); break;
    case 28: text(QStringLiteral("→")); break;
    case 29: text(QStringLiteral("←")); break;
    case 30:
      for (int i = 0; i < 3; ++i) {
        p.fillRect(2, 2 + i * 5, 2, 2, Qt::black);
        p.drawLine(6, 3 + i * 5, 13, 3 + i * 5);
      }
      break;
    case 36:
      p.drawRect(1, 2, 13, 10);
      p.drawLine(2, 11, 6, 6);
      p.drawLine(6, 6, 9, 9);
      p.drawLine(9, 9, 13, 5);
      break;
    case 39:
      p.drawRect(1, 2, 13, 10);
      p.drawLine(1, 6, 14, 6);
      p.drawLine(5, 2, 5, 12);
      p.drawLine(10, 2, 10, 12);
      break;
    case 38: text(QStringLiteral("∑")); break;
    case 37: text(QStringLiteral("◆")); break;
    case 44: text(QStringLiteral("✎")); break;
    case 42: text(QStringLiteral("x²")); break;
    case 43: text(QStringLiteral("x₂")); break;
    case 40: text(QStringLiteral("↶")); break;
    case 41: text(QStringLiteral("↷")); break;
    // A number without a picture gets a fully transparent icon.
    default: break;
  }
  return QIcon(pixmap);
}

// Buttons that show a state and stay down; the others act once and come up again. No action group
// links 25, 26 and 27, so clicking one does not release the others here: that takes SetPressed.
constexpr int kCheckable[] = {22, 23, 24, 25, 26, 27, 30, 42, 43};

}  // namespace

CFormatToolBar::CFormatToolBar(QWidget* parent) : QToolBar(parent) {
  setFixedHeight(kHeight);
  setIconSize(QSize(16, 15));
  setMovable(false);
  setFloatable(false);
  const QFont boxFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Buttons appear in the order of these calls, so rearranging them rearranges the toolbar.
  const auto add = [&](int command) {
    QAction* action = addAction(ButtonIcon(command), QString());
    action->setData(command);
    for (int c : kCheckable)
      if (c == command) action->setCheckable(true);
    // The number is captured by value because the handler outlives this lambda's argument. Qt
    // flips a checkable action before it emits triggered, so IsPressed already gives the new state
    // inside onCommand.
    connect(action, &QAction::triggered, this, [this, command] {
      if (onCommand) onCommand(command);
    });
    buttons_[command] = action;
  };
  add(20);
  addSeparator();
  sizeBox_ = new QComboBox(this);
  sizeBox_->setObjectName("size");
  sizeBox_->setFixedWidth(48);
  sizeBox_->setFont(boxFont);
  for (const char* size : {"10", "11", "12", "14", "16", "18", "20", "22", "24"}) sizeBox_->addItem(size);
  // Starts with no entry shown, although currentSize_ is already 12.
  sizeBox_->setCurrentIndex(-1);
  addWidget(sizeBox_);
  // activated is emitted for a choice by the user and not for setCurrentIndex, which keeps
  // ShowSize from calling onFontSize.
  connect(sizeBox_, &QComboBox::activated, this, [this](int) {
    currentSize_ = sizeBox_->currentText().toInt();
    if (onFontSize) onFontSize(currentSize_);
  });
  addSeparator();
  picker_ = new QToolButton(this);
  picker_->setObjectName("colour");
  picker_->setText("Color");
  picker_->setFixedWidth(64);
  picker_->setFont(boxFont);
  picker_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(picker_);
  // "Automatic" is passed on as an invalid colour.
  menu->addAction("Automatic", this, [this] { ChooseColour(QColor()); });
  static constexpr QRgb kPalette[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                      0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // QColor ignores the alpha byte of a QRgb and makes the colour opaque, so six hex digits are
  // enough.
  for (QRgb rgb : kPalette) {
    QPixmap swatch(12, 12);
    swatch.fill(QColor(rgb));
    menu->addAction(QIcon(swatch), QColor(rgb).name(), this, [this, rgb] { ChooseColour(QColor(rgb)); });
  }
  menu->addAction("More Colours...", this, [this] {
    // Without an answer from the dialog, colour and callback are left alone.
    if (auto colour = CurrentEditorDialogs().AskColour(colour_)) ChooseColour(*colour);
  });
  picker_->setMenu(menu);
  addWidget(picker_);
  addSeparator();
  for (int c : {22, 23, 24}) add(c);
  addSeparator();
  for (int c : {25, 26, 27}) add(c);
  addSeparator();
  for (int c : {28, 29, 30}) add(c);
  addSeparator();
  for (int c : {36, 39, 38, 37, 44}) add(c);
  addSeparator();
  for (int c : {42, 43}) add(c);
  addSeparator();
  for (int c : {40, 41}) add(c);
}

QAction* CFormatToolBar::Button(int command) const {
  const auto it = buttons_.find(command);
  // Null for a number that has no button; IsPressed and SetPressed build on this and accept
  // unknown numbers.
  return it == buttons_.end() ? nullptr : it->second;
}

bool CFormatToolBar::IsPressed(int command) const {
  const QAction* a = Button(command);
  return a && a->isChecked();
}

void CFormatToolBar::SetPressed(int command, bool pressed) {
  // setChecked does not emit triggered, so no command is sent.
  if (QAction* a = Button(command)) a->setChecked(pressed);
}

void CFormatToolBar::ShowSize(int points) {
  // A size outside the list, such as 13, is not found, and the box goes on showing the former
  // entry. currentSize_ is not touched in either case.
  const int index = sizeBox_->findText(QString::number(points));
  if (index >= 0) sizeBox_->setCurrentIndex(index);
}

void CFormatToolBar::ShowColour(const QColor& colour) {
  colour_ = colour;
  QPixmap swatch(12, 12);
  swatch.fill(colour.isValid() ? colour : QColor(Qt::black));
  picker_->setIcon(QIcon(swatch));
}

void CFormatToolBar::ChooseColour(const QColor& colour) {
  // The display and the callback differ for "Automatic": the picker shows and stores black, while
  // the owner gets the invalid colour and can tell it from a chosen black.
  ShowColour(colour.isValid() ? colour : QColor(Qt::black));
  if (onFontColour) onFontColour(colour);
}

}  // namespace feltran
