/*
 * Shows a candidate's exam details in read-only boxes and counts down until the dialog closes
 * itself with result 1. The constructor builds the boxes, the clock and the photo frame from fixed
 * positions; the texts come later, when OnInitDialog copies them out of the stored records.
 * SetRecords therefore has to run before OnInitDialog. From then on the one-second timer drives
 * OnTimer, which is what ends the dialog.
 */
#include "client/app/wait_start_dlg.h"

#include <cstdio>
#include <cstring>

#include "client/app/login_dlg.h"
#include "client/app/server_address_file.h"
#include "client/pictures/picture_file.h"

namespace client {
namespace {

// The length is capped at N, so a field that fills its whole array without a terminating zero is
// not read past its end.
template <size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

CWaitStartDlg::CWaitStartDlg(QWidget* owner) : CClientDialog(owner, {512, 384, false, 325, true, true}) {
  struct Place {
    int id, x, y, w, h;
  } places[] = {{1058, 254, 191, 96, 14}, {1055, 400, 149, 96, 14}, {1054, 400, 128, 96, 14},
                {1056, 254, 149, 96, 14}, {1062, 254, 107, 96, 14}, {1053, 400, 107, 96, 14},
                {1052, 254, 128, 96, 14}, {1071, 254, 213, 96, 14}, {1057, 254, 170, 96, 14},
                {1060, 400, 191, 96, 14}, {1059, 400, 170, 96, 14}, {1063, 254, 87, 243, 14},
                {1140, 86, 265, 394, 98}};
  // box() finds these edits by id, so an id used anywhere below must have a row in the table.
  for (const Place& p : places) {
    auto* edit = new examscreen::CTransparentEdit(this, p.id == 1140);
    edit->setReadOnly(true);
    CClientDialog::Place(edit, QRect(p.x, p.y, p.w, p.h));
    boxes_.emplace_back(p.id, edit);
  }
  box(1140)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box(1140)->setStyleSheet(QStringLiteral("background: white;"));
  clock_ = new examscreen::CSegmentDisplay(this);
  CClientDialog::Place(clock_, QRect(239, 24, 106, 38));
  frame_ = new CPhotoFrame(this, true);
  CClientDialog::Place(frame_, QRect(99, 103, 72, 105));
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
}

CWaitStartDlg::~CWaitStartDlg() = default;

// An unknown id gives null, and the callers here use the result unchecked.
examscreen::CTransparentEdit* CWaitStartDlg::box(int id) const {
  for (auto& [boxId, edit] : boxes_)
    if (boxId == id) return edit;
  return nullptr;
}

void CWaitStartDlg::SetRecords(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                               const ElectModRecord& module) {
  settings_ = settings;
  candidate_ = candidate;
  module_ = module;
}

void CWaitStartDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("HLVM_WAIT"));
  photoPath_ = PhotoPath(Field(settings_.PaperFolder), Field(candidate_.ExamineeID));
  frame_->SetPath(photoPath_);
  using examscreen::RGB;
  clock_->SetColours(RGB(174, 207, 233), RGB(0, 100, 255));
  clock_->SetBackColour(RGB(174, 207, 233));
  clock_->SetText("00:00");
  clock_->ModifyDisplayStyle(0, 1);
  for (auto& [id, edit] : boxes_) edit->DisableFocus();
  box(1063)->SetText(Field(settings_.EnvText20));
  box(1062)->SetText(Field(candidate_.ExamineeID));
  box(1053)->SetText(Field(candidate_.ExamineeName));
  box(1052)->SetText(Field(candidate_.ExamCertID));
  box(1054)->SetText(Field(candidate_.Sex));
  box(1056)->SetText(Field(candidate_.SchoolName));
  box(1055)->SetText(Field(candidate_.ClientID));
  box(1057)->SetText(Field(candidate_.TestCCID));
  box(1058)->SetText(Field(candidate_.StartTime) + " - " + Field(candidate_.EndTime));
  box(1071)->SetText(Field(module_.ElectModText3));
  box(1140)->SetText(notice_);
  // When the lookup fails, boxes 1059 and 1060 are left unfilled.
  std::string address, host;
  if (GetLocalHostAddress(&address, &host)) {
    box(1059)->SetText(address);
    box(1060)->SetText(host);
  }
  timer_->Start(1000);
  CentreOnOwner();
}

// The value is shown before it is lowered: with remaining_ at 3, three ticks show 3, 2 and 1, and
// the fourth closes the dialog. Zero or less closes it on the first tick.
void CWaitStartDlg::OnTimer() {
  if (remaining_ > 0)
    clock_->SetText(CountdownText(remaining_));
  else {
    // Stopped before done, so that no later tick ends the dialog a second time.
    timer_->Stop();
    done(1);
  }
  --remaining_;
}

}  // namespace client
