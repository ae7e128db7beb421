// CExamScreenDlg: the full-screen dialog on which a candidate works
// through a paper: the navigation panel, the question in a read-only
// Feltran, the option buttons of the objective questions, the candidate's
// data, the segment clock and the buttons. Laid out in dialog units from
// one of the templates 354, 421, 422 (130 is the constructor's own).
//
// Create runs the opening; an opening step that fails shows its message
// and closes the screen with its code (3001 list, 3009 answer sheet, 3010
// paper files), and the window never shows. CloseExamScreen posts
// WM_CLIENT_CHILD_CLOSED with the code to the owner once; a second call
// finds no window and returns 0.
//
// Clock, hand-in, question start, companion panels and the question
// environment hang on the hooks below until they land beside this class.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/db/exam_site_records.h"
#include "client/examscreen/screen/exam_clock.h"
#include "client/examscreen/screen/fill_in_entries.h"
#include "client/examscreen/screen/hand_in.h"
#include "client/examscreen/controls/feltran.h"
#include "client/examscreen/controls/hlhl.h"
#include "client/examscreen/controls/mail_login_page.h"
#include "client/examscreen/controls/tarnwick.h"
#include "client/examscreen/screen/question_env.h"
#include "client/examscreen/screen/question_list.h"
#include "client/examscreen/screen/question_nav_panel.h"
#include "client/examscreen/browser/question_browser_env.h"
#include "client/examscreen/screen/question_work_panel.h"
#include "client/examscreen/widgets/gradient_progress.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/segment_display.h"
#include "client/examscreen/widgets/toggle_icon_button.h"
#include "client/examscreen/widgets/transparent_edit.h"
#include "client/pictures/photo_frame.h"
#include "foundation/media/play_control_file.h"
#include "foundation/paper/exam_paper.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/message_bus.h"
#include "platform/process/process.h"
#include "platform/qt/window_timer.h"
#include "platform/windows/windows.h"

namespace velmora::examscreen {

using ::examscreen::CGradientProgress;
using ::examscreen::CHLBtnST;
using ::examscreen::CSegmentDisplay;
using ::examscreen::CToggleIconButton;
using ::examscreen::CTransparentEdit;

// Messages the exam screen receives.
enum : uint32_t {
  WM_EXAM_UPLOAD_DONE = 0x407,
  WM_EXAM_FORCE_HANDIN = 0x408,
  WM_EXAM_OPTION_TOGGLED = 0x40a,
  WM_EXAM_BACK_FROM_PANEL = 0x40c,
  WM_EXAM_RESERVED_410 = 0x410,
  WM_EXAM_PACK_DONE = 0x412,
  WM_EXAM_START_PACK = 0x415,
  WM_EXAM_SELECT_QUESTION = 0x464,
  WM_EXAM_WATCH_BOX = 0x7f10,  // the Internet watch asks for its box (wparam 1 or 2)
  WM_EXAM_RESERVED_465 = 0x465,
};

// Result codes of the opening.
enum : int { kCloseNoQuestionList = 3001, kCloseNoAnswerSheet = 3009, kCloseNoPaperFiles = 3010 };

// Control ids.
enum : int {
  IDC_QUESTION_EDITOR = 1012, IDC_NAV_PANEL = 1010, IDC_CLOCK = 1064, IDC_TYPING = 1144, IDC_ANSWER_AREA = 1098,
  IDC_PROGRESS = 1045, IDC_PHOTO = 1044,
  IDC_HANZI_EXIT = 1094, IDC_SCROLL = 1015, IDC_HAND_UP = 1046, IDC_QUIZ_START = 1013, IDC_QUIZ_RESET = 1014,
  IDC_QUIZ_DEMO = 1016, IDC_LEAVE = 1108, IDC_REC_FILE = 1104, IDC_PLAY_FILE = 1100, IDC_CHECK_QUIZ = 1119,
  IDC_MARK_SCROLL = 1118, IDC_PREV_QUIZ = 1116, IDC_NEXT_QUIZ = 1117, IDC_ATTACH = 1143, IDC_MIN = 1128,
  IDC_ANSWER_TEXT = 1088, IDC_NAME = 1003, IDC_TITLE = 1004, IDC_NUMBER = 1085, IDC_CCID = 1084, IDC_TIMES = 1086,
  IDC_ADDRESS = 1087, IDC_HOST = 1089,
};

// Client size and the three fixed rectangles of a template, dialog units.
struct ScreenTemplate {
  int id, width, height;
  QRect editor, panel, clock;
};
// 354, 421 or 422 (anything else: 354); 130 is known too.
const ScreenTemplate& TemplateById(int id);
// The dialog units the screen's controls are placed in.
platform::ui::DialogBaseUnits ScreenUnits();
// Where a button of the screen stands on a screen of the template, in its
// dialog units: the start buttons beside the option row, the media and
// attachment buttons at its right end, the bottom row right of the clock
// and Min in the corner; an empty rectangle for any other id.
QRect ScreenButtonPlace(const ScreenTemplate& t, int id);

// Marking kind from the first bytes of Temp.TTS and the test settings.
int MarkingKindOf(std::string_view tempTts, const char* testSets);

// The fixed text of the clock in review mode.
inline constexpr const char kReviewClockText[] = "88:88";
inline constexpr const char kMessagePaperFiles[] = "无法找到试卷文件，请检查本地工作目录的完整性。重新登录";
inline constexpr const char kMessageAnswerSheet[] = "无法建立答题纸文件。";

class CExamScreenDlg : public QDialog {
 public:
  explicit CExamScreenDlg(QWidget* owner = nullptr);
  ~CExamScreenDlg() override;

