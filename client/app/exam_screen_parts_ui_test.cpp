// The exam screen's hooks as the main dialog connects them, on the screen a
// practice start opens: a launch record written by the independent Python
// writer (tests/peers/launch) opens a paper of start mode '2'.
// - The question list finds each kind's program in the App Paths of the
//   registry store; QUIZ_START runs it with the question's document.
// - A web-browsing question keeps the favourites and the browser settings
//   of the candidate's visit in its "InitFavoritel.dat" and gets them back
//   on its next start; the shortcuts are read by Python's configparser.
// - The answer-sheet kinds open the answer-entry dialog over the hidden
//   screen, in practice with the gap text of the shared block.
// - An attachment opens with the opener after the work panel shows.
#include "client/app/exam_screen_parts_ui.h"

#include <QApplication>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <set>
#include <sstream>

#include "client/app/answer_entry_dlg.h"
#include "client/app/client_main_dlg.h"
#include "client/app/practice_testutil.h"
#include "client/app/machine_layers.h"
#include "client/app/message_box_dlg.h"
#include "client/app/practice_start.h"
#include "client/app/start_mode.h"
#include "client/examscreen/browser/ie_setting_table.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/hosts_block.h"
#include "client/examscreen/screen/question_start.h"
#include "client/servers/servers_testing.h"
#include "platform/controlhost/register_server.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/window_timer.h"
#include "platform/registry/registry.h"
#include "platform/registry/shell_folders.h"
#include "platform/shm/shm.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/peers/browser/url_files.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace fsys = std::filesystem;
namespace reg = platform::registry;
namespace win = platform::windows;
using velmora::examscreen::CExamScreenDlg;
using velmora::test::Python;
using velmora::test::ReadFile;
using velmora::test::SourceDir;
using velmora::test::WriteFile;

constexpr int kKey = 0x29;
constexpr const char* kGapBlock = "RDFyeltQhs84621495";
constexpr const char* kFavorites = "C:\\Documents and Settings\\考生\\Favorites";
constexpr const char* kIeMain = "Software\\Microsoft\\Internet Explorer\\Main";
const std::string kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Runs the independent writer of the shared blocks (launch record or text).
void WriteBlock(const std::string& name, const std::string& mode, const std::vector<std::string>& fields) {
  std::string out;
  ASSERT_TRUE(testutil::WriteLaunchBlock(name, mode, fields, &out)) << out;
}

velmora::test::PaperQuestion Q(std::string text) {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = "Q";
  return q;
}

// A choice question with a Word attachment and one whose attachment has
// another type; practical questions: browsing (7) with its web server,
// favourites, settings and the rules that name one setting; Word (2) with
// its document; Excel (4), whose program is not installed; two
// answer-sheet kinds (1025, 1030).
velmora::test::PaperDescription Paper(int webPort) {
  velmora::test::PaperDescription p;
  p.candidateId = "2010010001";
  velmora::test::PaperQuestion doc = Q("{\\rtf1 attached plan}&&H&&\r\nA\r\nB&&L&&\r\nplan.DOC");
  doc.standard = "B";
  velmora::test::PaperQuestion docx = Q("{\\rtf1 newer plan}&&H&&\r\nA\r\nB&&L&&\r\nplan.docx");
  docx.standard = "A";
  p.categories = {
      {"单项选择题", 0, 0, "2", {doc, docx}},
      {"浏览器操作题", 4, 7, "", {Q("{\\rtf1 browse}&&Z&&\r\nIEQ&&T&&\r\nWORKPATH=www\r\nHOMEPAGE=index.htm\r\nPORT=" +
                                    std::to_string(webPort) +
                                    "\r\nEXTENDTIME=0\r\nLOGFILENAME=web.log&&P&&\r\n"
                                    "CREATEFILE=新闻\\新浪.url::http://www.sina.com.cn/\r\n"
                                    "INIT::AdvancedSetting(PlayAnimations=no)&&D&&\r\n"
                                    "&1 RANGE::Page(1) -> AdvancedSetting(PlayAnimations=no)\r\n")}},
      {"文字处理题", 4, 2, "", {Q("{\\rtf1 word}&&Z&&\r\nWORD&&Y&&\r\nletter.doc")}},
      {"电子表格题", 4, 4, "", {Q("{\\rtf1 excel}&&Z&&\r\nXLS&&Y&&\r\nbook.xls")}},
      {"答题纸题", 4, 1025, "", {Q("{\\rtf1 sheet one HLGAP0001 end}&&Z&&\r\nA1")}},
      {"答题纸题二", 4, 1030, "", {Q("{\\rtf1 sheet two}&&Z&&\r\nA2")}},
  };
  p.folders = {"IEQ/www", "WORD", "XLS", "A1", "A2"};
  p.files = {{"Temp.TTS", std::string(12, '\0')}, {"WORD/letter.doc", "letter"}, {"plan.DOC", "plan"}};
  return p;
}

