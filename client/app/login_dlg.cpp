/*
 * Runs the login window from its opening until the candidate is passed on or the window closes.
 * OnInitDialog clears old state, loads the settings and uncovers the input boxes that the login
 * mode needs; it reads the database, so SetConnection comes first. LOGIN or Enter then leads
 * through OnOK to OnLogin, where RunLoginChecks works on state_ and its route picks the next step.
 * The admission reaches that same state_ through a pointer. idle_ blocks a second login while one
 * runs, and the main dialog hears of a close or a restart by posted messages.
 */
#include "client/app/login_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <algorithm>
#include <atomic>

#include "client/app/login_confirm_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/app/server_address_file.h"
#include "client/db/exam_site_db.h"
#include "client/link/client_messages.h"
#include "client/link/time_query.h"
#include "client/app/client_dialog_units.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"

namespace client {

using examscreen::CHLBtnST;
using examscreen::CTransparentEdit;

namespace {

// Kept until a version reply or a hand-over brings the paper's key.
constexpr int32_t kDefaultPaperKey = 0x5A;
std::atomic<int32_t> g_paperKey{kDefaultPaperKey};

QWidget* Cover(QWidget* parent, const QRect& dlu) {
  // An opaque white rectangle over the label of a box that the mode does not use.
  auto* cover = new QWidget(parent);
  // A plain child widget paints no background of its own; without this the dialog's picture would
  // show through.
  cover->setAutoFillBackground(true);
  QPalette palette = cover->palette();
  palette.setColor(QPalette::Window, Qt::white);
  cover->setPalette(palette);
  platform::ui::PlaceInDialogUnits(cover, dlu, ClientDialogUnits());
  return cover;
}

CTransparentEdit* Edit(QWidget* parent, const QRect& dlu) {
  auto* edit = new CTransparentEdit(parent);
  platform::ui::PlaceInDialogUnits(edit, dlu, ClientDialogUnits());
  return edit;
}

}  // namespace

int32_t GetPaperKey() { return g_paperKey.load(); }
void SetPaperKey(int32_t key) { g_paperKey.store(key); }

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  using platform::ui::PlaceInDialogUnits;
  platform::ui::SizeInDialogUnits(this, 512, 385, ClientDialogUnits());
  platform::ui::FitOnScreen(this);  // the template is two pixels taller than the screen
  ticket_ = Edit(this, QRect(227, 161, 104, 12));
  second_ = Edit(this, QRect(227, 180, 104, 12));
  third_ = Edit(this, QRect(227, 199, 104, 12));
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  password_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), password_));
  PlaceInDialogUnits(password_, QRect(228, 241, 42, 13), ClientDialogUnits());
  paperList_ = new QComboBox(this);
  PlaceInDialogUnits(paperList_, QRect(313, 241, 25, 13), ClientDialogUnits());
  // Made after the boxes, so Qt stacks the covers above them: 1138 lies over second_, 1139 over
  // third_, 1135 over password_ and 1136 over paperList_. Showing a box is therefore not enough;
  // its cover has to be hidden too, as OnInitDialog and FillPaperList do.
  cover1138_ = Cover(this, QRect(190, 176, 145, 20));
  cover1139_ = Cover(this, QRect(190, 196, 145, 19));
  cover1135_ = Cover(this, QRect(185, 237, 89, 19));
  cover1136_ = Cover(this, QRect(276, 237, 63, 19));
  login_ = new CHLBtnST(this);
  PlaceInDialogUnits(login_, QRect(234, 288, 54, 17), ClientDialogUnits());
  progress_ = new examscreen::CGradientProgress(this);
  PlaceInDialogUnits(progress_, QRect(185, 271, 155, 9), ClientDialogUnits());
  progress_->hide();  // shown only while the paper steps run
  status_ = Edit(this, QRect(185, 258, 155, 12));
  status_->setReadOnly(true);
  seat_ = Edit(this, QRect(388, 14, 82, 35));
  seat_->setReadOnly(true);
  seat_->setAlignment(Qt::AlignRight);
  min_ = new CHLBtnST(this);
  PlaceInDialogUnits(min_, QRect(330, 134, 14, 10), ClientDialogUnits());
  cls_ = new CHLBtnST(this);
  PlaceInDialogUnits(cls_, QRect(345, 134, 14, 10), ClientDialogUnits());
  // The casts give the list one element type, which the braces need. OnInitDialog later shows
  // those boxes that the settings ask for.
  for (QWidget* hidden : {static_cast<QWidget*>(second_), static_cast<QWidget*>(third_),
                          static_cast<QWidget*>(password_), static_cast<QWidget*>(paperList_)})
    hidden->hide();
  connect(login_, &QAbstractButton::clicked, this, [this] { OnOK(); });
  connect(min_, &QAbstractButton::clicked, this, [this] {
    if (parentWidget()) parentWidget()->showNormal();
    showMinimized();
  });
  connect(cls_, &QAbstractButton::clicked, this, [this] { Close(101); });
  // Null arguments select the dialog's own default layers, so admission_ has valid pointers before
  // a caller sets others.
  SetMachineLayers(nullptr, nullptr);
  raiseTimer_ = platform::ui::MakeWindowTimer([this] { OnRaiseTimer(); });
  // The transfer progress comes to the bar itself (PBM_SETPOS, 0x402), apart
  // from the dialog's paper-received message of the same number.
  progress_->setObjectName("progress");
  platform::ui::MessageBus::Attach(progress_, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
    if (id != 0x402) return platform::ui::LParam(0);
    progress_->SetPos(static_cast<int>(w));
    return platform::ui::LParam(1);
  });
  handle_ = platform::ui::MessageBus::Attach(
      this, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam l) { return OnMessage(id, w, l); });
}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::OnRaiseTimer() {
  // Once, a while after opening: whatever minimised the windows meanwhile,
  // the login comes back with the keyboard where it was. The main dialog is
  // restored only when it is on the screen at all: it is a window for
  // messages that is never mapped, and mapping it would hand it the
  // keyboard (X carries out an activation asked for while it was hidden).
  raiseTimer_->Stop();
  // Read before any window is restored, since restoring can itself move the focus.
  QWidget* focused = QApplication::focusWidget();
  if (QWidget* main = parentWidget(); main && main->isVisible() && main->isMinimized()) main->showNormal();
  showNormal();
  ticket_->raise();
  if (!focused) return;  // another program has the keyboard: it keeps it
  // Qt gives a widget in an inactive window the keyboard only once that window becomes active, so
  // activation comes first.
  if (!focused->isActiveWindow()) focused->activateWindow();
  focused->setFocus();
}