  // The main dialog's client::db::ExamSiteConnection (or null).
  bool SetDatabase(void* connection) { database_ = connection; return true; }
  bool SetExamContext(const EnvRuleInfo& settings, const StudentInfoRecord& candidate, const EnvRuleEntry& entry,
                      const ExamExtraRecord& extra);
  void SetReviewMode(bool on) { review_ = on; }
  void SetPracticeMode(bool on) { practice_ = on; }
  void SetResumeFlag(bool on) { resume_ = on; }
  void SetPaperKey(int key) { paperKey_ = key; }
  bool IsReviewMode() const { return review_; }
  bool IsPracticeMode() const { return practice_; }
  bool IsExamMode() const { return !review_ && !practice_; }

  // Builds the controls of the template and runs the opening; false when
  // the opening closed the screen.
  bool Create(int templateId);
  int CloseExamScreen(int code, bool deleteFolders);
  int ShowMessage(const std::string& gbk, int mode, int seconds);

  // Selection and display (WM_EXAM_SELECT_QUESTION).
  platform::ui::LParam OnSelectQuestion(int indexInGroup, int group);
  bool CreateAnswerSheet();
  // Leaving a question (exam_screen_trace.cpp): its trace row, and the
  // notice to the main dialog that sends the question's files once the
  // candidate has worked at it for ten seconds (timer 3).
  bool UpdateQuestionTrace();
  bool NotifyQuestionLeft(int indexInGroup, int group);
  void RestartWorkTimer();
  bool workTime() const { return workTime_; }
  // PLAY_FILE: counts the play in the answer sheet and plays through the
  // play panel hook, or tells that the limit is reached.
  void OnPlayFile();

  // Time keeping and hand-in (exam_screen_hand_in.cpp).
  // The countdown of practice and exam mode, the exam start in the
  // database and the Internet watch; false after closing with 3002-3004.
  bool StartTimeKeeping();
  void StopTimeKeeping();
  void OnWatchBox(int which);
  void HandIn(int type);
  bool MarkAnswers(int type);
  bool VerifyPaperOwner();
  bool StoreMarkResult();
  bool VerifyStoredMark();
  platform::ui::LParam OnStartPack(platform::ui::WParam wParam);
  platform::ui::LParam OnPackDone(int code);
  platform::ui::LParam OnUploadDone(int result);
  CExamClock* examClock() const { return examClock_.get(); }
  CMarkingCall& marking() { return marking_; }
  // The probe of the Internet watch (the time servers by default).
  std::function<bool()> internetProbe;

