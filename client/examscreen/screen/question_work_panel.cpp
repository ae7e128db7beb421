#include "client/examscreen/screen/question_work_panel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "client/examscreen/screen/exam_clock.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/gap_fill.h"
#include "client/examscreen/screen/input_methods.h"
#include "client/examscreen/widgets/colorref.h"
#include "client/examscreen/widgets/hl_pic_show.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/qt_text.h"
#include "platform/time/clock.h"
#include "platform/windows/x11_stacking.h"

namespace velmora::examscreen {

namespace {

// The panel's text line: a text longer than the line (a deep work folder)
// is shown shortened in the middle, keeping its start and its last folders,
// the ones that tell questions apart; the whole text is its tip.
class CElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    setToolTip(shown == text() ? QString() : text());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shown);
  }
};

}  // namespace
namespace {

using ::examscreen::RGB;

constexpr int kBarPicture = 319;
constexpr int kCornerPicture = 320;
// Times the application's window is put back in its place when it moves or
// sizes itself after the placement.
constexpr int kAppPlacements = 3;

// A skinned button from its icons as listed (pointer over, normal, pressed).
void Skin(CHLBtnST* button, int over, int normal, int pressed) {
  button->SetSkin(normal, over, 0, pressed, 0, "", true);
}

}  // namespace

CQuestionWorkPanel::CQuestionWorkPanel(QWidget* examScreen)
    : QDialog(examScreen, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QString());
  combo_ = new QComboBox(this);
  combo_->setObjectName("1087");
  combo_->setGeometry(10, 5, 200, 24);
  combo_->installEventFilter(this);
  // The entry a person chooses is made current at once, as taking the focus
  // does, once the list has closed and the box has the focus again: the
  // input method switches only for a window part that takes it, and shares
  // the choice with the question's application.
  combo_->setAttribute(Qt::WA_InputMethodEnabled, true);
  connect(combo_, &QComboBox::activated, this, [this] { OnInputMethodFocus(); }, Qt::QueuedConnection);
  toThis_ = new CHLBtnST(this);
  toMain_ = new CHLBtnST(this);
  zoom_ = new CHLBtnST(this);
  clock_ = new CSegmentDisplay(this);
  label_ = new CElidedLabel(this);
  label_->setText(platform::ui::FromGbk(kInputMethodHint));
  QPalette black = label_->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  label_->setPalette(black);
  label_->setGeometry(10, 34, 294, 18);
  editor_.Create(QRect(10, 56, 296, 186), this, IDC_PANEL_EDITOR);
  // The stays-on-top hint is a window manager's to keep; on a bare X
  // server the application's next window or raise would cover the panel.
  keeper_ = new platform::ui::WindowKeeper(this);
  Arrange(CornerLayout(QSize(400, 280), combo_->size()), false);
  connect(toMain_, &QAbstractButton::clicked, this, [this] { OnToMain(); });
  connect(zoom_, &QAbstractButton::clicked, this, [this] { OnZoom(); });
  connect(toThis_, &QAbstractButton::clicked, this, [this] { OnToThis(); });
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
  desktopRect = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  };
  OnInitDialog();
}

CQuestionWorkPanel::~CQuestionWorkPanel() = default;

CHLBtnST* CQuestionWorkPanel::button(int id) const {
  switch (id) {
    case IDC_PANEL_TO_THIS: return toThis_;
    case IDC_PANEL_TO_MAIN: return toMain_;
    case IDC_PANEL_ZOOM: return zoom_;
    default: return nullptr;
  }
}

QWidget* CQuestionWorkPanel::EditorWindow() const { return editor_.GetControl(); }

QSize CQuestionWorkPanel::Desktop() const {
  const QRect r = desktopRect ? desktopRect() : QRect(0, 0, 1024, 768);
  return QSize(r.x() + r.width(), r.y() + r.height());
}

void CQuestionWorkPanel::OnInitDialog() {
  Skin(toThis_, 278, 277, 276);
  Skin(toMain_, 272, 271, 270);
  Skin(zoom_, 269, 274, 273);
  appWindow_ = 0;
  remaining_ = 0;
  barLayout_ = false;
  editor_.ShowRuler(false);
  editor_.ShowToolbar(false);
  editor_.SetReadOnly(true);
  editor_.SetBkGnd(static_cast<int32_t>(RGB(255, 255, 255)));
  FillInputMethods();
  LayoutControls(true);
  LayoutControls(false);
}

