/*
 * Runs the practice launcher's window: the person picks a group and then a paper, or lets a random
 * one be drawn, and OnStart hands that choice to StartPractice. The constructor only builds and
 * connects the controls; OnInitDialog has to follow, as it makes the checks, resets the choice and
 * fills the group list. The handlers share choice_, which must agree with what the two boxes show.
 * Those boxes hold bare labels, so a position in them is turned back into a folder by listing the
 * folders again.
 */
#include "shell/corvane/corvane_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>

#include "client/examscreen/screen/hosts_block.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/hl_pic_show.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/process/process.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"
#include "shell/corvane/shell_folders.h"
#include "shell/corvane/velmora_processes.h"

namespace corvane {

namespace fs = platform::fs;
namespace ui = platform::ui;

namespace {

constexpr int kWidthDlu = 683, kHeightDlu = 512;
constexpr int kBackgroundPicture = 151, kEnvCheckBitmap = 154;
constexpr int kStartIcons[] = {141, 148, 146};  // normal, hover, pressed
// Same order as kStartIcons, since OnInitDialog indexes both alike.
constexpr int kExitIcons[] = {145, 144, 142};

// Where the controls sit on the background picture (dialog units).
const QRect kSpecifiedRect(96, 176, 52, 12), kRandomRect(160, 176, 52, 12);
const QRect kGroupsRect(96, 194, 230, 14), kPapersRect(350, 194, 236, 14);
const QRect kInstructionsRect(96, 216, 490, 174);
// Stacked without overlap: the status ends at 400 + 13 = 413, the bar runs from 418 to 427 and the
// notice begins at 432.
const QRect kStatusRect(96, 400, 330, 13), kProgressRect(96, 418, 330, 9), kNoticeRect(96, 432, 200, 12);
const QRect kStartRect(440, 398, 76, 34), kExitRect(522, 398, 66, 34), kEnvCheckRect(520, 124, 80, 22);

// Dialog units scale with the font, so this has to name the same face and size that the dialogs
// pass to setFont; otherwise the controls no longer fit their text.
ui::DialogBaseUnits Units() { return ui::BaseUnitsFor(QStringLiteral("宋体"), 9); }

// Dialog 100 (dialog units, 宋体 9 points).
constexpr int kAboutWidthDlu = 235, kAboutHeightDlu = 55;
// The text's 8 units of height grow to 12 when the constructor places it.
const QRect kAboutIconRect(11, 17, 20, 20), kAboutTextRect(40, 10, 119, 8), kAboutOkRect(178, 7, 50, 14);

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(ui::FromGbk("关于 Corvane"));
  QFont font(QStringLiteral("宋体"));
  font.setPointSize(9);
  setFont(font);
  const ui::DialogBaseUnits base = Units();
  ui::SizeInDialogUnits(this, kAboutWidthDlu, kAboutHeightDlu, base);
  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap(QStringLiteral(":/ICON/128")));
  icon->setScaledContents(true);
  auto* text = new QLabel(ui::FromGbk("Velmora 5.0 练习版"), this);
  auto* ok = new QPushButton(ui::FromGbk("确定"), this);
  ok->setDefault(true);
  ui::PlaceInDialogUnits(icon, kAboutIconRect, base);
  // The one line is as high as its font needs.
  ui::PlaceInDialogUnits(text, kAboutTextRect.adjusted(0, 0, 0, 4), base);
  ui::PlaceInDialogUnits(ok, kAboutOkRect, base);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Looks the control up in the same dialog-unit constants that BuildControls places it by, so no
// dialog needs to exist. An unknown id gives a null rectangle. A control added to the dialog needs
// its entry here as well.
QRect ControlPixels(int id) {
  static const std::pair<int, QRect> kRects[] = {
      {IDC_SPECIFIED, kSpecifiedRect}, {IDC_RANDOM, kRandomRect},     {IDC_GROUPS, kGroupsRect},
      {IDC_PAPERS, kPapersRect},       {IDC_INSTRUCTIONS, kInstructionsRect}, {IDC_STATUS, kStatusRect},
      {IDC_PROGRESS, kProgressRect},   {IDC_INIT_NOTICE, kNoticeRect}, {IDC_START, kStartRect},
      {IDC_EXIT, kExitRect},           {IDC_ENV_CHECK, kEnvCheckRect}};
  for (const auto& [control, dlu] : kRects)
    if (control == id) return ui::DluToPixels(dlu, Units());
  return {};
}

// The progress bar as the start's copy sees it.
class CHLVelmoraDlg::BarAdapter : public ui::ProgressBar {
 public:
  explicit BarAdapter(QProgressBar* bar) : bar_(bar) {}
  void SetRange(int32_t lower, int32_t upper) override { bar_->setRange(lower, upper); }
  // QProgressBar ignores a value outside its range, so SetRange has to come first: with 0 to 100
  // set, a position of 120 leaves the bar as it was.
  void SetPos(int32_t pos) override { bar_->setValue(pos); }
  int32_t GetPos() const override { return bar_->value(); }
  int32_t PixelWidth() const override { return bar_->width(); }

