// The owner-drawn controls of every web-mail page.
//
// CShowButton: a picture button whose face is chosen by its control id
// (captions are part of the face); 209/246 are the select-all buttons,
// ticked or not. CTwoButton: three faces (normal, hover, pressed) for 201
// and 2021. CMyButton: a flat grey text button that darkens under the
// mouse or when pushed (checked). CMyList: the folder list with a hot row
// that turns grey on the second mouse move inside it, per-row colours and
// grey rules 33 pixels apart. A click reaches the page as clicked().
#pragma once

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace brastel {

class CShowButton : public QPushButton {
 public:
  CShowButton(int id, QWidget* parent);
  int id() const { return id_; }
  bool hover = false;
  bool ticked = false;
  // The face's size in pixels; empty for an id without a face.
  static QSize FaceSize(int id);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int id_;
};

class CTwoButton : public QPushButton {
 public:
  CTwoButton(int id, const QString& text, QWidget* parent);
  bool pressed = false;
  bool hover = false;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int id_;
};

class CMyButton : public QPushButton {
 public:
  CMyButton(const QString& text, QWidget* parent);
  bool hover = false;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
};

// A static text link that reports a click (添加附件, 删除, the download
// links) in its colour.
class CLink : public QLabel {
 public:
  CLink(const QString& text, QColor colour, QWidget* parent, std::function<void()> onClick);

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> onClick_;
};

// Columns: sender (or collector), item, time, id (hidden). Rows have a
// check box in column 0.
class CMyList : public QTreeWidget {
 public:
  explicit CMyList(QWidget* parent);
  void SetRowColour(QColor colour);
  bool IsChecked(int row) const;
  void SetChecked(int row, bool checked);
  QString Id(int row) const;
  int RowCount() const { return topLevelItemCount(); }
  // True when the last press in the list was on that row's check box.
  bool PressedOnCheckBox(QTreeWidgetItem* item) const;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QHash<int, QColor> rowColours_;
  QPoint lastPress_{-1, -1};  // viewport coordinates
};

}  // namespace brastel