// Keeps the pointer without owning it; the connection object must outlive its use here.
bool CLoginDlg::SetConnection(const db::ExamSiteConnection* connection) {
  connection_ = connection;
  return true;
}

bool CLoginDlg::SetExamScreen(QWidget* examScreen) {
  examScreen_ = examScreen;
  return true;
}

void CLoginDlg::SetMachineLayers(ClockSetter* clock, NetworkShares* shares) {
  admission_.clock = clock ? clock : &defaultClock_;
  admission_.shares = shares ? shares : &defaultShares_;
}

QWidget* CLoginDlg::cover(int id) const {
  switch (id) {
    case 1135: return cover1135_;
    case 1136: return cover1136_;
    case 1138: return cover1138_;
    case 1139: return cover1139_;
    default: return nullptr;
  }
}

bool CLoginDlg::LoadTestSettings() {
  db::CExamSiteDb db;
  db.AttachConnection(connectionHandle());
  return db.LoadTestEnvSet(&state_.settings);
}

// Needs state_.settings loaded, as ExamID selects the scene; the lookup by CCID is tried only when
// there is no active scene. The bounds are inclusive and start at 1 or higher: 3 and 5 list 3, 4,
// 5, while 0 and 5 or 5 and 3 are refused. On false the candidate has already seen the message,
// and the caller just closes.
bool CLoginDlg::FillPaperList() {
  db::CExamSiteDb db;
  db.AttachConnection(connectionHandle());
  EnvRuleEntry scene{};
  if (!db.GetActiveScene(state_.settings.ExamID, &scene) && !db.GetSceneByCCID(state_.settings.ExamID, &scene, 1)) {
    ShowLoginMessage(kMsgNoActiveScene);
    return false;
  }
  int lowest = scene.SceneValue9, highest = scene.SceneValue10;
  if (highest < 1 || lowest < 1 || highest < lowest) {
    ShowLoginMessage("随机试卷号随机范围设置异常");
    return false;
  }
  paperList_->clear();
  for (int n = lowest; n <= highest; ++n) paperList_->addItem(QString::number(n));
  paperList_->setCurrentIndex(0);
  paperList_->show();
  cover1136_->hide();
  return true;
}