bool CQuestionWorkPanel::SetQuestionText(const std::string& rtf) {
  if (!FillGapText(rtf)) {
    std::string text = rtf;
    editor_.SetRtf(text);
    editor_.SetSel(0, 0);
  }
  return true;
}

bool CQuestionWorkPanel::FillGapText(const std::string& rtf) {
  return gapMode_ && velmora::examscreen::FillGapText(editor_, rtf);
}

bool CQuestionWorkPanel::SetWorkFolderText(const std::string& text) {
  label_->setText(platform::ui::FromGbk(text));
  return true;
}

bool CQuestionWorkPanel::SetAppWindow(platform::windows::WindowId window) {
  appWindow_ = window;
  return true;
}

bool CQuestionWorkPanel::StartClock(int seconds) {
  timer_->Stop();
  clock_->SetColours(RGB(235, 235, 160), RGB(0, 100, 255));
  clock_->SetBackColour(RGB(247, 255, 198));
  clock_->SetText("00:00");
  clock_->ModifyDisplayStyle(0, 1);
  remaining_ = seconds;
  timer_->Start(1000);
  LayoutControls(true);
  LayoutControls(false);
  return true;
}

void CQuestionWorkPanel::OnTimer() {
  if (remaining_ > 0) clock_->SetText(FormatCountdown(remaining_));
  --remaining_;
  if (remaining_ <= 0) timer_->Stop();
}

bool CQuestionWorkPanel::ShowPanel() {
  barLayout_ = true;
  OnZoom();
  return true;
}

void CQuestionWorkPanel::OnZoom() {
  if (barLayout_) {
    ArrangeAsCorner();
    Skin(zoom_, 269, 274, 273);
    barLayout_ = false;
    if (QWidget* editor = EditorWindow()) {
      editor->hide();
      platform::time::Sleep(100);
      editor->show();
    }
  } else {
    ArrangeAsBar();
    Skin(zoom_, 275, 280, 279);
    barLayout_ = true;
  }
  repaint();
}

void CQuestionWorkPanel::OnToThis() {
  if (barLayout_) {
    ArrangeAsBar();
  } else {
    ArrangeAsCorner();
  }
}

void CQuestionWorkPanel::Arrange(const PanelGeometry& g, bool showPanel) {
  arranging_ = true;
  barPlaced_ = !g.editorShown;
  if (appWindow_ != 0) {
    platform::windows::Show(appWindow_, platform::windows::SW_RESTORE);
    platform::windows::Show(appWindow_, platform::windows::SW_SHOW);
    platform::windows::Move(appWindow_, g.app.x(), g.app.y(), g.app.width(), g.app.height());
  }
  // An application that sizes itself after its first map (LibreOffice)
  // would otherwise keep its own size over the panel.
  keeper_->KeepPlaced(appWindow_, g.app, kAppPlacements);
  // The bar is lower than a dragged panel may be made.
  setMinimumSize(g.editorShown ? QSize(kPanelMinWidth, kPanelMinHeight) : QSize(0, 0));
  resize(g.panel.size());
  move(g.panel.topLeft());
  clock_->setGeometry(g.clock);
  zoom_->setGeometry(g.zoom);
  zoom_->hide();
  toThis_->setGeometry(g.toThis);
  toThis_->hide();
  toMain_->setGeometry(g.toMain);
  toMain_->show();
  combo_->move(g.combo);
  if (QWidget* editor = EditorWindow()) editor->setVisible(g.editorShown);
  if (showPanel) {
    show();
    raise();
  }
  arranging_ = false;
}

void CQuestionWorkPanel::ArrangeAsCorner() {
  Arrange(CornerLayout(Desktop(), combo_->size()));
  LayoutControls(true);
  LayoutControls(false);
}

void CQuestionWorkPanel::ArrangeAsBar() {
  Arrange(BarLayout(Desktop(), combo_->size()));
  // Measured here too, so that the resize the window system reports later
  // keeps the bar's places.
  LayoutControls(true);
}

