/*
 * Builds both layouts of the answer window at once and afterwards only shows and hides their
 * controls. ShowAnswerArea reads the sheet from the stored path and picks the layout, while
 * LoadEditors fills both editors whichever one is visible. The sheet path and the gap mode
 * therefore have to be set before those two calls. The mode stored by ShowAnswerArea later decides
 * which area is saved, and the save button's visibility decides whether going back asks first.
 */
#include "client/app/answer_entry_dlg.h"

#include "client/app/client_dialog_units.h"
#include "client/app/message_box_dlg.h"
#include "foundation/share/gap_text.h"
#include "platform/qt/dialog_units.h"

namespace client {
namespace {

constexpr int kGapTokenLength = 9;  // "HLGAP" and four characters

// A question stored as plain GBK text, as an RTF document the editors take
// (they refuse anything not starting with "{"): lines become paragraphs,
// the RTF's own characters are escaped, GBK bytes written as \'xx.
std::string QuestionRtf(const std::string& text) {
  if (!text.empty() && text.front() == '{') return text;
  static const char kHex[] = "0123456789abcdef";
  std::string rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0 ";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      // A CR LF pair counts as one line end, so "a\r\nb" gets one paragraph break and not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rtf += "\\par\n";
    } else if (c == '\n') {
      rtf += "\\par\n";
    } else if (c == '\\' || c == '{' || c == '}') {
      rtf += '\\';
      rtf += static_cast<char>(c);
    } else if (c >= 0x80) {
      rtf += "\\'";
      // The high half of the byte comes first: 0xCB gives "c" from 12 and "b" from 11.
      rtf += kHex[c >> 4];
      rtf += kHex[c & 15];
    } else {
      rtf += static_cast<char>(c);
    }
  }
  return rtf + "}";
}

}  // namespace

CAnswerEntryDlg::CAnswerEntryDlg(QWidget* owner) : CClientDialog(owner, {512, 384, false, 347, false, true}) {
  const auto pixels = [](const QRect& du) { return platform::ui::DluToPixels(du, ClientDialogUnits()); };
  narrow_.Create(pixels(QRect(386, 32, 112, 300)), this, 1109);
  wideArea_.Create(pixels(QRect(19, 160, 469, 169)), this, 1111);
  tall_.Create(pixels(QRect(23, 32, 322, 305)), this, 1112);
  wide_.Create(pixels(QRect(19, 30, 469, 104)), this, 1114);
  clock_ = new examscreen::CSegmentDisplay(this);
  Place(clock_, QRect(18, 354, 51, 16));
  save_ = IconButton(QRect(403, 354, 44, 16), 406, 405, 404);
  back_ = IconButton(QRect(450, 354, 44, 16), 272, 271, 270);
  connect(save_, &QAbstractButton::clicked, this, [this] { OnSave(); });
  connect(back_, &QAbstractButton::clicked, this, [this] { OnBack(); });
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
  ask_ = [this](const std::string& text) {
    CMessageBoxDlg box(this);
    return box.Show(text, 1, 10, "");
  };
}

CAnswerEntryDlg::~CAnswerEntryDlg() = default;

QWidget* CAnswerEntryDlg::Window(velmora::examscreen::CControlWnd& control) const {
  return control.GetControl();
}

void CAnswerEntryDlg::OnInitDialog() {
  remaining_ = 0;
  CoverDesktop();
}

void CAnswerEntryDlg::Open() {
  Prepare();
  show();
  raise();
}

