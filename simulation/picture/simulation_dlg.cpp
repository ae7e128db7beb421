/*
 * Runs a picture simulation in a frameless window of screen size, showing one unit at a time as a
 * picture with edit boxes on top. Presses and releases go into a queue that a timer classifies,
 * while moves are tested at once. A region hit or a matching text transition names the next unit,
 * and ActivateUnit shows it. Start must follow construction, since it picks the first unit and
 * starts the timers. Filling the boxes itself changes texts, so activating_ and changedMeanwhile_
 * hold such changes back until the unit is complete. The window refuses to close before
 * RequestClose.
 */
#include "simulation/picture/simulation_dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <cmath>
#include <cstdio>

#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace pontrax {

namespace {

// Transitions that one change sets off in a row; a description whose
// transitions lead back to themselves stops here instead of looping.
constexpr int kMaxChainedTransitions = 64;

// Qt sends ShortcutOverride ahead of the key press, so both are checked. Key_Return is the main
// key and Key_Enter the one on the keypad.
bool IsEnterOrEscape(QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

// The description must not be null, because the constructor dereferences it right away.
CSimulationDlg::CSimulationDlg(std::unique_ptr<CSimulDescription> description)
    : QWidget(nullptr), description_(std::move(description)) {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  const std::string* noTop = description_->GetRoot() ? description_->GetRoot()->GetAttribute("NOTOPMOST") : nullptr;
  if (!(noTop && platform::text::EqualsNoCase(*noTop, "TRUE"))) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  // Closing only hides the window; whoever owns the object deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Without tracking, Qt reports moves only while a button is held, and move regions would not
  // react to a bare pointer.
  setMouseTracking(true);
  setAutoFillBackground(false);
  info_ = new QLabel(QStringLiteral("Static"), this);
  info_->move(0, 0);
  info_->hide();
  // Input may be unfinished while typing, so the pattern also takes an empty text or "192.". It
  // allows up to four groups of at most three digits.
  const auto* ipValidator =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(\\d{1,3}(\\.\\d{0,3}){0,3})?$")), this);
  for (size_t i = 0; i < 10; ++i) {
    edits_[i] = new QLineEdit(this);
    edits_[i]->hide();
    edits_[i]->installEventFilter(this);
    // Only the text boxes are connected, so typing in an IP box sets off no transition.
    connect(edits_[i], &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    ips_[i] = new QLineEdit(this);
    ips_[i]->setValidator(ipValidator);
    ips_[i]->hide();
    ips_[i]->installEventFilter(this);
  }
  // current_ will point into this vector, so it must not grow or shrink afterwards.
  units_ = BuildUnits(*description_);
  unitTimer_ = platform::ui::MakeWindowTimer([this] { OnUnitTimer(); });
  gestureTimer_ = platform::ui::MakeWindowTimer([this] { OnGestureTimer(); });
}

CSimulationDlg::~CSimulationDlg() {
  // The timer callbacks capture this, so they must not fire once the members are going away.
  unitTimer_->Stop();
  gestureTimer_->Stop();
}

void CSimulationDlg::Start() {
  const CSimulNode* processing = description_->FindNode("试题描述.图像处理");
  const std::string* start = processing ? processing->GetAttribute("开始单元") : nullptr;
  currentName_ = start ? *start : std::string();
  QScreen* screen = QGuiApplication::primaryScreen();
  // The size must be set before ActivateUnit, which scales the box positions by the window's width
  // and height.
  setGeometry(screen ? screen->geometry() : QRect(0, 0, 800, 600));
  unitTimer_->Start(500);
  gestureTimer_->Start(300);
  ActivateUnit();
  unitTime_ = 0;
  repaint_ = true;
  show();
  raise();
  activateWindow();
}

void CSimulationDlg::ActivateUnit() {
  CSimulUnit* unit = FindUnit(units_, currentName_);
  if (!unit) return;  // a target that names no unit leaves the current one shown
  current_ = unit;
  for (size_t i = 0; i < 10; ++i) {
    edits_[i]->hide();
    ips_[i]->hide();
  }
  // currentName_ may hold a target that names no unit, whereas this is set only for a unit that is
  // really shown.
  lastShown_ = currentName_;
  info_->setVisible(unit->showInfo);
  const int w = width(), h = height();
  auto place = [&](QLineEdit* box, const CBoxSlot& slot) {
    box->show();
    // The slot text is the initial value or, if the unit remembers its boxes, what LogAction last
    // stored there.
    box->setText(platform::ui::FromGbk(slot.text));
    // The product is formed in 64 bits because a parsed coordinate can be as large as an int. On a
    // window 1920 wide, 3000 gives 3000 * 1920 / 10000 = 576.
    const int left = static_cast<int>(static_cast<int64_t>(slot.left) * w / 10000);
    const int top = static_cast<int>(static_cast<int64_t>(slot.top) * h / 10000);
    const int right = static_cast<int>(static_cast<int64_t>(slot.right) * w / 10000);
    const int bottom = static_cast<int>(static_cast<int64_t>(slot.bottom) * h / 10000);
    box->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
  };
  // setText below can emit textChanged. While the counter is above 0, OnTextChanged only notes the
  // change, so no transition is tested against half-filled boxes.
  ++activating_;
  for (size_t i = 0; i < 10; ++i)
    if (unit->textBoxes[i].active) place(edits_[i], unit->textBoxes[i]);
  for (size_t i = 0; i < 10; ++i)
    if (unit->ipBoxes[i].active) place(ips_[i], unit->ipBoxes[i]);
  --activating_;
  update();
  unitTime_ = 0;
  // When GoTo or Start has called, the counter is back at 0 and the held change is handled here.
  // When OnTextChanged has called, it is still 1 and the loop there takes over, which avoids
  // recursion.
  if (activating_ == 0 && changedMeanwhile_) {
    changedMeanwhile_ = false;
    OnTextChanged();
  }
}

void CSimulationDlg::RequestClose() {
  // The flag must be set before close(), or closeEvent would refuse.
  closing_ = true;
  close();
}

void CSimulationDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The white ground stays visible when the picture has no usable path or doesn't load.
  painter.fillRect(rect(), Qt::white);
  if (current_) {
    const std::optional<std::filesystem::path> native = platform::fs::ToNative(current_->pictureFile);
    QImage picture;
    if (native && picture.load(QString::fromStdString(native->string())))
      painter.drawImage(rect(), picture);
  }
  const QRect ip1 = ips_[0]->geometry().translated(mapToGlobal(QPoint(0, 0)));
  char text[96];
  // The far corner is computed by adding the size, because QRect::right() and bottom() lie one
  // pixel short of it.
  std::snprintf(text, sizeof text, "(%d,%d) -(%d,%d)", ip1.left(), ip1.top(), ip1.left() + ip1.width(),
                ip1.top() + ip1.height());
  // Setting the text makes the label repaint, so it is left alone when nothing has changed.
  if (info_->text() != QString::fromLatin1(text)) info_->setText(QString::fromLatin1(text));
}

void CSimulationDlg::Queue(QMouseEvent* event, int kind) {
  int button = 0;
  if (event->button() == Qt::LeftButton) button = kLeftButton;
  if (event->button() == Qt::RightButton) button = kRightButton;
  // Buttons other than left and right never enter the queue.
  if (!button) return;
  const QPoint p = event->position().toPoint();
  // The time comes from the same clock that OnGestureTimer passes to Classify, and the two must
  // stay the same for the waiting time to be right. Points stay in pixels until the gesture is
  // known.
  gestures_.Push({button, kind, platform::time::TickCount(), p.x(), p.y()});
}

void CSimulationDlg::mousePressEvent(QMouseEvent* event) { Queue(event, kPress); }
void CSimulationDlg::mouseReleaseEvent(QMouseEvent* event) { Queue(event, kRelease); }
// Qt delivers this event in place of the second press, so the queue sees press, release, double
// click, release.
void CSimulationDlg::mouseDoubleClickEvent(QMouseEvent* event) { Queue(event, kDoubleClickMessage); }

void CSimulationDlg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (info_->isVisible()) {
    const int ux = width() > 0 ? static_cast<int>(std::lround(p.x() * 10000.0 / width())) : 0;
    const int uy = height() > 0 ? static_cast<int>(std::lround(p.y() * 10000.0 / height())) : 0;
    char text[96];
    std::snprintf(text, sizeof text, "(%d,%d)==>(%d,%d)/10000", p.x(), p.y(), ux, uy);
    info_->setText(QString::fromLatin1(text));
  }
  HandleGesture(Gesture::kMove, ToUnitsX(p.x()), ToUnitsY(p.y()), 0, 0);
}

void CSimulationDlg::keyPressEvent(QKeyEvent* event) {
  if (IsEnterOrEscape(event)) return;
  QWidget::keyPressEvent(event);
}

bool CSimulationDlg::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterOrEscape(event)) {
    // Accepting and returning true keeps Enter and Escape from the boxes, which get keys before
    // the window does.
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CSimulationDlg::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    // A close request from the system or the keyboard ends here unless RequestClose has set the
    // flag.
    event->ignore();
    return;
  }
  unitTimer_->Stop();
  gestureTimer_->Stop();
  event->accept();
}

