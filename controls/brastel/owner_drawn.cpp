/*
 * Paints the buttons and the letter list of the web-mail pages in code. A CShowButton looks up its
 * id in one table of faces, which gives size, caption and look, while CTwoButton and CMyButton
 * draw fixed styles; in all three, mouse events set a flag and request a repaint that reads it.
 * CMyList tints the row under the mouse and draws its own dividing lines. The hovered row and the
 * select-all state sit in Module(), so all lists and buttons work on the same values.
 */
#include "controls/brastel/owner_drawn.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <map>

#include "controls/brastel/mail_page.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_text.h"

namespace brastel {

namespace {

// A face: its size, caption and look (the pictures of the site).
struct Face {
  int width, height;
  const char* caption;
  // kCheck draws a tick box instead of a caption; kArrow and kBack keep room for their sign beside
  // the caption.
  enum Look { kPlain, kGreen, kYellow, kArrow, kBack, kCheck } look;
};

// The table is built on the first call and is constant afterwards. Ids put in together share one
// face, as the upper and lower twins of a button do. An id missing here gets no size from FaceSize
// and paints nothing.
const std::map<int, Face>& Faces() {
  static const std::map<int, Face> faces = [] {
    std::map<int, Face> f;
    auto put = [&](std::initializer_list<int> ids, Face face) {
      for (int id : ids) f[id] = face;
    };
    put({2121, 2331}, {56, 30, "发送", Face::kGreen});
    put({2131, 2341}, {62, 30, "存草稿", Face::kPlain});
    put({2141, 235}, {54, 30, "取消", Face::kPlain});
    put({2372, 2243}, {54, 30, "预览", Face::kPlain});
    put({209, 246}, {46, 30, "", Face::kCheck});
    put({240, 244}, {54, 30, "删除", Face::kPlain});
    put({2411, 2451}, {68, 30, "移动到", Face::kArrow});
    put({247, 250, 254}, {54, 30, "举报", Face::kPlain});
    put({253, 252, 251}, {68, 30, "标记为", Face::kArrow});
    put({255, 256}, {56, 30, "查看", Face::kArrow});
    put({259, 260}, {54, 30, "刷新", Face::kPlain});
    put({2452, 2481}, {68, 30, "返回", Face::kBack});
    put({2461, 2491}, {54, 30, "回复", Face::kYellow});
    put({284, 2501}, {69, 30, "转发", Face::kArrow});
    put({2462, 249}, {74, 30, "彻底删除", Face::kPlain});
    put({262}, {54, 30, "保存", Face::kPlain});
    put({264}, {74, 30, "清除操作", Face::kPlain});
    put({265}, {74, 30, "恢复邮箱", Face::kPlain});
    put({285}, {54, 30, "取消", Face::kPlain});
    put({268}, {74, 20, "检测ID是否存在", Face::kPlain});
    put({267}, {74, 20, "强制生成ID", Face::kPlain});
    return f;
  }();
  return faces;
}

QFont SongFont(int height, int weight = 400) { return platform::ui::LogicalFont(height, 0, weight, QStringLiteral("宋体")); }

// Fills a triangle pointing down, 6 wide and 3 high, with (x, y) as its upper left corner.
void DrawArrow(QPainter& p, int x, int y) {
  QPainterPath path;
  path.moveTo(x, y);
  path.lineTo(x + 6, y);
  path.lineTo(x + 3, y + 3);
  path.closeSubpath();
  p.fillPath(path, QColor(80, 80, 80));
}

// Draws one face; `background` shows through the white parts (the
// picture is ANDed onto it, so hover tints the face).
void DrawFace(QPainter& p, const Face& face, QColor background, bool ticked) {
  // Drawn from the origin in the face's own size, whatever size the widget has.
  const QRect r(0, 0, face.width, face.height);
  p.fillRect(r, background);
  // On white a colour stays as it is; on the hover tint (255, 255, 240) the grey (238, 238, 238)
  // becomes (238, 238, 224), since 238 * 240 / 255 is 224.
  auto multiply = [&](QColor c) {
    return QColor(c.red() * background.red() / 255, c.green() * background.green() / 255,
                  c.blue() * background.blue() / 255);
  };
  const QRect body = r.adjusted(2, 4, -2, -4);
  QColor fill = multiply(QColor(238, 238, 238));
  QColor text = Qt::black;
  if (face.look == Face::kGreen) fill = multiply(QColor(76, 160, 60)), text = Qt::white;
  if (face.look == Face::kYellow) fill = multiply(QColor(255, 250, 215));
  p.setPen(QColor(180, 180, 180));
  p.setBrush(fill);
  p.drawRoundedRect(body, 2, 2);
  p.setFont(SongFont(12));
  p.setPen(text);
  QRect textRect = body;
  if (face.look == Face::kArrow) {
    // Keeps text and arrow apart: a face 68 wide has its body from 2 to 65, so the text ends at
    // 55, where the arrow starts and runs to 61.
    textRect.setRight(body.right() - 10);
    DrawArrow(p, body.right() - 10, body.center().y() - 1);
  }
  if (face.look == Face::kBack) {
    textRect.setLeft(body.left() + 12);
    p.drawText(body.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("«"));
  }
  if (face.look == Face::kCheck) {
    const QRect box(body.left() + 6, body.center().y() - 6, 12, 12);
    p.setBrush(Qt::white);
    p.setPen(QColor(120, 120, 120));
    p.drawRect(box);
    if (ticked) {
      p.setPen(QPen(QColor(30, 30, 30), 2));
      p.drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 2);
      p.drawLine(box.center().x() - 1, box.bottom() - 2, box.right() - 2, box.top() + 2);
    }
    DrawArrow(p, body.right() - 12, body.center().y() - 1);
    return;
  }
  // A caption longer than its face is drawn smaller, whole.
  const QString caption = platform::ui::FromGbk(face.caption);
  // The test measures the font now set, at first height 12, so a caption that fits is not shrunk
  // at all. Otherwise 11 down to 8 are tried in turn, and 8 is kept even if the caption is still
  // too wide.
  for (int height = 11; height >= 8 && p.fontMetrics().horizontalAdvance(caption) > textRect.width() - 2; --height)
    p.setFont(SongFont(height));
  p.drawText(textRect, Qt::AlignCenter, caption);
}

}  // namespace

