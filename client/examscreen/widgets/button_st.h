// CButtonST: the owner-drawn icon push button kit the dialogs' buttons
// build on.
//
// A flat button that shows an icon (and another while the pointer is over
// it), an optional caption beside it, a border only while the pointer is
// over it, and either the button face or nothing (transparent: the parent's
// picture shows through) behind. Subclasses replace the background and
// border drawing.
#pragma once

#include <QAbstractButton>
#include <QCursor>
#include <QPixmap>

namespace examscreen {

// The picture of an icon resource (":/ICON/<id>"); null when there is none.
QPixmap LoadIconResource(int id);

class CButtonST : public QAbstractButton {
 public:
  explicit CButtonST(QWidget* parent = nullptr);

  // The icon, and the one shown while the pointer is over the button
  // (null: the same).
  void SetIcon(const QPixmap& normal, const QPixmap& hover = QPixmap());
  void SetBtnCursor(const QCursor& cursor) { setCursor(cursor); }
  void DrawTransparent(bool transparent);
  void DrawBorder(bool border) { drawBorder_ = border, update(); }
  bool transparent() const { return transparent_; }
  bool hovered() const { return hovered_; }
  // The icon now shown.
  const QPixmap& CurrentIcon() const;

  QSize sizeHint() const override;

 protected:
  // The face behind the icon and the edge around it.
  virtual void OnDrawBackground(QPainter& painter);
  virtual void OnDrawBorder(QPainter& painter);

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QPixmap normal_, hover_;
  bool transparent_ = false;
  bool drawBorder_ = true;
  bool hovered_ = false;
};

}  // namespace examscreen