void CSimulationDlg::OnUnitTimer() {
  // The first tick after a unit appears brings this to 10, which is what HandleGesture waits for.
  // The cap keeps it from growing without end.
  unitTime_ = std::min(unitTime_ + 10, 10000);
  if (repaint_) {
    repaint_ = false;
    update();
  }
}

void CSimulationDlg::OnGestureTimer() {
  const std::optional<ClassifiedGesture> g = gestures_.Classify(platform::time::TickCount());
  if (!g) return;
  // Classify has already taken these events out of the queue, so the gesture is dropped for good.
  if (g->button == kRightButton && g->type != ClassifiedGesture::kClick) return;  // right double click or drag
  Gesture gesture = Gesture::kClick;
  if (g->type == ClassifiedGesture::kDrag) gesture = Gesture::kDrag;
  if (g->type == ClassifiedGesture::kDoubleClick) gesture = Gesture::kDoubleClick;
  if (g->type == ClassifiedGesture::kClick && g->button == kRightButton) gesture = Gesture::kRightClick;
  HandleGesture(gesture, ToUnitsX(g->x), ToUnitsY(g->y), ToUnitsX(g->x2), ToUnitsY(g->y2));
}

void CSimulationDlg::HandleGesture(Gesture gesture, int x, int y, int x2, int y2) {
  // ActivateUnit resets unitTime_ to 0, so gestures are ignored until the next unit tick. That
  // keeps a late one from acting on a unit that has only just appeared.
  if (!current_ || unitTime_ <= 9) return;
  const std::optional<std::string> target = HitTest(*current_, gesture, x, y, x2, y2, Live(), *description_);
  if (target) GoTo(*target);
}

