/*
 * Runs the exam screen of one candidate: a frameless dialog built from a template, filled from the
 * exam context, and closed with a code posted to its owner. SetExamContext must come before
 * Create, which builds the controls, checks and opens the paper, makes the question list and
 * answer sheet, and starts the timing the mode needs. Question choices arrive as bus messages and
 * button clicks through OnCommand; both work on current_, a copy of the question on show. The flag
 * gone_ marks a closed screen, after which messages and message boxes are dropped.
 */
#include "client/examscreen/screen/exam_screen_dlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "client/examscreen/screen/question_start.h"
#include "client/examscreen/screen/question_text.h"
#include "client/link/client_messages.h"
#include "client/pictures/client_pictures.h"
#include "client/pictures/picture_file.h"
#include "foundation/xml/answer_sheet_format.h"
#include "platform/fs/fs.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace velmora::examscreen {

namespace {

using ::examscreen::RGB;

platform::ui::DialogBaseUnits Units() { return ScreenUnits(); }

// The bottom row, right of the clock, in this order.
constexpr int kBottomRow[] = {IDC_PREV_QUIZ, IDC_NEXT_QUIZ, IDC_CHECK_QUIZ, IDC_MARK_SCROLL, IDC_SCROLL, IDC_HAND_UP, IDC_LEAVE};

// Reads one switch of the settings. A position past the end gives '\0', which matches none of the
// digit characters the callers test for, so the switch counts as not set.
char TestSet(const EnvRuleInfo& settings, size_t position) {
  return position < sizeof settings.TestSets ? settings.TestSets[position] : '\0';
}

// The record fields have a fixed width and may fill it without a terminating zero, so the read
// stops at the zero or at the width, whichever comes first.
std::string Field(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
// Takes the width from sizeof, so f must be a char array member; with a pointer it would cut the
// text at the pointer's size.
#define FIELD(f) Field(f, sizeof f)

// The work folder line as it fits the line under the question: the drive
// path beside this machine's path only when there is room for both; a path
// longer than the line keeps its start and its last folders, the ones that
// tell questions apart.
std::string FittingFolderLine(const QWidget& line, const std::string& folder) {
  const QFontMetrics metrics(line.font());
  // Measured in pixels with the line's own font, so the font must be set before the text is
  // fitted; OnInitDialog does that before a question is displayed.
  const int room = line.contentsRect().width() - 2;  // the document's margins
  const QString both = platform::ui::FromGbk(WorkFolderLine(folder, true));
  if (metrics.horizontalAdvance(both) <= room) return platform::ui::ToGbk(both);
  const QString local = platform::ui::FromGbk(WorkFolderLine(folder, false));
  return platform::ui::ToGbk(metrics.elidedText(local, Qt::ElideMiddle, room));
}

}  // namespace

// Looks the layout up by id; an unknown id gets the second entry, 354. The table is static, so
// Create can keep a pointer to the result for the life of the screen. Sizes and places are in
// dialog units, not pixels.
const ScreenTemplate& TemplateById(int id) {
  static const ScreenTemplate templates[] = {
      {130, 512, 394, QRect(161, 100, 320, 195), QRect(19, 76, 118, 229), QRect(386, 19, 93, 42)},
      {354, 512, 391, QRect(25, 72, 320, 192), QRect(373, 118, 131, 230), QRect(36, 359, 54, 20)},
      {421, 640, 514, QRect(25, 85, 419, 270), QRect(464, 150, 168, 305), QRect(45, 473, 54, 20)},
      {422, 720, 452, QRect(25, 81, 465, 233), QRect(523, 131, 187, 268), QRect(56, 414, 54, 20)},
  };
  for (const ScreenTemplate& t : templates) {
    if (t.id == id) return t;
  }
  return templates[1];
}

// The one scale for the whole screen. Window size, controls and texts must be converted with the
// same units, or they drift apart from each other.
platform::ui::DialogBaseUnits ScreenUnits() { return platform::ui::BaseUnitsFor(QStringLiteral("System"), 9); }

// Gives a button's place in dialog units, or an empty rectangle for an id it does not know. Places
// hang on the editor and the clock: in template 354 the editor starts at 72 and is 192 high, so
// the option row lies at 72 + 192 + 6 = 270.
QRect ScreenButtonPlace(const ScreenTemplate& t, int id) {
  const QRect& e = t.editor;
  // The option row below the question, the start buttons beside it, the
  // media buttons at its right end.
  const int row = e.y() + e.height() + 6;
  switch (id) {
    case IDC_QUIZ_START: return QRect(e.x() + 140, row, 42, 18);
    case IDC_QUIZ_RESET: return QRect(e.x() + 186, row, 42, 18);
    case IDC_HANZI_EXIT: return QRect(e.x() + 232, row, 42, 18);
    case IDC_PLAY_FILE: return QRect(e.x() + e.width() - 44, row, 20, 18);
    case IDC_REC_FILE: return QRect(e.x() + e.width() - 22, row, 20, 18);
    case IDC_QUIZ_DEMO: return QRect(e.x() + 278, row, 42, 18);
    case IDC_ATTACH: return QRect(e.x() + e.width() - 90, row, 42, 18);
    case IDC_MIN: return QRect(t.width - 16, 2, 14, 12);
    default: break;
  }
  const int x = t.clock.x() + t.clock.width() + 10;
  // Shares the width right of the clock among seven buttons. Template 354: x = 36 + 54 + 10 = 100,
  // step = (512 - 100 - 8) / 7 = 57, so the buttons start at 100, 157, 214 and so on, each 53 wide
  // with a gap of 4. The floor of 30 keeps a button at least 26 wide.
  const int step = std::max(30, (t.width - x - 8) / 7);
  for (int i = 0; i < 7; ++i)
    if (kBottomRow[i] == id) return QRect(x + i * step, t.height - 28, step - 4, 18);
  return QRect();
}

// Chooses the marking kind from two sources. A '1' at position 22 gives 535 whatever the paper
// says; otherwise 535 stored at offset 8 of Temp.TTS wins; otherwise the digit itself counts, so
// '3' gives 3. testSets must hold at least 23 characters.
int MarkingKindOf(std::string_view tempTts, const char* testSets) {
  const char kind = testSets[22];
  if (kind == '1') return 535;
  // Zero-filled and copied up to the shorter length, so a Temp.TTS too short to reach offset 8
  // reads as 0 there and the digit decides, while a longer file is cut at the block's end.
  uint8_t block[1128] = {};
  std::memcpy(block, tempTts.data(), std::min(tempTts.size(), sizeof block));
  if (foundation::ReadInt32(block + 8) == 535) return 535;
  return kind - '0';
}

CExamScreenDlg::CExamScreenDlg(QWidget* owner) : QDialog(owner) {
  setWindowFlag(Qt::FramelessWindowHint);
  // The handle is the address for messages to this screen: the question panel posts to it, and the
  // handler passes them to OnMessage.
  handle_ = platform::ui::MessageBus::Attach(
      this, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam l) { return OnMessage(id, w, l); });
}