void CAnswerEntryDlg::ShowAnswerArea(int topicIndex, int subIndex, int mode) {
  // Each call gets a fresh copy of the path, so nothing a control does to its argument reaches
  // sheetPath_ or the other control.
  std::string path = sheetPath_;
  wideArea_.HLInitAnswerControl(path);
  path = sheetPath_;
  narrow_.HLInitAnswerControl(path);
  // Everything is hidden first, so that no control of the other layout stays on screen after a
  // change of mode.
  for (velmora::examscreen::CControlWnd* control :
       std::initializer_list<velmora::examscreen::CControlWnd*>{&wideArea_, &narrow_, &tall_, &wide_})
    if (QWidget* w = Window(*control)) w->hide();
  save_->hide();
  mode_ = mode;
  // Any mode other than 0 gets the narrow area.
  velmora::examscreen::CHlhl& area = mode == 0 ? wideArea_ : narrow_;
  area.HLAdjustAnswerUI(topicIndex, subIndex);
  if (QWidget* w = Window(area)) w->show();
  if (QWidget* w = Window(mode == 0 ? wide_ : tall_)) w->show();
  if (mode == 0) save_->show();
  // The narrow layout has its own picture.
  SetPicture(mode == 0 ? 347 : 348);
}

void CAnswerEntryDlg::LoadEditors(const std::string& question) {
  tall_.ClearRtf();
  wide_.ClearRtf();
  const std::string rtf = QuestionRtf(question);
  // When the gap cannot be filled, the code below loads the plain question again, which leaves the
  // token readable in the text.
  if (gapMode_ && FillGap(rtf)) return;
  std::string text = rtf;
  tall_.SetRtf(text);
  text = rtf;
  wide_.SetRtf(text);
}

bool CAnswerEntryDlg::FillGap(const std::string& rtf) {
  std::string text = rtf;
  tall_.SetRtf(text);
  text = rtf;
  wide_.SetRtf(text);
  const int32_t atTall = tall_.FindText("HLGAP");
  const int32_t atWide = wide_.FindText("HLGAP");
  // The wide editor decides whether there is a gap at all. The tall one is filled only if the
  // token was found there too.
  if (atWide < 0) return false;
  if (atTall >= 0) tall_.SetSel(atTall, atTall + kGapTokenLength);
  // The selection serves twice: it is read as the token that names the value, then replaced by
  // InsertTxt. A token found at 20 is selected from 20 to 29.
  wide_.SetSel(atWide, atWide + kGapTokenLength);
  std::string token;
  wide_.GetSelTxt(token);
  const std::optional<std::string> entries = foundation::ReadGapText();
  if (!entries) return false;
  std::string value = foundation::GapValue(*entries, token);
  if (atTall >= 0) {
    std::string copy = value;
    tall_.InsertTxt(copy);
  }
  wide_.InsertTxt(value);
  return true;
}

void CAnswerEntryDlg::StartClock(int seconds) {
  using examscreen::RGB;
  // Stops a countdown still running, so that its ticks do not fall into the new one.
  timer_->Stop();
  clock_->SetColours(RGB(235, 235, 160), RGB(0, 100, 255));
  clock_->SetBackColour(RGB(234, 232, 219));
  clock_->SetText("00:00");
  clock_->ModifyDisplayStyle(0, 1);
  remaining_ = seconds;
  timer_->Start(1000);
}

// Shows the value before counting down: from 3 the ticks show 3, 2 and 1, and the timer stops on
// the third. A start at 0 shows one tick and stops.
void CAnswerEntryDlg::OnTimer() {
  clock_->SetText(CountdownText(remaining_));
  if (remaining_ <= 1) timer_->Stop();
  --remaining_;
}

void CAnswerEntryDlg::OnSave() { (mode_ == 0 ? wideArea_ : narrow_).FeltranSaveToXml(); }

void CAnswerEntryDlg::OnBack() {
  // The button shows only in mode 0, so the narrow layout goes back without asking.
  if (save_->isVisible() &&
      ask_("返回答题主界面，未保存的数据将丢失。\r\n确认：返回答题主界面\r\n返回：继续做答本题") != 1)
    return;
  if (QWidget* parent = parentWidget()) parent->show();
  CloseAndNotifyParent(this, 0);
}

}  // namespace client