// --- CShowButton --------------------------------------------------------------

CShowButton::CShowButton(int id, QWidget* parent) : QPushButton(parent), id_(id) {
  setObjectName(QString::number(id));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  const QSize size = FaceSize(id);
  // An id without a face has an empty size, and the button then keeps its default one.
  if (!size.isEmpty()) resize(size);
  auto it = Faces().find(id);
  if (it != Faces().end()) setText(platform::ui::FromGbk(it->second.caption));
}

QSize CShowButton::FaceSize(int id) {
  auto it = Faces().find(id);
  return it == Faces().end() ? QSize() : QSize(it->second.width, it->second.height);
}

void CShowButton::paintEvent(QPaintEvent*) {
  auto it = Faces().find(id_);
  if (it == Faces().end()) return;
  QPainter p(this);
  // The tint covers the whole widget first, as DrawFace fills no more than the face, which may be
  // smaller.
  p.fillRect(rect(), hover ? QColor(255, 255, 240) : Qt::white);
  DrawFace(p, it->second, hover ? QColor(255, 255, 240) : Qt::white, ticked);
}

void CShowButton::enterEvent(QEnterEvent*) { hover = true, update(); }
void CShowButton::leaveEvent(QEvent*) { hover = false, update(); }

// Buttons 209 and 246 change their tick at the press, before the click is emitted on release. The
// tick follows the shared selectAllState, which is only read here: 0 sets it, 1 clears it, and
// other values leave it alone.
void CShowButton::mousePressEvent(QMouseEvent* event) {
  if (id_ == 209 || id_ == 246) {
    if (Module().selectAllState == 0) ticked = true, update();
    else if (Module().selectAllState == 1) ticked = false, update();
  }
  QPushButton::mousePressEvent(event);
}

// --- CTwoButton ---------------------------------------------------------------

CTwoButton::CTwoButton(int id, const QString& text, QWidget* parent) : QPushButton(text, parent), id_(id) {
  setObjectName(QString::number(id));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void CTwoButton::paintEvent(QPaintEvent*) {
  // Other ids have no picture and leave the widget unpainted.
  if (id_ != 201 && id_ != 2021) return;
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QColor face(214, 232, 250);
  if (hover) face = QColor(190, 220, 250);
  // Comes after the hover test so that it wins: the mouse is normally over a button being pressed.
  if (pressed) face = QColor(160, 196, 236);
  const QRect r = rect().adjusted(3, 3, -3, -3);
  p.setPen(QColor(130, 170, 210));
  p.setBrush(face);
  p.drawRoundedRect(r, 3, 3);
  // The mark: a download arrow for "收信", a pen for "写信".
  p.setPen(QPen(QColor(40, 90, 150), 2));
  const int mx = r.left() + 14, my = r.center().y();
  if (id_ == 201) {
    p.drawLine(mx, my - 6, mx, my + 5);
    p.drawLine(mx - 4, my + 1, mx, my + 5);
    p.drawLine(mx + 4, my + 1, mx, my + 5);
  } else {
    p.drawLine(mx - 4, my + 5, mx + 4, my - 5);
  }
  p.setPen(QColor(20, 50, 90));
  p.setFont(SongFont(14, 700));
  // The 22 pixels on the left keep the text clear of the mark, which reaches to about 18.
  p.drawText(r.adjusted(22, 0, 0, 0), Qt::AlignCenter, text());
}

void CTwoButton::enterEvent(QEnterEvent*) { hover = true, update(); }
void CTwoButton::leaveEvent(QEvent*) { hover = false, update(); }
void CTwoButton::mousePressEvent(QMouseEvent* event) {
  pressed = true, update();
  QPushButton::mousePressEvent(event);
}
void CTwoButton::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the base class runs, because that emits clicked, and a handler that opens a
  // dialog would otherwise leave the button looking pressed.
  pressed = false, update();
  QPushButton::mouseReleaseEvent(event);
}

