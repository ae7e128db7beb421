/*
 * Shows two confirmation dialogs that ask the candidate to go on or go back, built on one shared
 * pair of buttons and one shared Enter rule. Setters store the data first and OnInitDialog copies
 * it into the boxes, so data set after that step does not reach the boxes until it runs again. The
 * answer travels as the dialog's result code, 1 or 2, whether it came from a button or a key.
 */
#include "client/app/login_confirm_dlg.h"

#include <QKeyEvent>

#include "client/app/client_dialog_units.h"
#include "client/app/login_checks.h"
#include "platform/qt/dialog_units.h"

namespace client {

using examscreen::CHLBtnST;
using examscreen::CTransparentEdit;

namespace {

// CONFIRM and BACK of templates 217 and 429.
void MakeButtons(QDialog* dialog, CHLBtnST** confirm, CHLBtnST** back) {
  *confirm = new CHLBtnST(dialog);
  platform::ui::PlaceInDialogUnits(*confirm, QRect(274, 274, 47, 18), ClientDialogUnits());
  *back = new CHLBtnST(dialog);
  platform::ui::PlaceInDialogUnits(*back, QRect(342, 274, 47, 18), ClientDialogUnits());
  QObject::connect(*confirm, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(1); });
  QObject::connect(*back, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(2); });
}

// CONFIRM is the default button: Enter (either key) ends with 1, whichever
// box holds the focus; other keys as usual.
bool EnterConfirms(QDialog* dialog, QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  event->accept();
  dialog->done(1);
  return true;
}

void SkinButtons(CHLBtnST* confirm, CHLBtnST* back) {
  confirm->SetSkin(237, 232, 0, 236, 0, "", true);
  back->SetSkin(234, 235, 0, 233, 0, "", true);
}

}  // namespace

// Upper-casing comes before the tests, so "null" counts as missing too. " a12 " becomes "A12"; "0"
// becomes "---", but "00" stays, as the zero test compares the whole text. The NULL test takes a
// match anywhere, so "NULL7" counts as missing as well.
std::string ConfirmBoxText(std::string_view text) {
  std::string t = TrimUpper(text);
  if (t.empty() || t == "0" || t.find("NULL") != std::string::npos) return "---";
  return t;
}

// The trimmed copies serve the tests; the result joins the texts as they were passed in. "08:00"
// and "09:30" give "08:00 - 09:30", while a blank on either side gives "---". Unlike in
// ConfirmBoxText, a "0" is shown as it is.
std::string ExamTimeText(std::string_view start, std::string_view end) {
  std::string a = TrimUpper(start), b = TrimUpper(end);
  if (a.empty() || b.empty() || a.find("NULL") != std::string::npos || b.find("NULL") != std::string::npos)
    return "---";
  return std::string(start) + " - " + std::string(end);
}

CLoginConfirmDlg::CLoginConfirmDlg(QWidget* owner) : CClientDialog(owner, {400, 300, false, 321, true, false}) {
  // Box id, then position and size in dialog units. OnInitDialog looks up each of these ids and
  // uses the result at once, so an id removed here must lose its SetText line there.
  struct Place {
    int id, x, y, w, h;
  } places[] = {{1063, 145, 70, 237, 15}, {1062, 145, 91, 98, 15},  {1053, 293, 91, 89, 15},
                {1052, 145, 111, 98, 15}, {1054, 293, 111, 89, 15}, {1056, 145, 131, 98, 15},
                {1055, 293, 131, 89, 15}, {1058, 143, 189, 98, 15}, {1057, 317, 189, 63, 15},
                {1071, 13, 280, 98, 15},  {1142, 66, 232, 314, 34}};
  for (const Place& p : places) {
    auto* edit = new CTransparentEdit(this, p.id == 1142);
    edit->setReadOnly(true);
    platform::ui::PlaceInDialogUnits(edit, QRect(p.x, p.y, p.w, p.h), ClientDialogUnits());
    // The dialog, as Qt parent, deletes the edits; boxes_ just refers to them.
    boxes_.emplace_back(p.id, edit);
  }
  // Hidden, yet OnInitDialog still fills it, so its text can be read through box().
  box(1071)->hide();
  box(1142)->setStyleSheet("background: white;");
  MakeButtons(this, &confirm_, &back_);
}

void CLoginConfirmDlg::keyPressEvent(QKeyEvent* event) {
  if (!EnterConfirms(this, event)) CClientDialog::keyPressEvent(event);
}

void CConfirmTextDlg::keyPressEvent(QKeyEvent* event) {
  if (!EnterConfirms(this, event)) CClientDialog::keyPressEvent(event);
}

// Gives null for an id outside the constructor's table.
CTransparentEdit* CLoginConfirmDlg::box(int id) const {
  for (auto& [boxId, edit] : boxes_)
    if (boxId == id) return edit;
  return nullptr;
}

void CLoginConfirmDlg::SetRecords(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                                  const ElectModRecord& module) {
  settings_ = settings;
  candidate_ = candidate;
  module_ = module;
}

void CLoginConfirmDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("HLVM_CONFIRM"));
  SkinButtons(confirm_, back_);
  for (auto& [id, edit] : boxes_) edit->DisableFocus();
  box(1063)->SetText(settings_.EnvText20);
  box(1062)->SetText(candidate_.ExamineeID);
  box(1053)->SetText(candidate_.ExamineeName);
  box(1052)->SetText(candidate_.ExamCertID);
  box(1054)->SetText(candidate_.Sex);
  box(1056)->SetText(candidate_.SchoolName);
  box(1055)->SetText(ConfirmBoxText(candidate_.ClientID));
  box(1058)->SetText(ExamTimeText(candidate_.StartTime, candidate_.EndTime));
  box(1057)->SetText(ConfirmBoxText(candidate_.TestCCID));
  box(1142)->SetText(notice_);
  box(1071)->SetText(module_.ElectModText3);
  CentreOnOwner();
}

CConfirmTextDlg::CConfirmTextDlg(QWidget* owner) : CClientDialog(owner, {400, 300, false, 432, false, false}) {
  edit_ = new CTransparentEdit(this, true);
  edit_->setReadOnly(true);
  edit_->setStyleSheet("background: white;");
  platform::ui::PlaceInDialogUnits(edit_, QRect(71, 64, 262, 195), ClientDialogUnits());
  MakeButtons(this, &confirm_, &back_);
}

void CConfirmTextDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("HLVM_CONFIRM"));
  SkinButtons(confirm_, back_);
  edit_->SetText(text_);
  CentreOnOwner();
}

}  // namespace client