void CQuestionWorkPanel::LayoutControls(bool measure) {
  const QRect client = rect();
  const auto edges = [&](QWidget* w, Margins& m) {
    if (!w) return;
    const QRect r = w->geometry();
    if (measure) {
      m = {client.right() - r.right(), client.bottom() - r.bottom(), r.top(), r.left(), r.width(), r.height()};
    }
  };
  QWidget* editor = EditorWindow();
  edges(clock_, clockM_);
  edges(zoom_, zoomM_);
  edges(toThis_, toThisM_);
  edges(combo_, comboM_);
  edges(toMain_, toMainM_);
  // The text's places are those of the corner; the bar does not move them.
  if (!barPlaced_) {
    edges(label_, labelM_);
    edges(editor, editorM_);
  }
  if (measure) {
    if (barPlaced_) return;
    if (editor) editorM_.right = zoom_->geometry().left() - editor->geometry().right();  // the gap before ZOOM
    return;
  }
  const auto keepRightBottom = [&](QWidget* w, const Margins& m) {
    w->setGeometry(client.right() - m.right - m.width + 1, client.bottom() - m.bottom - m.height + 1, m.width, m.height);
  };
  clock_->setGeometry(client.right() - clockM_.right - clockM_.width + 1, clockM_.top, clockM_.width, clockM_.height);
  keepRightBottom(zoom_, zoomM_);
  keepRightBottom(toThis_, toThisM_);
  keepRightBottom(combo_, comboM_);
  keepRightBottom(toMain_, toMainM_);
  label_->setGeometry(labelM_.left, labelM_.top, std::max(0, client.right() - labelM_.right - labelM_.left + 1),
                      labelM_.height);
  if (editor && !barPlaced_) {
    editor->setGeometry(editorM_.left, editorM_.top, std::max(0, zoom_->geometry().left() - editorM_.right - editorM_.left + 1),
                        std::max(0, client.bottom() - editorM_.bottom - editorM_.top + 1));
  }
  update();
}

void CQuestionWorkPanel::OnToMain() {
  const int answer = messageBox ? messageBox(kToMainQuestion, 1, 10) : 0;
  if (answer != 1) {
    // The click on 返回 and the box took the keyboard; the person goes on in
    // the application, which gets it back: on an X server without a window
    // manager nobody else gives it, and the application would spend the
    // person's next click on taking it.
    if (appWindow_ != 0 && QGuiApplication::platformName() == "xcb") platform::windows::GiveKeyboardFocus(appWindow_);
    return;
  }
  OnToThis();
  platform::ui::MessageBus::Post(platform::ui::MessageBus::HandleOf(parentWidget()), WM_EXAM_BACK_FROM_PANEL, 0, 0);
  hide();
  if (parentWidget()) parentWidget()->show();
}

void CQuestionWorkPanel::CloseAndNotifyParent(int code) {
  timer_->Stop();
  done(QDialog::Accepted);
  platform::ui::MessageBus::Post(platform::ui::MessageBus::HandleOf(parentWidget()), kPanelClosedMessage,
                                 static_cast<platform::ui::WParam>(code), 0);
  hide();
  deleteLater();
}

int CQuestionWorkPanel::FillInputMethods() {
  const InputMethodList list = ListInputMethods();
  combo_->clear();
  for (const std::string& name : list.names) combo_->addItem(platform::ui::FromGbk(name));
  layoutIds_ = list.ids;
  errorText_ = list.error;
  if (combo_->count() == 0) return 0;
  combo_->setCurrentIndex(0);
  return 1;
}

void CQuestionWorkPanel::OnInputMethodFocus() {
  const int selected = combo_->currentIndex();
  const std::string id = selected >= 0 && static_cast<size_t>(selected) < layoutIds_.size()
                             ? layoutIds_[static_cast<size_t>(selected)]
                             : std::string(kDefaultLayout);
  ActivateInputMethod(id);
}

bool CQuestionWorkPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == combo_ && event->type() == QEvent::FocusIn) OnInputMethodFocus();
  return QDialog::eventFilter(watched, event);
}

void CQuestionWorkPanel::closeEvent(QCloseEvent* event) { event->ignore(); }

void CQuestionWorkPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void CQuestionWorkPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ::examscreen::CHLPicShow::ShowPicture(&painter, barLayout_ ? kBarPicture : kCornerPicture, rect(), "HLJPG");
}

void CQuestionWorkPanel::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!arranging_ && !children().isEmpty()) LayoutControls(false);
}

void CQuestionWorkPanel::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (arranging_ || !isVisible()) return;
  if (MoveSnapsToCorner(pos(), Desktop())) {
    barLayout_ = true;
    OnZoom();
  }
}

}  // namespace velmora::examscreen