void CLoginDlg::ApplyLook() {
  login_->SetSkin(230, 231, 0, 229, 0, "", false);
  min_->SetSkin(394, 394, 0, 394, 394, "", true);
  cls_->SetSkin(416, 416, 0, 416, 416, "", true);
  programFolder_ = QCoreApplication::applicationDirPath().toStdString() + "/";
  // The format is named because the file's extension does not tell of a bitmap. If loading fails,
  // the image stays null and paintEvent draws nothing.
  background_ = QImage(QString::fromStdString(programFolder_ + "RES/NIGOL.DLL"), "BMP");
}

// On false, Close has already reported the code and scheduled the deletion, so the caller must not
// go on using the dialog.
bool CLoginDlg::OnInitDialog() {
  idle_ = true;
  ending_ = false;
  status_->DisableFocus();
  status_->SetEditFont(450, 15, 7, "黑体");
  seat_->DisableFocus();
  ticket_->SetDigitsOnly(true);
  second_->SetLettersAndDigitsOnly(true);
  third_->SetLettersAndDigitsOnly(true);
  ApplyLook();
  progress_->SetRange(0, 100);
  progress_->SetPos(0);
  progress_->hide();

  admission_.resume = admission_.moved = false;
  paperFolder_.clear();
  paperKey_ = 0;
  // Has to precede LoadTestSettings, which writes into state_; the other way round the loaded
  // settings would be wiped.
  state_ = LoginState{};
  examRecord_ = ExamExtraRecord{};
  readyFlag_ = -1;

  std::string address, host;
  GetLocalHostAddress(&address, &host);
  {
    db::CExamSiteDb db;
    db.AttachConnection(connectionHandle());
    ComputerRecord computer{};
    if (db.GetComputerInfo(address, &computer) && computer.ComputerText2[0]) {
      seat_->SetEditFont(700, 80, 45, "宋体");
      seat_->SetText(computer.ComputerText2);
      seat_->show();
    } else {
      seat_->SetText("");
      seat_->hide();
    }
  }
  if (!LoadTestSettings()) {
    ShowLoginMessage("无法获取考试环境信息。请检测网络联接，并确保服务器数据包已导入后，重新启动。(LOG)");
    Close(2001);
    return false;
  }
  paperFolder_ = state_.settings.PaperFolder;
  // The folder ends in a backslash from here on: "D:\P" becomes "D:\P\", and "D:\P\" stays. The
  // empty test goes first because back() on an empty string is undefined.
  if (paperFolder_.empty() || paperFolder_.back() != '\\') paperFolder_ += '\\';
  paperKey_ = GetPaperKey();

  std::string message;
  // A negative mode means refusal, with the reason in message. Mode 1 adds the password box, modes
  // 2 and 3 add the second box, and others leave the ticket box without either.
  state_.mode = GetLoginMode(state_.settings, &message);
  if (state_.mode < 0) {
    ShowLoginMessage(message);
    Close(2002);
    return false;
  }
  if (state_.mode == 1) {
    password_->setEnabled(true);
    password_->show();
    cover1135_->hide();
  }
  if (state_.mode == 2 || state_.mode == 3) {
    second_->setEnabled(true);
    second_->show();
    cover1138_->hide();
  }
  if (state_.settings.EnvValue6 == 1) {
    if (!FillPaperList()) {
      Close(2002);
      return false;
    }
  } else {
    paperList_->hide();
    cover1136_->show();
  }
  {
    db::CExamSiteDb db;
    db.AttachConnection(connectionHandle());
    // Placed after the last early return, so an opening that fails does not write this record.
    db.SetComputerInfo(address, host, 1);
  }
  ticket_->clear();
  ticket_->raise();
  ticket_->setFocus();
  raiseTimer_->Start(5000);
  CentreOnScreen();
  ticket_->clear();
  return true;
}

void CLoginDlg::CentreOnScreen() {
  // On the screen, not on the owner: the main dialog is a hidden 1 x 1
  // window in the corner. The template is two pixels taller than a
  // 1024 x 768 screen; it is cut to the screen rather than pushed past it.
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  setFixedSize(std::min(width(), area.width()), std::min(height(), area.height()));
  // Uses the size set just above, so the order matters. An 800 x 600 window on a 1024 x 768 screen
  // at 0,0 moves to 511 - 399 = 112 and 383 - 299 = 84.
  move(area.center() - rect().center());
}