  // --- Hand-in (exam_screen_hand_in.cpp, exam_screen_hand_in_ui.cpp) ---
  // The main dialog's key lock (its CTamsorLL); the hand-in switches it on
  // and the score display and the close switch it off.
  struct KeyboardLock {
    virtual ~KeyboardLock() = default;
    virtual int InstallHook() = 0;
    virtual int UnInstallHook() = 0;
    virtual int DisableEscapeKey(int disable, int beep) = 0;
    virtual int DisableAllKeys(int disable, int beep) = 0;
    virtual int HideDesktopIcons(int hide) = 0;
  };
  bool SetKeyboardHook(KeyboardLock* lock) { keyLock_ = lock; return true; }
  bool SetKeyboardLock(bool on);
  bool IsKeyboardLocked() const { return keyboardLocked_; }
  // The dialogs of the hand-in live with the client; it fills these (each
  // may stay empty: the step is then skipped).
  struct HandInUi {
    std::function<void(const std::string& paperFolder)> reviewPassword;  // dialog 393, modal
    std::function<void(bool show, const StudentInfoRecord& candidate)> finishPicture;  // 315: full size or hidden
    std::function<void(const std::string& gbk)> finishStep;               // its step text
    // Its heading: a marking without hand-in names what it does ("" keeps
    // the picture's own, that of a hand-in).
    std::function<void(const std::string& gbk)> finishHeading;
    std::function<void(const std::string& report, const std::string& heading)> scoreDialog;  // 377, modal
    std::function<QWidget*()> workPanel;                                  // the companion panel's window
    // Address and host name of this station (false: unknown).
    std::function<bool(std::string* address, std::string* host)> stationAddress;
  } handInUi;
  // Lets window messages run for the given milliseconds.
  void PumpMessages(uint32_t milliseconds);
  const std::string& reportText() const { return reportText_; }
  // Companion panels, gap text and browser preparation
  // (exam_screen_panels.cpp).
  // The work panel, made at opening (hidden; gap mode in practice).
  CQuestionWorkPanel* workPanel() const { return workPanel_; }
  // Practice mode: the question editor's first placeholder filled from the
  // gap-text block; false when nothing was replaced.
  bool FillGapText(const std::string& rtf);
  // The play and record panels, run modally; started runs once the player
  // has started the media.
  void PlayInPanel(bool plainFile, const std::string& path, int limit, int count,
                   const std::function<void()>& started);
  void RecordInPanel(const std::string& path);
  // Favourites, history, browser settings and image-editor preferences.
  CQuestionBrowserEnv& browserEnv() { return questionEnv_; }
  // At opening (not on resume): favourites restored and saved, favourites,
  // cookies, history and cache cleared.
  void PrepareBrowser();
  // A web-browsing question of the list: favourites, then its settings.
  bool PrepareWebQuestion(const ExamQuestionItem& item, const std::string& sectionP);
  bool PrepareImageEditorQuestion(const ExamQuestionItem& item, const std::string& sectionP);
  // At close: the panels ended, the PC's favourites put back.
  void CloseCompanions();

  // Runs every message box of the exam screen (GBK text, mode, seconds);
  // the client sets its message dialog here.
  std::function<int(const std::string& gbk, int mode, int seconds)> messageBox;
  // Seams for the parts that follow (each may stay empty).
  struct Hooks {
    std::function<bool(int kind, std::string* program)> programForKind;
    std::function<void(CExamScreenDlg&)> startCountdown;  // practice and exam
    std::function<void(CExamScreenDlg&)> prepareBrowser;  // practice and exam, not on resume
    // The play panel: (encrypted, media path, limit, play number, called
    // once the media has started).
    std::function<void(bool encrypted, const std::string& path, int limit, int count,
                       const std::function<void()>& started)>
        playMedia;
    // Called on the pack worker once it has packed, before it reports (tests).
    std::function<void()> packed;
  } hooks;

  // State for the client and the tests.
  int markingKind() const { return markingKind_; }
  int templateId() const { return template_ ? template_->id : 0; }
  bool windowGone() const { return gone_; }
  const StudentInfoRecord& candidate() const { return candidate_; }
  const ExamExtraRecord& extraRecord() const { return extra_; }
  bool resumeFlag() const { return resume_; }
  const std::vector<ExamQuestionItem>& questions() const { return list_; }
  const ExamQuestionItem& currentQuestion() const { return current_; }
  bool questionSelected() const { return selected_; }
  CQuestionNavigator& navigator() { return navigator_; }
  CQuestionNavPanel* navPanel() const { return panel_; }
  CFillInEntries* fillInEntries() const { return fillIn_; }
  CSegmentDisplay* clock() const { return clock_; }
  CFeltran& editor() { return editor_; }
  CHLBtnST* button(int id) const;
  CToggleIconButton* option(int letter) const { return options_[letter - 'A']; }
  CTransparentEdit* text(int id) const;
  const std::string& answerSheetPath() const { return sheetPath_; }
  platform::ui::WindowHandle handle() const { return handle_; }