CExamScreenDlg::~CExamScreenDlg() {
  // QDialog's destructor hides the screen, which ends the editing of a
  // focused blank: by then the paper has gone, so the blanks are written now.
  if (fillIn_) fillIn_->Release();
  // The handler attached in the constructor captures this, so it has to be taken off the bus
  // before the object is gone.
  platform::ui::MessageBus::Detach(handle_);
}

// Has to run before Create: OnInitDialog reads the paper folder, the candidate and the switches
// from these members while it sets up the screen.
bool CExamScreenDlg::SetExamContext(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                                    const EnvRuleEntry& entry, const ExamExtraRecord& extra) {
  settings_ = settings;
  candidate_ = candidate;
  entry_ = entry;
  extra_ = extra;
  return true;
}

// The paper folder with a closing backslash, so that file names can be appended directly. Calls
// that take the bare folder pass the PaperFolder field itself instead.
std::string CExamScreenDlg::Folder() const {
  std::string folder = FIELD(settings_.PaperFolder);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// Returns the box's answer, or 0 when no box was shown. boxesUp_ counts the boxes still open,
// nested ones included, so that CloseExamScreen knows how many to end. The screen may have been
// closed by the time a box returns.
int CExamScreenDlg::ShowMessage(const std::string& gbk, int mode, int seconds) {
  if (gone_ || !messageBox) return 0;  // nothing of a closed screen shows
  Busy busy(*this);
  ++boxesUp_;
  const int answer = messageBox(gbk, mode, seconds);
  --boxesUp_;
  return answer;
}

// Makes a button whose clicks go to OnCommand with its id, and records it for button(). The object
// name is the id in decimal, so a button can also be found by number.
CHLBtnST* CExamScreenDlg::AddButton(int id, const QRect& dlu, const char* caption) {
  auto* button = new CHLBtnST(this);
  button->setText(platform::ui::FromGbk(caption));
  button->setObjectName(QString::number(id));
  platform::ui::PlaceInDialogUnits(button, dlu, Units());
  QObject::connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
  buttons_.emplace_back(id, button);
  return button;
}

CTransparentEdit* CExamScreenDlg::AddText(int id, const QRect& dlu) {
  auto* edit = new CTransparentEdit(this);
  platform::ui::PlaceInDialogUnits(edit, dlu, Units());
  texts_.emplace_back(id, edit);
  return edit;
}

// Gives nullptr for an id that was not added. The callers here use the result at once, so an id
// they name, also in the tables of OnInitDialog, must first be added in BuildControls.
CHLBtnST* CExamScreenDlg::button(int id) const {
  for (auto& [key, b] : buttons_) {
    if (key == id) return b;
  }
  return nullptr;
}

CTransparentEdit* CExamScreenDlg::text(int id) const {
  for (auto& [key, t] : texts_) {
    if (key == id) return t;
  }
  return nullptr;
}

// Creates and places the controls but fills in no exam data; OnInitDialog does that. template_
// must be set first.
void CExamScreenDlg::BuildControls() {
  const ScreenTemplate& t = *template_;
  const auto units = Units();
  platform::ui::SizeInDialogUnits(this, t.width, t.height, units);
  const QRect e = t.editor, p = t.panel, c = t.clock;

  // The three controls share the editor's rectangle, so whichever does not belong to the question
  // has to be hidden. OnInitDialog hides the last two and DisplayCurrentQuestion hides the typing
  // control again.
  editor_.Create(platform::ui::DluToPixels(e, units), this, IDC_QUESTION_EDITOR);
  typing_.Create(platform::ui::DluToPixels(e, units), this, IDC_TYPING);
  answerArea_.Create(platform::ui::DluToPixels(e, units), this, IDC_ANSWER_AREA);

  panel_ = new CQuestionNavPanel(this);
  platform::ui::PlaceInDialogUnits(panel_, p, units);
  // The choice goes through the message bus instead of calling OnSelectQuestion directly. The
  // question travels in wParam and its group in lParam, the order in which OnMessage unpacks them.
  panel_->onSelect = [this](int question, int category) {
    platform::ui::MessageBus::Post(handle_, WM_EXAM_SELECT_QUESTION, static_cast<platform::ui::WParam>(question),
                                   category);
  };

  clock_ = new CSegmentDisplay(this);
  platform::ui::PlaceInDialogUnits(clock_, c, units);
  progress_ = new CGradientProgress(this);
  platform::ui::PlaceInDialogUnits(progress_, QRect(e.x(), t.height - 40, e.width(), 6), units);

  // The option row below the question, the start buttons beside it, the
  // media buttons at its right end.
  const int row = e.y() + e.height() + 6;
  const char letters[] = "ABCDEF";
  // The ids jump from 1029 to 1037, so they are listed and cannot be computed from the index.
  const int optionIds[] = {1026, 1027, 1028, 1029, 1037, 1038};
  for (int i = 0; i < 6; ++i) {
    options_[i] = new CToggleIconButton(this);
    options_[i]->setObjectName(QString::number(optionIds[i]));
    options_[i]->setAccessibleName(QString(QChar(letters[i])));  // its face is a picture
    platform::ui::PlaceInDialogUnits(options_[i], QRect(e.x() + i * 22, row, 20, 18), units);
  }
  // A fill-in question's blanks take the option row (and the row below,
  // free for list questions), left of the attachment and media buttons.
  fillIn_ = new CFillInEntries(this);
  // The attachment button starts 90 units before the editor's right edge, so a width of 92 less
  // leaves a gap of 2. In template 354 the blanks end at 25 + 228 = 253 and the button starts at
  // 255.
  platform::ui::PlaceInDialogUnits(fillIn_, QRect(e.x(), row, e.width() - 92, 40), units);
  // The mark goes by the question the blanks belong to, not by current_, so it lands on the right
  // entry while the screen moves between questions.
  fillIn_->onAnswered = [this](const ExamQuestionItem& q, bool answered) {
    navigator_.MarkAnswered(q.groupIndex, q.indexInGroup, answered);
  };
  fillIn_->onError = [this](const std::string& text) { ShowMessage(text, 0, 10); };
  AddButton(IDC_QUIZ_START, ScreenButtonPlace(t, IDC_QUIZ_START), "QUIZ_START");
  AddButton(IDC_QUIZ_RESET, ScreenButtonPlace(t, IDC_QUIZ_RESET), "QUIZ_RESET");
  AddButton(IDC_HANZI_EXIT, ScreenButtonPlace(t, IDC_HANZI_EXIT), "HANZI_EXIT");
  AddButton(IDC_PLAY_FILE, ScreenButtonPlace(t, IDC_PLAY_FILE), "PLAY_FILE");
  AddButton(IDC_REC_FILE, ScreenButtonPlace(t, IDC_REC_FILE), "REC_FILE");
  AddButton(IDC_QUIZ_DEMO, ScreenButtonPlace(t, IDC_QUIZ_DEMO), "QUIZ_DEMO");
  AddButton(IDC_ATTACH, ScreenButtonPlace(t, IDC_ATTACH), t.id == 130 ? "ATTACH" : "VIEW_ATTACH");
  // Lies in the lower part of the space given to the blanks. The two do not compete:
  // DisplayCurrentQuestion shows this line for operation questions and hides it for the others.
  AddText(IDC_ANSWER_TEXT, QRect(e.x(), row + 22, e.width(), 12));

  // Paired by index with kBottomRow, so a change of order there needs the same change here.
  const char* captions[] = {"PREV_QUIZ", "NEXT_QUIZ", "Check Quiz", "Mark Scroll", "SCROLL", "Hand UP", "退出"};
  for (int i = 0; i < 7; ++i) AddButton(kBottomRow[i], ScreenButtonPlace(t, kBottomRow[i]), captions[i]);

  // The candidate at the top right, the title at the top left, Min in the corner.
  const int textIds[] = {IDC_NAME, IDC_NUMBER, IDC_CCID, IDC_TIMES, IDC_ADDRESS, IDC_HOST};
  for (int i = 0; i < 6; ++i) AddText(textIds[i], QRect(p.x(), 8 + i * 13, p.width() - 40, 12));
  photo_ = new ::client::CPhotoFrame(this);
  platform::ui::PlaceInDialogUnits(photo_, QRect(p.x() + p.width() - 36, 8, 34, 44), units);
  AddText(IDC_TITLE, QRect(e.x(), 10, e.width(), 14));
  AddButton(IDC_MIN, ScreenButtonPlace(t, IDC_MIN), "Min");
}

// A false result means the screen is not up. Where the paper, the list or the answer sheet failed,
// the screen has by then closed itself and posted its code to the owner.
bool CExamScreenDlg::Create(int templateId) {
  ::client::InitClientPictures();  // the skins load their faces at once
  template_ = &TemplateById(templateId);
  BuildControls();
  return OnInitDialog();
}

// Works in an order that later steps rely on: faces and texts, the paper files, the question list,
// the answer sheet made from that list, the navigator, then the mode's buttons and timing, and at
// the end the first selection and the showing of the window. A failure in the paper steps closes
// the screen with its own code before returning false.
bool CExamScreenDlg::OnInitDialog() {
  struct Skin {
    int id, a, b, c, d;
    bool transparent;
  } skins[] = {{IDC_SCROLL, 244, 246, 245, 257, false},      {IDC_HAND_UP, 250, 249, 248, 0, false},
               {IDC_QUIZ_START, 247, 255, 254, 256, false},  {IDC_QUIZ_RESET, 253, 252, 251, 0, false},
               {IDC_QUIZ_DEMO, 410, 409, 407, 408, false},   {IDC_ATTACH, 420, 419, 417, 418, false},
               {IDC_HANZI_EXIT, 307, 310, 308, 309, false},  {IDC_PLAY_FILE, 339, 342, 340, 341, true},
               {IDC_REC_FILE, 335, 338, 336, 337, true},     {IDC_CHECK_QUIZ, 363, 362, 360, 361, false},
               {IDC_MARK_SCROLL, 367, 366, 364, 365, false}, {IDC_PREV_QUIZ, 368, 375, 373, 374, false},
               {IDC_NEXT_QUIZ, 372, 371, 369, 370, false},   {IDC_MIN, 395, 395, 395, 395, true}};
  // IDC_LEAVE is not in the table: it starts hidden and gets its faces further down, in the review
  // and practice branches that show it.
  for (const Skin& s : skins) {
    CHLBtnST* b = button(s.id);
    b->SetSkin(s.a, s.b, s.c, s.d, 0, "", s.transparent);  // the faces carry their words
  }
  struct Font {
    int id, weight, height, width;
    const char* face;
  } fonts[] = {{IDC_NAME, 300, 18, 8, "宋体"},   {IDC_TITLE, 300, 18, 8, "宋体"}, {IDC_HOST, 300, 18, 8, "宋体"},
               {IDC_NUMBER, 500, 18, 7, "黑体"}, {IDC_CCID, 500, 18, 7, "黑体"},  {IDC_TIMES, 500, 18, 7, "黑体"},
               {IDC_ANSWER_TEXT, 300, 20, 8, "宋体"}, {IDC_ADDRESS, 500, 18, 7, "黑体"}};
  for (const Font& f : fonts) text(f.id)->SetEditFont(f.weight, f.height, f.width, f.face);

  text(IDC_NAME)->SetText(FIELD(candidate_.ExamineeName));
  text(IDC_NUMBER)->SetText(FIELD(candidate_.ExamineeID));
  text(IDC_CCID)->SetText(FIELD(candidate_.TestCCID));
  text(IDC_TIMES)->SetText(FIELD(candidate_.StartTime) + " - " + FIELD(candidate_.EndTime));
  text(IDC_TITLE)->SetText(FIELD(settings_.EnvText20));
  std::string address, host;  // this PC's; in practice and review replaced by the start data below
  GetStationAddress(&address, &host);
  text(IDC_ADDRESS)->SetText(address);
  text(IDC_HOST)->SetText(host);
  const char kind = TestSet(settings_, 22);
  // For these two kinds the address line carries the entry's date, padded to a fixed form: year
  // 2024, month 3, day 5 gives 2024-03-05. The host line has nothing to show then.
  if (kind == '3' || kind == '4') {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", entry_.Year, entry_.Month, entry_.Day);
    text(IDC_ADDRESS)->SetText(date);
    text(IDC_HOST)->hide();
  }

  clock_->SetColours(RGB(235, 235, 160), RGB(0, 100, 255));
  clock_->SetBackColour(RGB(234, 232, 219));
  clock_->SetText("00:00");
  clock_->ModifyDisplayStyle(0, 1);
  progress_->SetRange(0, 100);
  progress_->SetPos(0);

  programFolder_ = platform::fs::FromNative(platform::fs::ProgramFolder());
  if (programFolder_.empty() || programFolder_.back() != '\\') programFolder_ += '\\';
  photoPath_ = ::client::PhotoPath(FIELD(settings_.PaperFolder), FIELD(candidate_.ExamineeID));
  photo_->SetPath(photoPath_);

  const int optionIcons[6][2] = {{182, 181}, {204, 203}, {206, 205}, {202, 207}, {210, 209}, {208, 211}};
  for (int i = 0; i < 6; ++i) {
    options_[i]->SetIcons(optionIcons[i][0], optionIcons[i][1]);
    options_[i]->SetLetter(static_cast<char>('A' + i));
  }

  button(IDC_HANZI_EXIT)->hide();
  if (typing_.GetControl()) typing_.QuestionShown();
  text(IDC_ANSWER_TEXT)->hide();
  if (answerArea_.GetControl()) answerArea_.GetControl()->hide();
  if (typing_.GetControl()) typing_.GetControl()->hide();
  progress_->hide();
  for (int id : {IDC_QUIZ_START, IDC_QUIZ_RESET, IDC_QUIZ_DEMO}) {
    button(id)->setEnabled(false);
    button(id)->hide();
  }
  for (int id : {IDC_PLAY_FILE, IDC_REC_FILE, IDC_LEAVE, IDC_MARK_SCROLL}) button(id)->hide();
  for (auto* o : options_) o->hide();
  // Tells OnSelectQuestion that there is no question to leave yet, so the first selection saves
  // and marks nothing for an empty current_.
  selected_ = false;
  if (IsExamMode()) button(IDC_SCROLL)->setEnabled(false);
  editor_.ShowRuler(false);
  editor_.ShowToolbar(false);
  editor_.SetReadOnly(true);
  editor_.SetBkGnd(static_cast<int32_t>(RGB(255, 255, 255)));

  // The paper: Temp.TTS gives the marking kind, KSSJ.TTS and SYSMENU.TTS must be there.
  std::string temp;
  if (!platform::fs::Exists(Folder() + "Temp.TTS") || !platform::fs::ReadWholeFile(Folder() + "Temp.TTS", temp)) {
    ShowMessage(kMessagePaperFiles, 0, 10);
    CloseExamScreen(kCloseNoPaperFiles, false);
    return false;
  }
  markingKind_ = MarkingKindOf(temp, settings_.TestSets);
  list_.clear();
  kssjPath_ = Folder() + "KSSJ.TTS";
  sysmenuPath_ = Folder() + "SYSMENU.TTS";
  if (!platform::fs::Exists(kssjPath_) || !platform::fs::Exists(sysmenuPath_)) {
    ShowMessage(kMessagePaperFiles, 0, 10);
    CloseExamScreen(kCloseNoPaperFiles, false);
    return false;
  }

  paper_.Open(paperKey_, FIELD(settings_.PaperFolder));
  QuestionListHooks listHooks;
  listHooks.startMode = TestSet(settings_, 3);
  listHooks.paperFolder = FIELD(settings_.PaperFolder);
  listHooks.show = [this](const std::string& text, int seconds) { ShowMessage(text, 0, seconds); };
  listHooks.programForKind = hooks.programForKind;
  listHooks.prepareWeb = [this](const ExamQuestionItem& item, const std::string& p) { return PrepareWebQuestion(item, p); };
  listHooks.prepareImageEditor = [this](const ExamQuestionItem& item, const std::string& p) {
    return PrepareImageEditorQuestion(item, p);
  };
  // The list must be complete before the steps below: the browser check, the answer sheet and the
  // navigator are all made from it.
  if (!BuildQuestionList(paper_, listHooks, &list_)) {
    CloseExamScreen(kCloseNoQuestionList, false);
    return false;
  }
  questionEnv_.SetHasBrowserQuestion(std::any_of(list_.begin(), list_.end(), [](const ExamQuestionItem& q) {
    return q.categoryType == foundation::kCategoryOperation && q.kind == 7;
  }));
  // A sheet that is already there counts as success, so entering the exam again keeps it.
  if (!CreateAnswerSheet()) {
    ShowMessage(kMessageAnswerSheet, 0, 10);
    CloseExamScreen(kCloseNoAnswerSheet, false);
    return false;
  }
  sheetPath_ = foundation::answersheet::SheetPath(FIELD(settings_.PaperFolder), FIELD(candidate_.ExamineeID));
  navigator_.Attach(panel_);
  navigator_.Build(list_);
  CreateWorkPanel();
  LoadInputMethodList();
  RemoveOldHostsBlock();

  if (!IsExamMode()) {
    text(IDC_ADDRESS)->SetText(FIELD(candidate_.IpAddr));
    text(IDC_HOST)->SetText(FIELD(candidate_.WSDirect));
  }
  if (review_) {
    QRect r = clock_->geometry();
    // These are pixels, unlike the template's units. The clock moves up by 10 and loses 60 of its
    // width but stays at least 20 wide: a width of 70 becomes 20, not 10.
    clock_->setGeometry(r.x(), r.y() - 10, std::max(20, r.width() - 60), r.height());
    clock_->SetColours(RGB(245, 249, 249), RGB(246, 248, 250));
    clock_->SetBackColour(RGB(234, 232, 219));
    clock_->SetText(kReviewClockText);
    button(IDC_SCROLL)->hide();
    progress_->hide();
    button(IDC_LEAVE)->show();
    button(IDC_LEAVE)->SetSkin(353, 352, 351, 0, 0, "", false);
    for (int id : {IDC_QUIZ_RESET, IDC_REC_FILE}) {
      // Hiding or disabling would not last, since DisplayCurrentQuestion enables and shows these
      // buttons again for questions that use them. An empty rectangle keeps them out of sight even
      // then.
      button(id)->setGeometry(QRect());
      button(id)->setEnabled(false);
    }
  } else {
    // In practice the switch at position 5 decides about the mark button; outside practice
    // EnvValue6 does.
    if (practice_) {
      button(IDC_LEAVE)->show();
      button(IDC_LEAVE)->SetSkin(353, 352, 351, 0, 0, "", false);
      if (TestSet(settings_, 5) == '1') button(IDC_MARK_SCROLL)->show();
    } else if (settings_.EnvValue6 == 1) {
      button(IDC_MARK_SCROLL)->show();
    }
    // A resumed exam skips the browser preparation. A hook, where set, takes the place of the
    // screen's own step, here and for the countdown below.
    if (!resume_) hooks.prepareBrowser ? hooks.prepareBrowser(*this) : PrepareBrowser();
    if (hooks.startCountdown) {
      // With the hook set, StartTimeKeeping is not called at all. Without it, time is kept here
      // for practice and database exams, and a failure returns before a question is selected or
      // the window is shown.
      hooks.startCountdown(*this);
    } else if ((practice_ || database_) && !StartTimeKeeping()) {
      return false;
    }
    StartTestModeTimer();
  }

  navigator_.SelectNext();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Lines up the two centres. On a 1920 x 1080 screen at the origin, a window of 800 x 600 goes
    // to (959 - 399, 539 - 299) = (560, 240).
    move(screen->geometry().center() - rect().center());
  }
  // A template a few pixels taller than the screen loses its bottom edge,
  // never the top or the buttons.
  platform::ui::FitOnScreen(this);
  show();
  raise();
  if (parentWidget()) parentWidget()->show();
  StartOwnerTimer();
  return true;
}