// Deletion is deferred because this runs inside the dialog's own handlers, such as the CLS click,
// which must still return into a live object. ending_ lets a later close event through. Without a
// main dialog the code is just kept in closeCode_.
void CLoginDlg::Close(int code) {
  closeCode_ = code;
  ending_ = true;
  if (main_) platform::ui::MessageBus::Post(main_, WM_CLIENT_CHILD_CLOSED, static_cast<platform::ui::WParam>(code), 0);
  hide();
  deleteLater();
}

void CLoginDlg::RestartLogin() {
  if (main_) platform::ui::MessageBus::Post(main_, WM_CLIENT_RESTART_LOGIN, 0, 0);
}

// The button and Enter both arrive here. idle_ falls before the checks start, so a second press
// during their message boxes is dropped; EndRefusal raises it again.
void CLoginDlg::OnOK() {
  if (!idle_) return;
  idle_ = false;
  login_->hide();
  OnLogin();
}

void CLoginDlg::EndRefusal() {
  login_->show();
  idle_ = true;
}

void CLoginDlg::OnLogin() {
  LoginInput input(ticket_->Text(), second_->Text(), platform::ui::ToGbk(password_->text()), third_->Text());
  LoginRoute route = RunLoginChecks(connectionHandle(), input, &state_, *this);
  // Leaves before the progress bar and admission_ are touched, so the candidate can simply try
  // again.
  if (route == LoginRoute::kRefused || route == LoginRoute::kBack) {
    EndRefusal();
    return;
  }
  progress_->show();
  admission_.connection = connection_;
  // A pointer, not a copy: the admission sees what the checks have just stored in state_.
  admission_.login = &state_;
  admission_.paperFolder = paperFolder_;
  switch (route) {
    case LoginRoute::kNewCandidate:
      if (AdmitNewCandidate(admission_, *this) == -1) RestartLogin();
      break;
    case LoginRoute::kReady:
      if (!ShowPaper()) RestartLogin();
      break;
    case LoginRoute::kInExam:
      if (AdmitCandidateInExam(admission_, *this) == -1) RestartLogin();
      break;
    default: break;  // the login stops with LOGIN hidden
  }
}

void CLoginDlg::ShowLoginMessage(const std::string& text) {
  CMessageBoxDlg box(this);
  box.Show(text, 0, 10, "");
}

void CLoginDlg::ShowSystemMessage(const std::string& text) {
  QMessageBox::warning(this, QString(), platform::ui::FromGbk(text));
}

// exec runs a nested event loop, so timers and posted messages still reach this window while the
// confirmation is open.
int CLoginDlg::RunLoginConfirm(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                               const ElectModRecord& module, const std::string& notice) {
  CLoginConfirmDlg dialog(this);
  dialog.SetRecords(settings, candidate, module);
  dialog.SetNotice(notice);
  return dialog.exec();
}

int CLoginDlg::RunConfirmText(const std::string& notice) {
  CConfirmTextDlg dialog(this);
  dialog.SetText(notice);
  return dialog.exec();
}

bool CLoginDlg::InternetReachable() {
  return IsInternetReachable(timeServers_[0].c_str(), timeServers_[1].c_str(), timeServerPort_);
}

bool CLoginDlg::RequestPhoto() { return steps_.requestPhoto ? steps_.requestPhoto(*this) : OwnRequestPhoto(); }
bool CLoginDlg::ShowPaper() { return steps_.showPaper ? steps_.showPaper(*this) : OwnShowPaper(); }
bool CLoginDlg::CheckLocalPaper() {
  return steps_.checkLocalPaper ? steps_.checkLocalPaper(*this) : OwnCheckLocalPaper();
}

// An empty list gives 0, which cannot be mistaken for a choice because listed numbers start at 1.
int CLoginDlg::ListChoice() { return paperList_->currentText().toInt(); }

void CLoginDlg::paintEvent(QPaintEvent*) {
  if (background_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), background_);
}

void CLoginDlg::closeEvent(QCloseEvent* event) {
  // The system close command is ignored; the dialog ends through Close.
  if (ending_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

// Enter is consumed even while a login runs, so QDialog never sees it and cannot click a default
// button.
void CLoginDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (idle_) OnOK();
    return;
  }
  if (key == Qt::Key_Escape) return;  // Cancel does nothing
  QDialog::keyPressEvent(event);
}

}  // namespace client