  // --- Question reset, clean-up, commands and modes (exam_screen_reset.cpp,
  // exam_screen_commands.cpp) ---
  void OnQuizReset();
  // Ends this user's processes of the twenty question applications and the
  // LibreOffice an ended Velmora left running (EndLeftOffices); true.
  static bool CloseQuestionApps();
  // Ends the applications of the question's kind, then asks the window
  // that the question's start found to close; true.
  bool CloseQuestionApp(ExamQuestionItem item);
  // Ends this user's processes of the executable (any case); false only
  // when the process list cannot be read.
  static bool KillProcessByName(const std::string& name);
  void DeletePaperFolders();
  static bool DeleteFolderTree(std::string folder);
  // TUXBEL anywhere in the command line, in capitals.
  static bool IsTestMode();
  platform::ui::LParam OnForceHandIn(platform::ui::WParam wParam, platform::ui::LParam lParam);
  platform::ui::LParam OnOptionToggled(platform::ui::WParam letter, platform::ui::LParam lParam);
  bool SaveOptionAnswer();
  void OnQuizDemo();
  void OnHandUp();
  void OnHanziExit();
  void OnRecFile();
  void OnLeave();
  void OnPrevQuiz();
  void OnNextQuiz();
  void OnMarkScroll();
  void OnCheckQuiz();
  void OnViewAttach();
  static bool ListUnansweredQuestions(const std::vector<ExamQuestionItem>& list, std::string* text);
  static bool GetApplicationPath(int kind, std::string* path);
  bool GetStationAddress(std::string* address, std::string* host) const;
  // The countdown on the segment clock ("MM:SS", "HH:MM:SS" from an hour).
  void ShowCountdown();
  // The gap text of the shared block, unscrambled ("" when malformed).
  static std::string DecodeGapText(const std::string& scrambled);
  // The practice opening's test-mode timer 10086: its first tick hands in.
  void StartTestModeTimer();
  // Runs the command when it is one of these; false for any other id.
  bool OnScreenCommand(int id);
  // What these commands need from the client's dialogs and the question
  // start; each may stay empty (the step is then passed over).
  struct CommandHooks {
    // The message dialog with a confirmation code; 1 confirms.
    std::function<int(const std::string& gbk, int mode, int seconds, const std::string& code)> codeBox;
    // A browser question's favourites and settings after its reset.
    std::function<bool(const std::string& sectionP, const std::string& folderName, const std::string& paperFolder)>
        initFavorites;
    std::function<bool(const std::string& section)> applyBrowserSection;
    // The window that the last question start found (0: none).
    std::function<uint64_t()> foundWindow;
    std::function<void(const std::string& path)> recordPanel;                            // REC_FILE
    std::function<void(const std::string& title, const std::string& report)> showReport;  // Check Quiz
    std::function<void()> hideFinishPicture;                                              // Mark Scroll
    // The work panel before an attachment opens: the question texts, the
    // work-folder line and the countdown; true opens the attachment.
    std::function<bool(const std::vector<std::string>& rtf, const std::string& folderLine, int seconds)> workPanel;
  } commandHooks;
  // The attachment opener: the setting HKLM "SOFTWARE\Velmora\Client"
  // "AttachmentOpener", "xdg-open" when it is not set.
  static std::string AttachmentOpener();

 protected:
  void accept() override {}  // Enter does not end the screen
  void reject() override {}  // nor Esc
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool OnInitDialog();
  void BuildControls();
  void DisplayCurrentQuestion();
  void ShowOptions(const ExamQuestionItem& item);
  void OnCommand(int id);
  platform::ui::LParam OnMessage(uint32_t id, platform::ui::WParam wParam, platform::ui::LParam lParam);
  std::string Folder() const;  // paper folder with a trailing "\"
  CHLBtnST* AddButton(int id, const QRect& dlu, const char* caption);
  CTransparentEdit* AddText(int id, const QRect& dlu);