 private:
  // Borrowed: the bar is a child of the dialog, and Qt deletes children only after the dialog's
  // own members, this adapter among them, are gone.
  QProgressBar* bar_;
};

// Without a frame there is no title bar to offer a system menu, so BuildControls makes one of its
// own.
CHLVelmoraDlg::CHLVelmoraDlg(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  setWindowIcon(QIcon(QStringLiteral(":/ICON/128")));
  BuildControls();
}

// Defined here because a unique_ptr to BarAdapter can only be destroyed where that class is
// complete.
CHLVelmoraDlg::~CHLVelmoraDlg() = default;

void CHLVelmoraDlg::BuildControls() {
  const ui::DialogBaseUnits base = Units();
  QFont font(QStringLiteral("宋体"));
  font.setPointSize(9);
  setFont(font);
  ui::SizeInDialogUnits(this, kWidthDlu, kHeightDlu, base);

  specified_ = new QRadioButton(ui::FromGbk("指定试卷"), this);
  random_ = new QRadioButton(ui::FromGbk("随机试卷"), this);
  groups_ = new QComboBox(this);
  papers_ = new QComboBox(this);
  instructions_ = new QPlainTextEdit(this);
  status_ = new QLineEdit(this);
  progress_ = new QProgressBar(this);
  initNotice_ = new QLabel(ui::FromGbk("正在初始化...请等待..."), this);
  start_ = new examscreen::CHLBtnST(this);
  exit_ = new examscreen::CHLBtnST(this);
  envCheck_ = new examscreen::CButtonST(this);

  ui::PlaceInDialogUnits(specified_, kSpecifiedRect, base);
  ui::PlaceInDialogUnits(random_, kRandomRect, base);
  ui::PlaceInDialogUnits(groups_, kGroupsRect, base);
  ui::PlaceInDialogUnits(papers_, kPapersRect, base);
  ui::PlaceInDialogUnits(instructions_, kInstructionsRect, base);
  ui::PlaceInDialogUnits(status_, kStatusRect, base);
  ui::PlaceInDialogUnits(progress_, kProgressRect, base);
  ui::PlaceInDialogUnits(initNotice_, kNoticeRect, base);
  ui::PlaceInDialogUnits(start_, kStartRect, base);
  ui::PlaceInDialogUnits(exit_, kExitRect, base);
  ui::PlaceInDialogUnits(envCheck_, kEnvCheckRect, base);

  // The picture shows through the radio buttons and the notice; the
  // instructions are black on white.
  for (QWidget* w : {static_cast<QWidget*>(specified_), static_cast<QWidget*>(random_),
                     static_cast<QWidget*>(initNotice_)}) {
    w->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(p);
  }
  QPalette white = instructions_->palette();
  white.setColor(QPalette::Base, Qt::white);
  white.setColor(QPalette::Text, Qt::black);
  instructions_->setPalette(white);
  instructions_->setReadOnly(true);
  instructions_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  status_->setReadOnly(true);
  progress_->setTextVisible(false);
  initNotice_->hide();
  // Status and bar appear together through ShowProgressControls.
  status_->hide();
  progress_->hide();
  envCheck_->SetIcon(QPixmap(QStringLiteral(":/BITMAP/%1").arg(kEnvCheckBitmap)));
  envCheck_->DrawTransparent(true);
  envCheck_->DrawBorder(false);

  // The clicked signal comes from a person's click and not from setChecked, so the preset made in
  // paintEvent does not run the handler.
  connect(specified_, &QRadioButton::clicked, this, [this] { OnSpecifiedPaper(); });
  connect(random_, &QRadioButton::clicked, this, [this] { OnRandomPaper(); });
  // The activated signal also comes when the same entry is picked again; in random mode that draws
  // a paper anew.
  connect(groups_, &QComboBox::activated, this, [this] { OnGroupChanged(); });
  connect(papers_, &QComboBox::activated, this, [this] { OnPaperChanged(); });
  connect(start_, &QAbstractButton::clicked, this, [this] { OnStart(); });
  connect(exit_, &QAbstractButton::clicked, this, [this] { OnExit(); });
  connect(envCheck_, &QAbstractButton::clicked, this, [this] { OnEnvironmentCheck(); });
  groups_->installEventFilter(this);
  bar_ = std::make_unique<BarAdapter>(progress_);

  // A shortcut, because every child that takes the focus also takes Space.
  auto* systemKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  systemKey->setContext(Qt::WindowShortcut);
  connect(systemKey, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
  systemMenu_ = new QMenu(this);
  systemMenu_->addAction(ui::FromGbk(kAboutItem), this, [this] { OnAbout(); });
  systemMenu_->addSeparator();
  // Goes through closeEvent and its check for a running Velmora. The text after the tab is only
  // displayed; it binds no key.
  systemMenu_->addAction(ui::FromGbk("关闭(&C)\tAlt+F4"), this, [this] { close(); });
}

bool CHLVelmoraDlg::OnInitDialog() {
  // Has to come first: the steps below remove the hosts block and end processes, which would
  // disturb a shell that is already in use.
  if (AnotherShellRuns()) return false;
  setWindowTitle(ui::FromGbk("Velmora 5.0 练习版"));
  // The picture stretches; the window never reaches past a 1024 × 768
  // screen (683 dialog units round to 1025 pixels).
  ui::FitOnScreen(this);
  velmora::examscreen::RemoveHostsBlock();
  EndVelmoraProcesses();
  if (!fs::Exists(VelmoraProgram())) {
    ui::MessageBox(kIncompleteMessage, "提示", ui::MB_ICONINFORMATION);
    return false;
  }
  // Leaves random off, which matches the radio button that the first paint checks.
  choice_ = {};
  launch_.examFolder.clear();
  FillGroups();
  papers_->clear();
  papers_->setEnabled(true);
  // The normal picture serves as first and third, so the start button gets 141, 148, 141 and 146.
  start_->SetSkin(kStartIcons[0], kStartIcons[1], kStartIcons[0], kStartIcons[2], 0, "开始考试", true);
  exit_->SetSkin(kExitIcons[0], kExitIcons[1], kExitIcons[0], kExitIcons[2], 0, "退出", true);
  // With the dialog as its context the timer is dropped if the dialog goes first.
  QTimer::singleShot(1000, this, [this] { update(); });
  return true;
}

// Positions count in the order SubFolders gives now, which has to be the order FillGroups listed.
// With three groups, 0 to 2 are valid; 3, or the -1 of an empty selection, gives an empty string.
// The name is appended directly, so GroupsFolder() must end in a separator.
std::string CHLVelmoraDlg::GroupFolderAt(int position) const {
  const std::vector<std::string> names = SubFolders(GroupsFolder());
  if (position < 0 || static_cast<size_t>(position) >= names.size()) return {};
  return GroupsFolder() + names[static_cast<size_t>(position)];
}

void CHLVelmoraDlg::FillGroups() {
  const QSignalBlocker quiet(groups_);
  // The chosen group stays shown while it is still there.
  const QString chosen = groups_->currentIndex() >= 0 ? groups_->currentText() : QString();
  groups_->clear();
  for (const std::string& name : SubFolders(GroupsFolder())) groups_->addItem(ui::FromGbk(name));
  // A null string means nothing was chosen. findText gives -1 for a group that has gone, so the
  // box then shows no selection instead of a neighbour.
  groups_->setCurrentIndex(chosen.isNull() ? -1 : groups_->findText(chosen));
}

// Entries are labels numbered from 1 and not folder names: the first entry stands for index 0 of
// PaperFolders, and OnPaperChanged relies on that order.
void CHLVelmoraDlg::ListPapers() {
  const QSignalBlocker quiet(papers_);
  papers_->clear();
  int number = 0;
  for (size_t i = 0, n = PaperFolders(choice_.groupFolder).size(); i < n; ++i)
    papers_->addItem(ui::FromGbk(PaperLabel(++number)));
  // A combo box selects the first item added to it by itself; undoing that keeps a paper from
  // looking chosen while paperArchive is empty.
  papers_->setCurrentIndex(-1);
}

void CHLVelmoraDlg::OnSpecifiedPaper() {
  {
    const QSignalBlocker quiet(papers_);
    papers_->clear();
  }
  // The list is emptied, so the archive chosen from it must go too.
  choice_.paperArchive.clear();
  choice_.random = false;
  if (groups_->currentIndex() >= 0) ListPapers();
  papers_->setEnabled(true);
}

// Draws nothing yet: this dialog calls PickRandomPaper when a group is picked, so the old archive
// is cleared and the paper box locked until then.
void CHLVelmoraDlg::OnRandomPaper() {
  choice_.random = true;
  {
    const QSignalBlocker quiet(papers_);
    papers_->clear();
  }
  papers_->setEnabled(false);
  choice_.paperArchive.clear();
}

void CHLVelmoraDlg::OnGroupChanged() {
  {
    const QSignalBlocker quiet(papers_);
    papers_->clear();
  }
  choice_.paperArchive.clear();
  const std::string group = GroupFolderAt(groups_->currentIndex());
  std::string text;
  // A group without readable instructions shows an empty field, not the text of the group before.
  if (group.empty() || !fs::ReadWholeFile(fs::JoinPath(group, "考试说明.txt"), text)) text.clear();
  instructions_->setPlainText(ui::FromGbk(text));
  // Must be set before the branch below, because ListPapers reads the folder from choice_.
  choice_.groupFolder = group;
  if (!choice_.random) {
    ListPapers();
  } else {
    PickRandomPaper(choice_);
    papers_->setEnabled(false);
  }
}

void CHLVelmoraDlg::OnPaperChanged() {
  const std::vector<std::string> papers = PaperFolders(choice_.groupFolder);
  const int at = papers_->currentIndex();
  // Outside the current list the choice stays as it was.
  if (at < 0 || static_cast<size_t>(at) >= papers.size()) return;
  choice_.paperArchive = PaperArchiveOf(choice_.groupFolder, papers[static_cast<size_t>(at)]);
}

// The button's connection drops the result; it is there for a direct caller.
StartResult CHLVelmoraDlg::OnStart() { return StartPractice(choice_, launch_, *this); }

void CHLVelmoraDlg::OnExit() {
  if (IsVelmoraRunning()) {
    ui::MessageBox(kExitWhileRunningMessage, "提示", ui::MB_ICONINFORMATION);
    return;
  }
  velmora::examscreen::RemoveHostsBlock();
  // Lets a closeEvent that still arrives pass without asking again whether Velmora runs.
  closedByExit_ = true;
  done(0);
}

// Hides the shell while the check program runs and waits in slices of 100 ms, handling events in
// between so that the application stays responsive. Exit code 0 brings the message that the
// environment fits; another code brings none here. The window returns only after the message is
// dismissed.
void CHLVelmoraDlg::OnEnvironmentCheck() {
  hide();
  auto check = platform::process::Start({(fs::ProgramFolder() / "Quessel").string()});
  if (check) {
    while (check->Wait(100) == platform::process::kWaitTimeout) QApplication::processEvents();
    if (check->exitCode() == 0) ui::MessageBox(kEnvironmentFitMessage, kApplicationName, ui::MB_OK);
  } else {
    ui::MessageBox(kEnvironmentCheckMissingMessage, kApplicationName, ui::MB_ICONWARNING);
  }
  show();
}

void CHLVelmoraDlg::paintEvent(QPaintEvent* event) {
  // Done once, so that later paints leave the person's own choice of mode alone.
  if (firstPaint_) {
    firstPaint_ = false;
    specified_->setChecked(true);
  }
  QPainter painter(this);
  examscreen::CHLPicShow::ShowPicture(&painter, kBackgroundPicture, rect(), "HLJPG");
  QDialog::paintEvent(event);
}

void CHLVelmoraDlg::closeEvent(QCloseEvent* event) {
  if (!closedByExit_ && IsVelmoraRunning()) {
    ui::MessageBox(kExitWhileRunningMessage, "提示", ui::MB_ICONINFORMATION);
    // An ignored close event keeps the window open.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
  // Ends with 0, the same result as OnExit.
  done(0);
}

void CHLVelmoraDlg::ShowSystemMenu(const QPoint& globalPos) {
  systemMenu_->popup(globalPos);  // kept on the screen by the menu
}

void CHLVelmoraDlg::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CHLVelmoraDlg::contextMenuEvent(QContextMenuEvent* event) { ShowSystemMenu(event->globalPos()); }

void CHLVelmoraDlg::keyPressEvent(QKeyEvent* event) {
  // QDialog would press the default button on Enter and reject on Escape, ending the shell without
  // the check in closeEvent. Returning here leaves the event accepted, so it goes no further.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

bool CHLVelmoraDlg::eventFilter(QObject* watched, QEvent* event) {
  // The group box is filled anew whenever it takes the focus, so that a
  // group copied in meanwhile shows up; not when its own drop-down hands
  // the focus back, which would drop the item just clicked.
  if (watched == groups_ && event->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    FillGroups();
  }
  // The focus event is still passed on after the refill, so the box takes the focus as usual.
  return QDialog::eventFilter(watched, event);
}

bool CHLVelmoraDlg::event(QEvent* event) {
  // Painted again half a second after activation, on top of the paints Qt schedules itself.
  if (event->type() == QEvent::WindowActivate) QTimer::singleShot(500, this, [this] { repaint(); });
  return QDialog::event(event);
}

void CHLVelmoraDlg::ShowProgressControls(bool shown) {
  status_->setVisible(shown);
  progress_->setVisible(shown);
}

void CHLVelmoraDlg::SetStatus(std::string_view gbk) {
  status_->setText(ui::FromGbk(gbk));
  // Painted at once, because a start runs inside the click handler and the event loop may not get
  // a turn until later.
  status_->repaint();
}

// The reference is good for as long as the dialog lives.
ui::ProgressBar& CHLVelmoraDlg::Progress() { return *bar_; }

void CHLVelmoraDlg::HideInitNotice() { initNotice_->hide(); }

void CHLVelmoraDlg::ShowShell(bool shown) { setVisible(shown); }

// Handles input as well as paints, so another handler, such as OnExit, can run before this
// returns.
void CHLVelmoraDlg::Pump() { QApplication::processEvents(); }

}  // namespace corvane