// The answer-entry dialogs of the screen (the class has no meta-object of
// its own, so findChild cannot tell it from the screen's other dialogs).
std::vector<CAnswerEntryDlg*> AnswerEntries(QObject& screen) {
  std::vector<CAnswerEntryDlg*> found;
  for (QObject* child : screen.children())
    if (auto* dialog = dynamic_cast<CAnswerEntryDlg*>(child)) found.push_back(dialog);
  return found;
}

class ScreenPartsTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    // One system root for the suite (the controls are registered there);
    // what a test leaves is removed first.
    for (const char* folder : {"D:\\KS", "C:\\Documents and Settings\\考生", "C:\\Office", "C:\\Program Files\\Internet Explorer", "C:\\bin"})
      fsys::remove_all(Native(folder));
    for (const char* name : {"browser", "word", "opener"}) fsys::remove(Args(name));
    previousTimers_ = platform::ui::SetTimerSource(&timers_);
    platform::time::SetClock(&clock_);
    win::Fake().Clear();
    win::SetBackend(&win::Fake());
    hosts_ = root_->root() / "hosts";
    WriteFile(hosts_, "127.0.0.1 localhost\n");
    velmora::examscreen::SetHostsFilePath(hosts_);
    webPort_ = velmora::servers::testing::FreePort();
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(webPort_), kKey, root_->drive('D') / "KS", &error)) << error;
    InstallPrograms();
    SetUpBrowser();

    // Every message box is recorded and answered by its countdown.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
      if (!box) return;
      if (!box->property("seen").toBool()) {
        box->setProperty("seen", true);
        messages_.push_back(box->logic().text());
      }
      timers_.Advance(60000);
    });
    poll_.start(5);

    WriteBlock(kLaunchShareName, "good",
               {"D:\\KS", "2010010001", "00122101111000000000000", "2010010001", "考生", "TCC0000001", "08:30",
                "10:00", "练习", "127.0.0.1", "MyPC", "0", std::to_string(kKey), "120"});
    platform::process::SetCommandLine("Velmora.exe [HLX]0123-4567[HLY]");
    main_ = std::make_unique<CClientMainDlg>();
    main_->SetDisplay(&display_);
    main_->SetExitFunction([this](int code) { exits_.push_back(code); });
    main_->SetControlRegistrar([](const std::string&) { return true; });
    ASSERT_TRUE(main_->OnInitDialog());
    ASSERT_TRUE(Screen().IsPracticeMode());
    ASSERT_FALSE(Screen().windowGone()) << (messages_.empty() ? "" : messages_.back());
  }
  void TearDown() override {
    poll_.stop();
    main_.reset();
    shm_unlink(platform::shm::PosixName(kLaunchShareName).c_str());
    shm_unlink(platform::shm::PosixName(kGapBlock).c_str());
    velmora::examscreen::SetHostsFilePath({});
    win::SetBackend(nullptr);
    platform::time::SetClock(nullptr);
    platform::ui::SetTimerSource(previousTimers_);
  }

  CExamScreenDlg& Screen() { return main_->ExamScreen(); }
  std::string Messages() const {
    std::string all;
    for (const std::string& m : messages_) all += platform::text::GbkToUtf8(m).value_or(m) + "\n";
    return all;
  }
  fsys::path Native(const std::string& path) { return *platform::fs::ToNative(path); }

  static void SetString(reg::HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    reg::HKEY k = 0;
    ASSERT_EQ(reg::CreateKey(root, key, 0, reg::KEY_ALL_ACCESS, &k, nullptr), reg::kOk);
    ASSERT_EQ(reg::SetString(k, name, value), reg::kOk);
    reg::CloseKey(k);
  }
  static std::string IeValue(const std::string& name) {
    std::string value;
    velmora::examscreen::CIESettingTable table;
    EXPECT_EQ(table.ReadValue(reg::HKEY_CURRENT_USER, kIeMain, name, &value, reg::REG_SZ), 7);
    return value;
  }

  // The browser and Word as the App Paths name them, and the attachment
  // opener: scripts that write their arguments, one a line.
  void InstallPrograms() {
    SetString(reg::HKEY_LOCAL_MACHINE, kAppPaths + "IEXPLORE.EXE", "Path", "C:\\Program Files\\Internet Explorer;");
    SetString(reg::HKEY_LOCAL_MACHINE, kAppPaths + "Winword.exe", "Path", "C:\\Office");
    Recorder("C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE", "browser");
    Recorder("C:\\Office\\WINWORD.exe", "word");
    SetString(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Client", "AttachmentOpener",
              Recorder("C:\\bin\\opener", "opener").string());
  }
  fsys::path Recorder(const std::string& program, const std::string& name) {
    const fsys::path path = Native(program);
    WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Args(name).string() + ".tmp'\nmv '" +
                        Args(name).string() + ".tmp' '" + Args(name).string() + "'\n");
    fsys::permissions(path, fsys::perms::owner_all);
    return path;
  }
  fsys::path Args(const std::string& name) { return root_->root() / (name + ".args"); }
  // The arguments the program was started with, once it has written them.
  std::string Started(const std::string& name) {
    if (!velmora::test::WaitFor([&] { return fsys::exists(Args(name)); })) return "<not started>";
    std::string args = ReadFile(Args(name));
    fsys::remove(Args(name));
    return args;
  }

  // The shell folders, a favourite of the PC's own and the browser's
  // settings key.
  void SetUpBrowser() {
    for (const auto& [name, folder] : {std::pair<const char*, std::string>{"Favorites", kFavorites},
                                       {"Cookies", "C:\\Documents and Settings\\考生\\Cookies"},
                                       {"Cache", "C:\\Documents and Settings\\考生\\Cache"}}) {
      SetString(reg::HKEY_CURRENT_USER, reg::kShellFoldersKey, name, folder);
      fsys::create_directories(Native(folder));
    }
    SetString(reg::HKEY_CURRENT_USER, kIeMain, "Play_Animations", "yes");
    WriteFile(Native(std::string(kFavorites) + "\\本机.url"), "[InternetShortcut]\r\nURL=http://own.test/\r\n");
  }

  // The favourites as Python's configparser reads them.
  std::set<std::string> Favorites() { return velmora::test::UrlFiles(Native(kFavorites)); }

  void Select(int categoryIndex, int questionIndex = 0) {
    for (const ExamQuestionItem& q : Screen().questions())
      if (q.categoryIndex == categoryIndex && q.questionIndex == questionIndex)
        Screen().OnSelectQuestion(q.indexInGroup, q.groupIndex);
    ASSERT_EQ(Screen().currentQuestion().categoryIndex, categoryIndex);
    ASSERT_EQ(Screen().currentQuestion().questionIndex, questionIndex);
  }
  const ExamQuestionItem& Question(int categoryIndex) {
    for (const ExamQuestionItem& q : Screen().questions())
      if (q.categoryIndex == categoryIndex) return q;
    static const ExamQuestionItem none{};
    return none;
  }
  void Start() {
    velmora::examscreen::CHLBtnST* start = Screen().button(velmora::examscreen::IDC_QUIZ_START);
    ASSERT_TRUE(start->isEnabled());
    start->click();
  }
  void Back() { platform::ui::MessageBus::Send(Screen().handle(), velmora::examscreen::WM_EXAM_BACK_FROM_PANEL); }
  velmora::examscreen::CQuestionWorkPanel& Panel() { return *Screen().workPanel(); }

  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  RecordingDisplay display_{1366, 768};
  QTimer poll_;
  fsys::path hosts_;
  int webPort_ = 0;
  std::vector<int> exits_;
  std::vector<std::string> messages_;
  std::unique_ptr<CClientMainDlg> main_;
};