// Makes the candidate's answer sheet unless one exists; an existing sheet is left untouched, and
// with it what it already holds. Fails without a paper folder, without a question count or when
// the file cannot be created. list_ must be built first.
bool CExamScreenDlg::CreateAnswerSheet() {
  const std::string folder = FIELD(settings_.PaperFolder);
  if (folder.empty()) return false;
  const std::string path = foundation::answersheet::SheetPath(folder, FIELD(candidate_.ExamineeID));
  if (platform::fs::Exists(path)) return true;
  foundation::CExamPaper reader;
  reader.Open(paperKey_, folder);
  int total = 0;
  if (!paper_.GetQuizTotalCount(&total)) return false;
  std::vector<foundation::answersheet::SheetQuestion> questions;
  // Bounded by both the paper's count and the list: with a count of 50 and 48 listed questions, 48
  // entries are written and the list is not read past its end.
  for (int n = 0; n < total && n < static_cast<int>(list_.size()); ++n) {
    foundation::answersheet::SheetQuestion q;
    q.topicIndex = list_[n].categoryIndex;
    q.topicSubIndex = list_[n].questionIndex;
    q.quizId = list_[n].QuizID;
    reader.GetQuestion_Info(q.topicIndex, q.topicSubIndex, 'D', &q.sectionD);
    questions.push_back(std::move(q));
  }
  const std::string text = foundation::answersheet::BuildSheetText(
      {FIELD(candidate_.ExamineeID), FIELD(candidate_.testflag), ""}, questions);
  return foundation::answersheet::CreateSheet(path, text) != foundation::answersheet::CreateResult::kFailed;
}

