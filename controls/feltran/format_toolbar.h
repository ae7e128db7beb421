// CFormatToolBar: the editor's formatting toolbar (identifier 10, 28
// pixels high). Buttons carry the editor's command numbers, in the order
// 20, size box, colour picker, 22 23 24 | 25 26 27 | 28 29 30 |
// 36 39 38 37 44 | 42 43 | 40 41. The size box lists "10" to "24"; the
// colour picker offers "Automatic", a palette and "More Colours...".
#pragma once

#include <QColor>
#include <QToolBar>

#include <functional>
#include <map>

class QAction;
class QComboBox;
class QToolButton;

namespace feltran {

class CFormatToolBar : public QToolBar {
 public:
  static constexpr int kHeight = 28;
  static constexpr int kId = 10;
  static constexpr int kSizeBoxId = 32;
  static constexpr int kColourPickerId = 21;

  explicit CFormatToolBar(QWidget* parent);

  std::function<void(int command)> onCommand;
  // The editor's font-size and font-colour messages.
  std::function<void(int points)> onFontSize;
  std::function<void(QColor colour)> onFontColour;

  QAction* Button(int command) const;
  bool IsPressed(int command) const;
  void SetPressed(int command, bool pressed);
  QComboBox* sizeBox() const { return sizeBox_; }
  QToolButton* colourPicker() const { return picker_; }
  // Selects the size's entry; no change when the box has none.
  void ShowSize(int points);
  void ShowColour(const QColor& colour);
  QColor colour() const { return colour_; }
  int currentSize() const { return currentSize_; }
  void SetCurrentSize(int points) { currentSize_ = points; }
  // The colour chosen in the picker, as if clicked ("Automatic": invalid).
  void ChooseColour(const QColor& colour);

 private:
  std::map<int, QAction*> buttons_;
  QComboBox* sizeBox_ = nullptr;
  QToolButton* picker_ = nullptr;
  QColor colour_ = Qt::white;
  int currentSize_ = 12;
};

}  // namespace feltran