// Start mode '2': the programs of the kinds from the App Paths; a kind
// whose program is not installed, and has no stand-in, cannot be started.
TEST_F(ScreenPartsTest, TheProgramOfEachKindComesFromItsAppPaths) {
  EXPECT_STREQ(Question(1).programPath, "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE");
  EXPECT_EQ(Question(1).launchable, 1);
  EXPECT_STREQ(Question(2).programPath, "C:\\Office\\WINWORD.exe");
  EXPECT_STREQ(Question(2).documentPath, "D:\\KS\\WORD\\letter.doc");
  EXPECT_EQ(Question(2).launchable, 1);
  // Excel has no App Paths entry: its Linux stand-in starts in its name,
  // and where the desktop has none the kind cannot be started.
  const bool standIn =
      !platform::desktop::ProgramName(platform::desktop::RoleOfWindowsProgram("EXCEL.exe")).empty();
  EXPECT_STREQ(Question(3).programPath, standIn ? "EXCEL.exe" : "");
  EXPECT_EQ(Question(3).launchable, standIn ? 1 : 0);

  Select(3);
  EXPECT_EQ(Screen().button(velmora::examscreen::IDC_QUIZ_START)->isEnabled(), standIn);

  const win::WindowId word = win::Fake().Add("letter.doc - Microsoft Word", "OpusApp");
  Select(2);
  Start();
  EXPECT_EQ(Started("word"), Native("D:\\KS\\WORD\\letter.doc").string() + "\n");
  EXPECT_TRUE(Screen().isHidden());
  EXPECT_TRUE(Panel().isVisible());
  EXPECT_EQ(Panel().appWindow(), word);
  Back();
  EXPECT_FALSE(Screen().isHidden());
  EXPECT_FALSE(win::Fake().Get(word)) << "the found window was closed";
}