// Leaves the old question first, while current_ still names it, then loads the new text, and only
// then changes current_ and the controls. The result is 1 even when the question is not found.
platform::ui::LParam CExamScreenDlg::OnSelectQuestion(int indexInGroup, int group) {
  if (selected_) fillIn_->SaveAll();  // the blanks of the question left
  if (selected_ && IsExamMode()) {
    UpdateQuestionTrace();
    if (TestSet(settings_, 16) == 1) NotifyQuestionLeft(indexInGroup, group);
  }
  // Read after SaveAll, so blanks just written count towards the mark. Operation questions are
  // left out here, and if the check fails the mark stays as it was.
  if (selected_ && current_.categoryType != foundation::kCategoryOperation) {
    int done = 0;
    if (paper_.CheckQuestionHaveDone(current_.categoryIndex, current_.questionIndex, &done)) {
      navigator_.MarkAnswered(current_.groupIndex, current_.indexInGroup, done == 1);
    }
  }
  const ExamQuestionItem* item = FindQuestion(list_, indexInGroup, group);
  // The old question has been saved but stays current and on show, because nothing of the screen
  // has changed yet.
  if (!item) return 1;
  std::string rtf;
  paper_.GetQuestion_Rtf(item->categoryIndex, item->questionIndex, &rtf);
  // The typing control brings its own text area, so the question goes to it and not to the editor.
  // It gets the candidate, key, text, minutes and folder before it is shown.
  if (item->categoryType == foundation::kCategoryOperation && item->kind == foundation::kKindChineseInput) {
    typing_.SetCandidateNumber(FIELD(candidate_.ExamineeID));
    typing_.SetPaperKey(paperKey_);
    typing_.SetQuestionRtf(rtf);
    typing_.SetTypingMinutes(std::to_string(settings_.EnvValue11));
    typing_.SetPaperFolder(FIELD(settings_.PaperFolder));
    typing_.Show();
  } else if (!FillGapText(rtf)) {
    LoadQuestionText(editor_, rtf);
    editor_.SetSel(0, 0);
  }
  // A copy, so current_ stays valid when CloseExamScreen clears list_.
  current_ = *item;
  selected_ = true;
  // The mark is read for the new question too, so an answer that is already in the paper shows on
  // the panel as soon as the question is opened.
  if (current_.categoryType != foundation::kCategoryOperation) {
    int done = 0;
    if (paper_.CheckQuestionHaveDone(current_.categoryIndex, current_.questionIndex, &done)) {
      navigator_.MarkAnswered(current_.groupIndex, current_.indexInGroup, done == 1);
    }
  }
  DisplayCurrentQuestion();
  return 1;
}