// --- CMyButton ----------------------------------------------------------------

CMyButton::CMyButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void CMyButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A checked button keeps the darker grey of a hovered one, so the choice stays visible when the
  // mouse leaves.
  p.fillRect(rect(), hover || isChecked() ? QColor(230, 230, 230) : QColor(245, 245, 245));
  p.setFont(SongFont(12));
  p.setPen(Qt::black);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void CMyButton::enterEvent(QEnterEvent*) { hover = true, update(); }
void CMyButton::leaveEvent(QEvent*) { hover = false, update(); }

// --- CLink --------------------------------------------------------------------

CLink::CLink(const QString& text, QColor colour, QWidget* parent, std::function<void()> onClick)
    : QLabel(text, parent), onClick_(std::move(onClick)) {
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QString("color: %1;").arg(colour.name()));
}

// Acts on release. onClick_ must hold a function, since calling an empty std::function throws.
void CLink::mouseReleaseEvent(QMouseEvent*) { onClick_(); }

// --- CMyList ------------------------------------------------------------------

CMyList::CMyList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(4);
  setHeaderLabels({"sender", "item", "time", "id"});
  header()->hide();
  setRootIsDecorated(false);
  // Without tracking, move events come only while a button is held, and the tint in mouseMoveEvent
  // would not follow the mouse.
  setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  setColumnWidth(0, 187);
  setColumnWidth(1, 187);
  setColumnWidth(2, 160);
  // The hidden column carries the letter's id, which Id() reads; the visible ones take 187 + 187 +
  // 160 = 534 pixels.
  setColumnHidden(3, true);
  setIconSize(QSize(19, 32));
  // paintEvent draws its lines at a fixed step of 33 pixels, so a font or icon size that alters
  // the row height needs those numbers altered too.
  setUniformRowHeights(true);
  setFont(SongFont(12));
}

// Colours the row in Module().hotRow, not one passed in, so the order in which a caller changes
// hotRow matters. An entry for -1 has no effect, because drawRow looks up real rows.
void CMyList::SetRowColour(QColor colour) {
  rowColours_[Module().hotRow] = colour;
  viewport()->update();
}

// row must lie between 0 and RowCount() - 1, as topLevelItem gives null for others; the same holds
// for SetChecked and Id.
bool CMyList::IsChecked(int row) const { return topLevelItem(row)->checkState(0) == Qt::Checked; }
void CMyList::SetChecked(int row, bool checked) {
  topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}
QString CMyList::Id(int row) const { return topLevelItem(row)->text(3); }

// Entering a row and tinting it take two events. Going from row 2 to row 3, the first move turns
// row 2 white and stores 3; the next move inside row 3 finds hit equal to hotRow and makes it
// grey. Off the rows hit is -1, so the row just left turns white as well.
void CMyList::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const int hit = index.isValid() ? index.row() : -1;
  if (hit != Module().hotRow) {
    SetRowColour(Qt::white);
    Module().hotRow = hit;
  } else {
    SetRowColour(QColor(245, 245, 245));
  }
  QTreeWidget::mouseMoveEvent(event);
}

void CMyList::mousePressEvent(QMouseEvent* event) {
  // Stored before the base class emits its press signals, so that a slot can already ask
  // PressedOnCheckBox.
  lastPress_ = event->position().toPoint();
  QTreeWidget::mousePressEvent(event);
}

// Asks the style where it would put the tick box of column 0 and tests the last press against that
// place. visualRect and lastPress_ are both in viewport coordinates, so they compare directly.
bool CMyList::PressedOnCheckBox(QTreeWidgetItem* item) const {
  const QModelIndex index = indexFromItem(item, 0);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  // The style reserves a place for the box only when this flag is set; without it the rectangle
  // would be empty and no press would hit.
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
  return box.contains(lastPress_);
}

void CMyList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto it = rowColours_.find(index.row());
  // Filled before the base class draws, or the colour would cover the text. Colours belong to row
  // numbers, not to letters.
  if (it != rowColours_.end()) painter->fillRect(option.rect, *it);
  QTreeWidget::drawRow(painter, option, index);
}

void CMyList::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  const int n = RowCount();
  if (n == 0) return;
  QPainter p(viewport());
  p.setPen(QColor(214, 214, 214));
  p.drawLine(0, 34, 1000, 34);
  // Four rows give lines at 34, 67 and 100: the one above and n - 2 from this loop, so none lies
  // under the last row. With one or two rows the loop does nothing.
  for (int i = 0; i < n - 2; ++i) p.drawLine(0, 67 + 33 * i, 1000, 67 + 33 * i);
}

}  // namespace brastel