  const ScreenTemplate* template_ = nullptr;
  platform::ui::WindowHandle handle_ = 0;
  void* database_ = nullptr;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  ExamExtraRecord extra_{};
  int paperKey_ = 0;
  bool review_ = false, practice_ = false, resume_ = false, gone_ = false, selected_ = false;
  int markingKind_ = 0;
  foundation::CExamPaper paper_;
  foundation::CPlayControlFile playCounts_;
  std::vector<ExamQuestionItem> list_;
  ExamQuestionItem current_{};
  CQuestionNavigator navigator_;
  CQuestionNavPanel* panel_ = nullptr;
  CSegmentDisplay* clock_ = nullptr;
  CGradientProgress* progress_ = nullptr;
  CFeltran editor_;
  CHlhl answerArea_;
  CTarnwick typing_;
  std::vector<std::pair<int, CHLBtnST*>> buttons_;
  std::vector<std::pair<int, CTransparentEdit*>> texts_;
  std::array<CToggleIconButton*, 6> options_{};
  CFillInEntries* fillIn_ = nullptr;  // the blanks of a fill-in list question
  std::string programFolder_, photoPath_, sheetPath_, kssjPath_, sysmenuPath_;
  std::unique_ptr<CExamClock> examClock_;
  std::unique_ptr<CInternetWatch> watch_;
  CMarkingCall marking_;
  int typingTime_ = 0;
  // Hand-in.
  KeyboardLock* keyLock_ = nullptr;
  bool keyboardLocked_ = false;
  std::string reportText_;
  void FinishStep(const char* gbk);
  void ShowScore();
  // The report of the marking log; empty, after a message that says so,
  // when the log cannot be read.
  std::string ScoreReport();
  bool workTime_ = false, firstSelection_ = true;
  int workTicks_ = 0;
  std::unique_ptr<platform::ui::WindowTimer> workTimer_;

  // ---- Question start and the question environment (exam_screen_question_start.cpp) ----
 public:
  // What the work panel shows while the candidate works in the application.
  struct WorkPanelRequest {
    std::string questionRtf;
    std::string workFolderText;               // "本题工作目录：" + folder
    platform::windows::WindowId appWindow = 0;  // 0 when none was found
    int seconds = 0;                          // the countdown
  };
  struct QuestionStartHooks {
    std::function<void(CExamScreenDlg&, const WorkPanelRequest&)> showWorkPanel;
    // The answer-entry dialog (343): mode, question text, countdown seconds.
    std::function<void(CExamScreenDlg&, const ExamQuestionItem&, int mode, const std::string& rtf, int seconds)>
        answerEntry;
    // Browsing questions: favourites and browser settings from the raw 'P'
    // item before the start (false: not prepared), saved with the raw 'D'
    // item on the way back (the settings script puts its "&&P&&" or
    // "&&D&&" heading in front when the item lacks it).
    std::function<bool(const ExamQuestionItem&, const std::string& sectionP)> initBrowserQuestion;
    std::function<void(const ExamQuestionItem&, const std::string& sectionD)> saveBrowserQuestion;
    // Ends the question's applications and closes the found window.
    std::function<void(const ExamQuestionItem&)> closeQuestionApp;
  } questionStartHooks;
  void OnQuizStart();
  void StartAnswerEntry();
  void ShowWorkPanel();
  platform::ui::LParam OnBackFromPanel(platform::ui::WParam wParam, platform::ui::LParam lParam);
  bool GetFrontPagePath(std::string* path);
  bool GetDreamweaverPath(std::string* path);
  bool StartPictureSimulation();
  bool ClosePictureSimulation();
  // The stand-ins ended (also those an ended Velmora left), servers stopped
  // and the hosts block removed (the screen's close).
  void CloseQuestionEnvironment();
  CQuestionEnv& questionEnv() { return questionEnv_; }
  const QRect& desktopRect() const { return desktopRect_; }