// Sets up the buttons for current_ in four cases: typing, operation kinds 1024 to 1031, other
// operation questions, and the rest, which have neither start nor reset. It hides first and shows
// afterwards, so nothing stays from the question before. ShowOptions finishes the work and may
// bring the attachment button back.
void CExamScreenDlg::DisplayCurrentQuestion() {
  const ExamQuestionItem& q = current_;
  if (typing_.GetControl()) typing_.QuestionShown();
  for (int id : {IDC_QUIZ_RESET, IDC_QUIZ_START, IDC_HANZI_EXIT, IDC_QUIZ_DEMO, IDC_ATTACH}) button(id)->hide();
  std::string media, record;
  paper_.GetQuestion_Info(q.categoryIndex, q.questionIndex, 'O', &media);
  paper_.GetQuestion_Info(q.categoryIndex, q.questionIndex, 'B', &record);
  button(IDC_PLAY_FILE)->setVisible(!media.empty());
  button(IDC_REC_FILE)->setVisible(!record.empty());
  CHLBtnST* start = button(IDC_QUIZ_START);
  CHLBtnST* reset = button(IDC_QUIZ_RESET);
  const bool operation = q.categoryType == foundation::kCategoryOperation;
  const bool typing = operation && q.kind == foundation::kKindChineseInput;
  // The typing control shows itself for its question and covers the editor.
  if (!typing && typing_.GetControl()) typing_.GetControl()->hide();
  if (typing) {
    // The start button appears only while the typing control allows a start. The state is asked
    // before PrepareStart is called.
    const bool enabled = typing_.GetControl() && typing_.IsStartEnabled() != 0;
    start->setEnabled(enabled);
    start->setVisible(enabled);
    typing_.PrepareStart();
    editor_.ClearRtf();
  } else if (operation && q.kind >= 1024 && q.kind <= 1031) {
    start->setEnabled(true);
    start->show();
  } else if (operation) {
    reset->setEnabled(true);
    reset->show();
    // Disabled only when both conditions hold: a question that is not launchable under start mode
    // '2'. With another mode, or with launchable set, it can be pressed.
    start->setEnabled(q.launchable != 0 || TestSet(settings_, 3) != '2');
    start->show();
  } else {
    for (CHLBtnST* b : {reset, start}) {
      b->setEnabled(false);
      b->hide();
    }
  }
  CTransparentEdit* answer = text(IDC_ANSWER_TEXT);
  if (operation) {
    const std::string folder = Folder() + q.folderName;
    // The demo is offered only if its program lies in the question's own folder. It must be
    // enabled as well as shown, because OnInitDialog disabled it.
    if (platform::fs::Exists(folder + "\\HLDEMO.EXE")) {
      button(IDC_QUIZ_DEMO)->setEnabled(true);
      button(IDC_QUIZ_DEMO)->show();
    }
    if (!typing) {
      answer->SetTextColour(RGB(0, 0, 0));
      answer->SetText(FittingFolderLine(*answer, QuestionWorkFolder(FIELD(settings_.PaperFolder), q.folderName)));
      answer->DisableFocus();
      answer->show();
    }
  } else {
    answer->SetText("");
    answer->hide();
  }
  // Qt counts a button as visible only if its window is showing too, so a screen still hidden does
  // not hand out the focus.
  if (start->isVisible()) start->setFocus();
  ShowOptions(q);
}