// The lines of a favourites file, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The candidate's visit of a browsing question: the favourites and the
// setting its rules look at are saved on the way back, and the next start
// gives them back, over what happened in between.
TEST_F(ScreenPartsTest, ABrowsingQuestionKeepsTheCandidatesFavouritesAndSettings) {
  win::Fake().Add("http://www.sina.com.cn/ - Microsoft Internet Explorer", "IEFrame");
  Select(1);
  Start();
  EXPECT_EQ(Started("browser"), "\n") << "no document";
  ASSERT_TRUE(Panel().isVisible()) << Messages();
  // The paper's favourites (section P) and setting.
  EXPECT_EQ(Favorites(), (std::set<std::string>{"新闻/", "新闻/新浪.URL|HTTP://WWW.SINA.COM.CN/"}));
  EXPECT_EQ(IeValue("Play_Animations"), "no");
  // The candidate adds a favourite (written by Python's configparser) and
  // switches animations on.
  ASSERT_EQ(velmora::test::Run({Python(), "-c",
                 "import configparser,sys\n"
                 "c=configparser.ConfigParser(interpolation=None)\nc.optionxform=str\n"
                 "c['InternetShortcut']={'URL':'http://exam.test/a?b=1'}\n"
                 "with open(sys.argv[1],'w',encoding='gbk') as f: c.write(f,space_around_delimiters=False)\n",
                 Native(std::string(kFavorites) + "\\考试.url").string()}),
            0);
  SetString(reg::HKEY_CURRENT_USER, kIeMain, "Play_Animations", "yes");
  Back();
  EXPECT_FALSE(Screen().isHidden());

  // The question's file: the favourites text (folders first), then the
  // settings line.
  std::vector<std::string> saved = Lines(ReadFile(Native("D:\\KS\\IEQ\\InitFavoritel.dat")));
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_EQ(saved[0], "&&P&&");
  EXPECT_EQ(saved[1], "CREATEDIR=新闻\\");
  EXPECT_EQ(std::set<std::string>(saved.begin() + 2, saved.begin() + 4),
            (std::set<std::string>{"CREATEFILE=新闻\\新浪.URL::HTTP://WWW.SINA.COM.CN/",
                                   "CREATEFILE=考试.url::http://exam.test/a?b=1"}));
  EXPECT_EQ(saved[4], "Init::AdvancedSetting(PlayAnimations=yes)");

  // Meanwhile the favourites and the setting change again; the next start
  // takes the question's file, not its section P.
  fsys::remove_all(Native(kFavorites));
  fsys::create_directories(Native(kFavorites));
  SetString(reg::HKEY_CURRENT_USER, kIeMain, "Play_Animations", "no");
  win::Fake().Add("http://exam.test/ - Microsoft Internet Explorer", "IEFrame");
  Start();
  EXPECT_EQ(Started("browser"), "\n");
  EXPECT_TRUE(Panel().isVisible());
  EXPECT_EQ(Favorites(), (std::set<std::string>{"新闻/", "新闻/新浪.URL|HTTP://WWW.SINA.COM.CN/",
                                                "考试.URL|HTTP://EXAM.TEST/A?B=1"}));
  EXPECT_EQ(IeValue("Play_Animations"), "yes");
  Back();
  EXPECT_FALSE(Screen().isHidden());

  // The shell loses the favourites folder before the way back: the file
  // of the last visit stays whole, with no second set of settings.
  const std::string last = ReadFile(Native("D:\\KS\\IEQ\\InitFavoritel.dat"));
  win::Fake().Add("http://exam.test/b - Microsoft Internet Explorer", "IEFrame");
  Start();
  EXPECT_EQ(Started("browser"), "\n");
  reg::HKEY folders = 0;
  ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, reg::kShellFoldersKey, reg::KEY_ALL_ACCESS, &folders), reg::kOk);
  ASSERT_EQ(reg::DeleteValue(folders, "Favorites"), reg::kOk);
  reg::CloseKey(folders);
  SetString(reg::HKEY_CURRENT_USER, kIeMain, "Play_Animations", "no");
  Back();
  EXPECT_FALSE(Screen().isHidden());
  EXPECT_EQ(ReadFile(Native("D:\\KS\\IEQ\\InitFavoritel.dat")), last);
  EXPECT_TRUE(exits_.empty());
}