void CSimulationDlg::OnTextChanged() {
  if (activating_ > 0) {
    changedMeanwhile_ = true;
    return;
  }
  for (int chain = 0; chain < kMaxChainedTransitions && current_; ++chain) {
    const std::optional<std::string> target = MatchTransition(*current_, Live(), *description_);
    if (!target) return;
    currentName_ = *target;
    // Raising the counter around the call makes ActivateUnit leave the change flag for this loop.
    // If the new unit's texts differ from the old ones, the flag is set and the next round tests
    // that unit's transitions.
    ++activating_;
    ActivateUnit();
    --activating_;
    if (!changedMeanwhile_) return;
    changedMeanwhile_ = false;
  }
}

void CSimulationDlg::GoTo(const std::string& target) {
  currentName_ = target;
  ActivateUnit();
}

LiveBoxes CSimulationDlg::Live() const {
  LiveBoxes live;
  for (size_t i = 0; i < 10; ++i) {
    // Hidden boxes are read too and may still hold text from an earlier unit. The active flags of
    // the unit decide which of them are logged or remembered.
    live.text[i] = platform::ui::ToGbk(edits_[i]->text());
    live.ip[i] = platform::ui::ToGbk(ips_[i]->text());
  }
  return live;
}

// Division drops the fraction: pixel 1001 of 1920 gives 5213. A width of 0 gives 0 instead of
// dividing by it.
int CSimulationDlg::ToUnitsX(int px) const { return width() > 0 ? static_cast<int>(int64_t{px} * 10000 / width()) : 0; }
int CSimulationDlg::ToUnitsY(int py) const {
  return height() > 0 ? static_cast<int>(int64_t{py} * 10000 / height()) : 0;
}

}  // namespace pontrax