// Shows the answer controls and the stored answer. Type 0 stores one letter, type 1 one position
// per option, type 3 Y or N; other types get no option buttons.
void CExamScreenDlg::ShowOptions(const ExamQuestionItem& q) {
  button(IDC_ATTACH)->hide();
  for (auto* o : options_) {
    o->hide();
    o->SetOff();
  }
  // Called before the type is tested, so the blanks hear of every question and do not keep the
  // previous one when a choice question follows.
  fillIn_->ShowQuestion(&paper_, q, Folder() + "hllstbin.Dat");
  const int type = q.categoryType;
  if (type != 0 && type != 1 && type != 3) return;
  std::string answer;
  paper_.GetChoiceQuizResult(q.categoryIndex, q.questionIndex, &answer);
  if (type == 3) {
    // Borrows the first two option buttons for yes and no, with faces of their own.
    options_[0]->SetIcons(311, 314);
    options_[1]->SetIcons(313, 312);
    options_[0]->show();
    options_[1]->show();
    if (!answer.empty() && answer[0] == 'Y') options_[0]->SetOn();
    if (!answer.empty() && answer[0] == 'N') options_[1]->SetOn();
    return;
  }
  // The usual faces are set again each time, because a yes or no question may have replaced the
  // first two.
  const int optionIcons[6][2] = {{182, 181}, {204, 203}, {206, 205}, {202, 207}, {210, 209}, {208, 211}};
  for (int i = 0; i < 6; ++i) options_[i]->SetIcons(optionIcons[i][0], optionIcons[i][1]);
  std::string h, attachment;
  paper_.GetQuestion_Info(q.categoryIndex, q.questionIndex, 'H', &h);
  paper_.GetQuestion_Info(q.categoryIndex, q.questionIndex, 'L', &attachment);
  // There are six option buttons, so a higher count is cut to six to stay inside the array.
  const int count = std::min(6, OptionCount(h));
  for (int i = 0; i < count; ++i) options_[i]->show();
  if (!attachment.empty()) button(IDC_ATTACH)->show();
  if (type == 0) {
    // The letter gives the index: 'C' - 'A' = 2 switches on the third button. An empty answer or
    // one outside A to F leaves them all off.
    if (!answer.empty() && answer[0] >= 'A' && answer[0] <= 'F') options_[answer[0] - 'A']->SetOn();
  } else {
    // The position counts, not the letter, and a blank means not chosen: "A C" has characters at 0
    // and 2, so the first and third buttons go on.
    for (size_t i = 0; i < answer.size() && i < 6; ++i) {
      if (answer[i] != ' ') options_[i]->SetOn();
    }
  }
}