// The opening keeps the PC's own favourites in "Favorite.BAK" although
// the question list has already put the paper's in their place.
TEST_F(ScreenPartsTest, TheOpeningBacksUpThePCsOwnFavourites) {
  std::vector<fsys::path> backups;
  for (const auto& entry : fsys::recursive_directory_iterator(root_->drive('D')))
    if (entry.path().filename() == "Favorite.BAK") backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(Lines(ReadFile(backups[0])), (std::vector<std::string>{"&&P&&", "CREATEFILE=本机.url::http://own.test/"}));
}

// Review and resume openings: the first web question's favourites replace
// the PC's own only after these were backed up (unless the interrupted run
// left its backup), and the close gives them back in every mode.
TEST_F(ScreenPartsTest, ReviewAndResumeGiveThePCsOwnFavouritesBack) {
  Screen().CloseExamScreen(400000, false);
  const std::set<std::string> own = Favorites();
  const std::set<std::string> paper = {"新闻/", "新闻/新浪.URL|HTTP://WWW.SINA.COM.CN/"};
  ASSERT_EQ(own.size(), 1u);
  ASSERT_NE(own, paper);
  const fsys::path backup = Native("D:\\KS\\Favorite.BAK");
  const struct {
    const char* name;
    bool review, resume, crashed;  // crashed: the interrupted run left its backup and the paper's favourites
  } cases[] = {{"review", true, false, false}, {"resume", false, true, false}, {"resume after a crash", false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.crashed) {
      ASSERT_TRUE(fsys::exists(backup));
      fsys::remove_all(Native(kFavorites));
      WriteFile(Native(std::string(kFavorites) + "\\新闻\\新浪.url"), "[InternetShortcut]\r\nURL=http://www.sina.com.cn/\r\n");
    } else {
      fsys::remove(backup);
    }
    EnvRuleInfo settings{};
    std::strcpy(settings.PaperFolder, "D:\\KS");
    std::memset(settings.TestSets, '0', 30);
    StudentInfoRecord candidate{};
    std::strcpy(candidate.ExamineeID, "2010010001");
    auto screen = std::make_unique<CExamScreenDlg>(main_.get());
    screen->SetExamContext(settings, candidate, EnvRuleEntry{}, {});
    screen->SetPaperKey(kKey);
    screen->SetReviewMode(c.review);
    screen->SetResumeFlag(c.resume);
    screen->messageBox = [](const std::string&, int, int) { return 1; };
    ASSERT_TRUE(screen->Create(422));
    EXPECT_EQ(Favorites(), paper) << "the web question's";
    screen->CloseExamScreen(0, false);
    EXPECT_EQ(Favorites(), own);
  }
}

