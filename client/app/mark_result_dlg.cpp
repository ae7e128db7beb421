/*
 * Shows a marking report by cutting one text into plain and RTF pieces and adding them in order to
 * a single read-only editor. The constructor builds and places the controls, SetTexts only stores
 * the heading and body, and OnInitDialog fills the controls from them. SetTexts therefore has to
 * run before the dialog is initialised.
 */
#include "client/app/mark_result_dlg.h"

#include <QPushButton>

#include "client/app/client_dialog_units.h"
#include "platform/qt/dialog_units.h"

namespace client {
namespace {

constexpr std::string_view kSeparator = "halden\r\n";

}  // namespace

std::vector<MarkBodyPiece> SplitMarkBody(std::string_view body) {
  // Without this case a body lacking the separator would give an empty list and a blank report.
  if (body.find(kSeparator) == std::string_view::npos) return {{false, std::string(body)}};
  std::vector<MarkBodyPiece> pieces;
  size_t at = 0, end;
  // For "ahalden\r\nbrtfhalden\r\nc" the separators are found at 1 and 13 and the scan resumes at
  // 9, giving plain "a" and RTF "b"; "c" is dropped.
  while ((end = body.find(kSeparator, at)) != std::string_view::npos) {
    std::string_view piece = body.substr(at, end - at);
    // The size is tested first because size() - 3 would wrap for a shorter piece and substr would
    // throw.
    if (piece.size() >= 3 && piece.substr(piece.size() - 3) == "rtf")
      pieces.push_back({true, std::string(piece.substr(0, piece.size() - 3))});
    else
      pieces.push_back({false, std::string(piece)});
    at = end + kSeparator.size();
  }
  return pieces;
}

// The template uses "宋体" 9, not the client's "System" 10.
CMarkResultDlg::CMarkResultDlg(QWidget* owner) : CClientDialog(owner, {1, 1, true, 379, false, false}) {
  const platform::ui::DialogBaseUnits units = platform::ui::BaseUnitsFor(QStringLiteral("宋体"), 9);
  platform::ui::SizeInDialogUnits(this, 467, 433, units);
  heading_ = new examscreen::CTransparentEdit(this);
  heading_->setReadOnly(true);
  platform::ui::PlaceInDialogUnits(heading_, QRect(127, 45, 313, 22), units);
  editor_.Create(platform::ui::DluToPixels(QRect(8, 74, 449, 324), units), this, 1041);
  back_ = new examscreen::CHLBtnST(this);
  platform::ui::PlaceInDialogUnits(back_, QRect(402, 405, 61, 24), units);
  connect(back_, &QAbstractButton::clicked, this, [this] { done(1); });
  // The hidden save button and edit of the template.
  auto* save = new QPushButton(QStringLiteral("保存 "), this);
  platform::ui::PlaceInDialogUnits(save, QRect(329, 405, 61, 24), units);
  save->hide();
  connect(save, &QAbstractButton::clicked, this, [] { IgnoreCommand(); });
  hidden_ = new examscreen::CTransparentEdit(this);
  platform::ui::PlaceInDialogUnits(hidden_, QRect(5, 6, 62, 24), units);
  hidden_->hide();
  setWindowTitle(QStringLiteral("评分结果"));
}

CMarkResultDlg::~CMarkResultDlg() = default;

void CMarkResultDlg::SetTexts(const std::string& body, const std::string& heading) {
  body_ = body;
  headingText_ = heading;
}

void CMarkResultDlg::OnInitDialog() {
  heading_->SetEditFont(600, 30, 0, "黑体");
  editor_.ShowRuler(false);
  editor_.ShowToolbar(false);
  editor_.SetReadOnly(true);
  editor_.SetBkGnd(0xFFFFFF);
  back_->SetSkin(352, 353, 0, 351, 0, "", true);
  for (const MarkBodyPiece& piece : SplitMarkBody(body_)) {
    if (piece.rtf) {
      std::string rtf, fragment = piece.text;
      // A fragment is added by reading the whole document, appending to it and writing it back, so
      // earlier pieces are kept.
      editor_.GetRtf(rtf);
      editor_.AppendRtf(rtf, fragment);
      editor_.SetRtf(rtf);
    } else {
      std::string text = piece.text;
      editor_.SetSel(-1, -1);
      editor_.InsertTxt(text);
    }
  }
  editor_.SetSel(0, 0);
  heading_->SetText(headingText_);
}

}  // namespace client