// Reads the question's media entry as lines of the form KEY=value, checks the play limit and
// starts the player. PLAYFILE=A.MP3, PLAYTIMES=2 and ISNOENCRYPT=0 give the file A.MP3, a limit of
// 2 and false for the player's first argument. If one of the three values is absent, nothing plays
// and no message appears.
void CExamScreenDlg::OnPlayFile() {
  std::string item;
  paper_.GetQuestion_Info(current_.categoryIndex, current_.questionIndex, 'O', &item);
  item = std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(platform::text::UpperAscii(item))));
  if (item.empty()) return;
  // The loop handles a line only when it finds its line end, so the last line needs one as well.
  item += "\n";
  std::string file, limitText, noEncrypt;
  size_t start = 0, end;
  while ((end = item.find('\n', start)) != std::string::npos) {
    const std::string line(
        platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(std::string_view(item).substr(start, end - start))));
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string value = line.substr(equals + 1);
    if (line.find("PLAYFILE") != std::string::npos) {
      file = value;
    } else if (line.find("PLAYTIMES") != std::string::npos) {
      limitText = value;
    } else if (line.find("ISNOENCRYPT") != std::string::npos) {
      noEncrypt = value;
    }
  }
  if (file.empty() || limitText.empty() || noEncrypt.empty()) return;
  // The counts are tied to the answer sheet and paper key, so the file must be set before the
  // count is read.
  playCounts_.SetFile(sheetPath_, paperKey_);
  const int limit = std::atoi(limitText.c_str());
  const int count = playCounts_.GetPlayCount(current_.categoryIndex, current_.questionIndex);
  // A limit of 0 means no limit. With a limit of 2, counts 0 and 1 still play and count 2 is
  // refused.
  if (limit != 0 && count >= limit) {
    char text[256];
    std::snprintf(text, sizeof text, "已播放：%d次\r\n限播放：%d次\r\n播放次数已满。\r\n确认:返回答题界面。", count, limit);
    ShowMessage(text, 0, 10);
    return;
  }
  std::string folderName = current_.folderName;
  if (folderName.empty() || folderName.back() != '\\') folderName += '\\';
  const std::string path = Folder() + folderName + file;
  // A play counts once the player has started it: a missing or damaged
  // clip uses up none of the limited plays.
  const std::function<void()> started = [this, category = current_.categoryIndex,
                                         question = current_.questionIndex, count] {
    // Question and count were copied when play was requested, so the right question is charged
    // even if another one is current when the player reports its start.
    playCounts_.SetPlayCount(category, question, count + 1);
  };
  if (hooks.playMedia) {
    hooks.playMedia(noEncrypt != "0", path, limit, count + 1, started);
  } else {
    PlayInPanel(noEncrypt != "0", path, limit, count + 1, started);
  }
}