// The answer-sheet kinds: the answer-entry dialog covers the hidden
// screen; the narrow layout for 1025 with the gap filled from the block,
// the wide one with its save button for 1030; back shows the screen.
TEST_F(ScreenPartsTest, AnswerSheetKindsOpenTheAnswerEntryDialog) {
  WriteBlock(kGapBlock, "text", {"[HLGAP0002|beta][HLGAP0001|alpha]  "});
  Select(4);
  Start();
  ASSERT_EQ(AnswerEntries(Screen()).size(), 1u);
  CAnswerEntryDlg* entry = AnswerEntries(Screen())[0];
  EXPECT_TRUE(entry->isVisible());
  EXPECT_TRUE(Screen().isHidden());
  EXPECT_EQ(entry->mode(), 1);
  EXPECT_TRUE(entry->GetGapMode()) << "practice";
  EXPECT_FALSE(entry->saveButton()->isVisible());
  EXPECT_TRUE(entry->area(1109).GetControl()->isVisible());
  EXPECT_FALSE(entry->area(1111).GetControl()->isVisible());
  std::string rtf;
  entry->editor(1112).GetRtf(rtf);
  EXPECT_NE(rtf.find("sheet one alpha end"), std::string::npos) << rtf;
  EXPECT_EQ(entry->geometry(), QGuiApplication::primaryScreen()->geometry()) << "over the desktop";
  timers_.Advance(1000);
  EXPECT_NE(entry->clock()->text(), "00:00") << "the countdown runs";
  entry->OnBack();
  EXPECT_FALSE(entry->isVisible());
  EXPECT_FALSE(Screen().isHidden());

  Select(5);
  Start();
  ASSERT_EQ(AnswerEntries(Screen()), std::vector<CAnswerEntryDlg*>{entry}) << "one dialog, filled anew";
  EXPECT_TRUE(entry->isVisible());
  EXPECT_EQ(entry->mode(), 0);
  EXPECT_TRUE(entry->saveButton()->isVisible());
  EXPECT_TRUE(entry->area(1111).GetControl()->isVisible());
  entry->editor(1114).GetRtf(rtf);
  EXPECT_NE(rtf.find("sheet two"), std::string::npos) << rtf;
  int asked = 0;
  entry->SetBackQuestion([&](const std::string&) { return ++asked, 1; });
  entry->OnBack();
  EXPECT_EQ(asked, 1) << "unsaved answers: asked first";
  EXPECT_FALSE(Screen().isHidden());

  // The screen's close ends a dialog that is still open.
  Select(4);
  Start();
  ASSERT_TRUE(entry->isVisible());
  QPointer<CAnswerEntryDlg> open(entry);
  Screen().CloseExamScreen(400000, false);
  EXPECT_FALSE(entry->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull()) << "and deleted";
}

// An attachment of Word's type: the work panel shows the question and the
// paper folder, then the opener gets the file; another type opens nothing.
TEST_F(ScreenPartsTest, AnAttachmentOpensAfterTheWorkPanelShows) {
  Select(0, 0);
  Panel().SetAppWindow(0x4242);  // the window an earlier question's start found
  Screen().OnViewAttach();
  EXPECT_EQ(Panel().appWindow(), 0u) << "not the earlier question's window";
  EXPECT_EQ(Started("opener"), Native("D:\\KS\\plan.DOC").string() + "\n");
  EXPECT_TRUE(Screen().isHidden());
  ASSERT_TRUE(Panel().isVisible());
  EXPECT_EQ(Panel().label()->text().toStdString(), *platform::text::GbkToUtf8("本题工作目录：") + Native("D:\\KS").string());
  std::string rtf;
  Panel().editor().GetRtf(rtf);
  EXPECT_NE(rtf.find("attached plan"), std::string::npos) << rtf;
  EXPECT_GT(Panel().remainingSeconds(), 0) << "the countdown";
  Back();
  EXPECT_FALSE(Screen().isHidden());

  // A ".docx" attachment is no type of the table: the command ends at once.
  Select(0, 1);
  Panel().hide();
  Screen().OnViewAttach();
  EXPECT_FALSE(Screen().isHidden());
  EXPECT_FALSE(Panel().isVisible());
}

}  // namespace
}  // namespace client