 private:
  // Takes the finish picture away at the end of the close (see there).
  void EndFinishPicture(int code);
  bool StartQuestionServers();
  bool OpenQuestionApplication();
  bool AwaitQuestionWindow();
  // Ends the program this start began, with what it started.
  void EndQuestionProgram();
  std::string Section(char item) const;
  CQuestionEnv questionEnv_;
  std::string simRuleText_, simParameterText_, simLogPath_;
  std::optional<platform::process::Process> questionProgram_;
  QRect desktopRect_;
  std::unique_ptr<platform::ui::WindowTimer> testModeTimer_;  // 10086 (exam_screen_commands.cpp)
  // Companion panels and browser preparation (exam_screen_panels.cpp).
  CQuestionWorkPanel* workPanel_ = nullptr;
  void CreateWorkPanel();
  // The PC's own favourites into "Favorite.BAK" (after giving back what a
  // backup left by an earlier run holds), once per opening.
  void SaveOwnFavorites();
  bool ownFavoritesSaved_ = false;

  // pictures (exam_screen_paint.cpp): the background picture and the
  // candidate's photo in control 1044, which paints itself with the
  // waiting screen's procedure (client::PaintPictureFile).
 public:
  // HLJPG 302 when the record kind byte is '3' or '4', else 357.
  static int BackgroundPicture(const EnvRuleInfo& settings);
  // The "HLJPG" picture stretched over the client area; false, with
  // nothing drawn, when it is missing or no picture.
  bool PaintResourcePicture(QPainter* dc, int picture);
  const std::string& photoPath() const { return photoPath_; }
  ::client::CPhotoFrame* photo() const { return photo_; }

 private:
  ::client::CPhotoFrame* photo_ = nullptr;  // 1044

  // hooks: what the client's wiring of the screen's parts needs
  // (exam_screen_panels.cpp).
 public:
  // The way back from a web-browsing question: the candidate's favourites,
  // then the settings its rules (the raw 'D' item) look at, into the
  // question's "InitFavoritel.dat"; false when either was not written (no
  // settings are added when the favourites were not).
  bool SaveWebQuestion(const ExamQuestionItem& item, const std::string& sectionD);
  // Ends the client's answer-entry dialog (343) when it is open; the
  // hand-in and the screen's close run it (may stay empty).
  std::function<void()> endAnswerEntry;

  // web-mail questions (exam_screen_mail_question.cpp): the question's
  // login page hosting the web-mail control, in place of a browser.
 public:
  static constexpr int kKindWebMail = 151;
  // Opens the page of the question's document (its folder's login.html
  // when the paper names none); false, after the program message, when the
  // control cannot be made.
  bool OpenMailQuestion();
  void CloseMailQuestion();
  CMailLoginPage* mailQuestionPage() const { return mailQuestionPage_.get(); }

 private:
  std::unique_ptr<CMailLoginPage> mailQuestionPage_;

  // Opening steps that need neither the paper nor the mode
  // (exam_screen_opening.cpp): the input-method list of the exam site
  // (when EnvValue25 is 1), a hosts block an earlier run left, and
  // timer 4, which shows the owner window five seconds after the opening.
 public:
  const std::string& inputMethodList() const { return inputMethods_; }

 private:
  void LoadInputMethodList();
  void RemoveOldHostsBlock();
  void StartOwnerTimer();
  std::string inputMethods_;
  std::unique_ptr<platform::ui::WindowTimer> ownerTimer_;  // 4

  // One hand-in at a time (exam_screen_hand_in_guard.cpp). The marking
  // dialog and the message boxes keep the event loop running, so the
  // countdown's hand-in and the server's collection order can meet: a
  // later trigger is ignored, or runs after a marking without hand-in
  // (Mark Scroll). A delete asked while a handler of the screen is still
  // on the stack waits until the last one has returned.
 public:
  bool handInInProgress() const { return handingIn_; }

 protected:
  bool event(QEvent* event) override;

 private:
  class Busy {
   public:
    explicit Busy(CExamScreenDlg& screen) : screen_(screen) { ++screen_.busy_; }
    ~Busy() { screen_.LeaveBusy(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    CExamScreenDlg& screen_;
  };
  void LeaveBusy();
  // False when the trigger is to be ignored (or was queued).
  bool BeginHandIn(int type);
  void EndMarkingOnly();
  int busy_ = 0;
  int boxesUp_ = 0;  // ShowMessage boxes running
  bool handingIn_ = false, markingOnly_ = false, deleteWhenIdle_ = false;
  int pendingHandIn_ = 0;
};

}  // namespace velmora::examscreen