// Receives the clicks of the buttons made by AddButton. OnScreenCommand sees the id first, and a
// true result from it ends the handling.
void CExamScreenDlg::OnCommand(int id) {
  Busy busy(*this);
  if (OnScreenCommand(id)) return;  // reset, commands and modes
  switch (id) {
    case IDC_PLAY_FILE:
      OnPlayFile();
      break;
    case IDC_MIN:
      // The owner is minimised, not this dialog; without an owner the button does nothing.
      if (QWidget* owner = parentWidget()) {
        owner->showNormal();
        owner->showMinimized();
      }
      break;
    case IDC_SCROLL:
      HandIn(2);
      break;
    case IDC_QUIZ_START:
      OnQuizStart();
      break;
    default:
      break;  // the commands of the question start, hand-in and modes
  }
}

// Sends each message to its handler and returns the handler's result; unknown ids give 0. The two
// reserved ids are accepted with 1 and cause no action.
platform::ui::LParam CExamScreenDlg::OnMessage(uint32_t id, platform::ui::WParam wParam, platform::ui::LParam lParam) {
  if (gone_) return 0;  // a closed screen waiting for its delete handles nothing
  Busy busy(*this);
  switch (id) {
    case WM_EXAM_SELECT_QUESTION:
      return OnSelectQuestion(static_cast<int>(wParam), static_cast<int>(lParam));
    case WM_EXAM_FORCE_HANDIN:
      return OnForceHandIn(wParam, lParam);
    case WM_EXAM_OPTION_TOGGLED:
      return OnOptionToggled(wParam, lParam);
    case WM_EXAM_START_PACK:
      return OnStartPack(wParam);
    case WM_EXAM_PACK_DONE:
      return OnPackDone(static_cast<int>(wParam));
    case WM_EXAM_UPLOAD_DONE:
      return OnUploadDone(static_cast<int>(wParam));
    case WM_EXAM_BACK_FROM_PANEL:
      return OnBackFromPanel(wParam, lParam);
    case WM_EXAM_WATCH_BOX:
      OnWatchBox(static_cast<int>(wParam));
      return 1;
    case WM_EXAM_RESERVED_410:
    case WM_EXAM_RESERVED_465:
      return 1;
    default:
      return 0;
  }
}

// Ends the screen once: a second call returns 0 and does nothing. It stops the timing and helpers,
// hides the window and reports the code to the owner, but does not delete the object, so later
// callbacks still find gone_ set.
int CExamScreenDlg::CloseExamScreen(int code, bool deleteFolders) {
  if (gone_) return 0;
  // Gone from the first step: a hand-in whose worker reports while the
  // close runs (or that a box of it kept waiting) ends without a word.
  gone_ = true;
  // The boxes it has up are the innermost modal windows: they end as BACK.
  for (int i = 0; i < boxesUp_; ++i) {
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
  }
  StopTimeKeeping();
  if (keyboardLocked_) SetKeyboardLock(false);
  CloseQuestionEnvironment();
  CloseCompanions();
  if (typing_.GetControl()) typing_.HandIn();
  if (QWidget* owner = parentWidget()) owner->hide();
  // Placed after the question environment and companions have been closed, so that they are not
  // still working in the folders being deleted.
  if (deleteFolders) DeletePaperFolders();
  list_.clear();
  hide();
  if (QWidget* owner = parentWidget()) {
    if (platform::ui::WindowHandle h = platform::ui::MessageBus::HandleOf(owner)) {
      // Posted after this window is hidden, so the owner handles the code with the exam screen
      // already out of sight.
      platform::ui::MessageBus::Post(h, client::WM_CLIENT_CHILD_CLOSED, static_cast<platform::ui::WParam>(code));
    }
  }
  EndFinishPicture(code);
  return 1;
}

void CExamScreenDlg::EndFinishPicture(int code) {
  if (!handInUi.finishPicture) return;
  // The finish picture covers the screen through the whole close. After an
  // upload the main dialog answers the close with the end notice over the
  // whole screen: the picture goes on the next turn of the message loop,
  // once the notice is mapped over it, so that the screen is never bare
  // (nor black, where nothing has painted yet) between the two.
  if (code != kCloseUploadEnded) {
    handInUi.finishPicture(false, candidate_);
    return;
  }
  // Passing this as the context drops the call if the screen is destroyed first, so the lambda
  // cannot reach members that are gone.
  QTimer::singleShot(0, this, [this] { handInUi.finishPicture(false, candidate_); });
}

// A close request from the window system is refused, so the exam cannot be left that way.
// CloseExamScreen uses hide(), which sends no close event and is not stopped here.
void CExamScreenDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace velmora::examscreen
