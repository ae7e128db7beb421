// The exam screen opened on papers written by the paper fixture, with the
// real Feltran and Pernock controls and the typing stand-in registered: the
// opening's close codes, the answer sheet (checked by Python's xml.etree),
// the first question shown, review mode and the closing message.
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <tuple>

#include "client/app/client_main_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/examscreen/screen/hosts_block.h"
#include "client/link/client_messages.h"
#include "foundation/xml/xml_mask.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

constexpr int kKey = 0x29;

velmora::test::PaperQuestion Q(std::string text, std::string tag, std::string standard = "", std::string given = "") {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = std::move(tag);
  q.standard = std::move(standard);
  q.candidate = std::move(given);
  return q;
}

// Three categories: two choice lists and one operation question.
velmora::test::PaperDescription ThreeCategories() {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  velmora::test::PaperCategory a{"单项选择题", 0, 0, "2", {}};
  a.questions = {Q("{\\rtf1 first question}&&H&&\r\nA\r\nB\r\nC", "DX1", "B", "B"),
                 Q("second&&H&&\r\nA\r\nB&&D&&\r\n<控件驱动 试题标记=\"1\" 小题数=\"1\" 类型=\"HLSelect\"></控件驱动>", "DX2",
                   "A")};
  velmora::test::PaperCategory b{"判断题", 3, 0, "1", {Q("judge", "PD1", "Y", "N")}};
  velmora::test::PaperCategory c{"Word操作题", 4, 2, "", {Q("word&&Z&&\r\nWord", "OP1")}};
  p.categories = {a, b, c};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  return p;
}

class ExamScreenTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    std::filesystem::remove_all(folder_);
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    std::strcpy(candidate_.ExamineeID, "0001");
    std::strcpy(candidate_.testflag, "T2014");
    std::strcpy(candidate_.ExamineeName, "张三");
    owner_.resize(10, 10);
    ownerHandle_ = platform::ui::MessageBus::Attach(&owner_, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
      if (id == client::WM_CLIENT_CHILD_CLOSED) closed_.push_back(static_cast<int>(w));
      return platform::ui::LParam(1);
    });
  }
  void TearDown() override { platform::ui::MessageBus::Detach(ownerHandle_); }

  void WritePaper(const velmora::test::PaperDescription& paper) {
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, kKey, folder_, &error)) << error;
  }
  std::unique_ptr<CExamScreenDlg> Open(int tmpl = 422, bool review = false) {
    auto screen = std::make_unique<CExamScreenDlg>(&owner_);
    screen->SetExamContext(settings_, candidate_, entry_, {});
    screen->SetPaperKey(kKey);
    screen->SetReviewMode(review);
    screen->messageBox = [this](const std::string& text, int, int seconds) {
      // Without a database every move shows the trace row's failure and
      // the writer's error; the trace has its test with the login's.
      if (text == "无法更新试题进度跟踪信息。请监考机进行处理。") {
        skipNext_ = true;
      } else if (skipNext_) {
        skipNext_ = false;
      } else {
        messages_.emplace_back(text, seconds);
      }
      return 1;
    };
    opened_ = screen->Create(tmpl);
    return screen;
  }
  void Drain() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  std::filesystem::path folder_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  platform::ui::WindowHandle ownerHandle_ = 0;
  std::vector<int> closed_;
  std::vector<std::pair<std::string, int>> messages_;
  bool skipNext_ = false;
  bool opened_ = false;
};

TEST_F(ExamScreenTest, OpensOnThreeCategoriesAndShowsTheFirstQuestion) {
  WritePaper(ThreeCategories());
  auto screen = Open();
  ASSERT_TRUE(opened_);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(screen->questions().size(), 4u);
  EXPECT_EQ(screen->navPanel()->count(), 3);
  // 720 x 452 units of 8 x 16 pixels, fitted to the screen it opens on.
  EXPECT_EQ(screen->size(), QSize(1440, 904).boundedTo(screen->screen()->availableGeometry().size()));
  Drain();
  ASSERT_TRUE(screen->questionSelected());
  EXPECT_STREQ(screen->currentQuestion().QuizID, "DX1");
  std::string rtf;
  screen->editor().GetRtf(rtf);
  EXPECT_NE(rtf.find("first question"), std::string::npos);
  // Single choice of three options, answered B.
  EXPECT_FALSE(screen->option('A')->isHidden());
  EXPECT_FALSE(screen->option('C')->isHidden());
  EXPECT_TRUE(screen->option('D')->isHidden());
  EXPECT_TRUE(screen->button(IDC_QUIZ_START)->isHidden());

  // NEXT to the second question: the first keeps its answered mark.
  screen->button(IDC_NEXT_QUIZ)->click();
  Drain();
  EXPECT_STREQ(screen->currentQuestion().QuizID, "DX2");
  EXPECT_EQ(screen->navPanel()->tree(0)->ImageIndex(0), 1);
  screen->button(IDC_NEXT_QUIZ)->click();
  Drain();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], std::make_pair(std::string("已是本大题的最后一题"), 2));

  // The operation question shows its work folder and QUIZ_START.
  screen->navPanel()->button(2)->click();
  screen->navigator().SelectNext();
  Drain();
  EXPECT_STREQ(screen->currentQuestion().QuizID, "OP1");
  EXPECT_FALSE(screen->button(IDC_QUIZ_START)->isHidden());
  EXPECT_FALSE(screen->button(IDC_QUIZ_RESET)->isHidden());
  EXPECT_EQ(platform::ui::ToGbk(screen->text(IDC_ANSWER_TEXT)->toPlainText()), std::string("本题工作目录：") + platform::text::Utf8ToGbkLossy(platform::fs::ToNative("D:\\KS\\Word")->string()) + "（D:\\KS\\Word）")
      << "the folder a person opens here, the drive path beside";
}

TEST_F(ExamScreenTest, AnswerSheetIsWellFormedAndAnExistingOneIsKept) {
  WritePaper(ThreeCategories());
  auto screen = Open();
  ASSERT_TRUE(opened_);
  const std::filesystem::path sheet = folder_ / "0001.HLA";
  ASSERT_TRUE(std::filesystem::exists(sheet));
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys, xml.etree.ElementTree as E\n"
                                "d = bytes(b ^ int(sys.argv[2]) for b in open(sys.argv[1], 'rb').read())\n"
                                "r = E.fromstring(d.decode('gbk').replace('encoding=\"GB2312\"', ''))\n"
                                "print(r.get('StudentID'), r.get('TestFlag'), len(r.findall('\\u63a7\\u4ef6\\u9a71\\u52a8')),"
                                " [(e.get('TopicIndex'), e.get('TopicSubIndex'), e.get('QuizID'), e.get('\\u64ad\\u653e\\u6b21\\u6570'))"
                                " for e in r.find('\\u64ad\\u653e\\u63a7\\u5236')])",
                                sheet.string(), std::to_string(foundation::kXmlFileMask)},
                               &out),
            0)
      << out;
  EXPECT_EQ(out,
            "0001 T2014 1 [('0', '0', 'DX1', '0'), ('0', '1', 'DX2', '0'), ('1', '0', 'PD1', '0'), "
            "('2', '0', 'OP1', '0')]\n");
  screen.reset();
  velmora::test::WriteFile(sheet, "kept as it is");
  auto again = Open();
  ASSERT_TRUE(opened_);
  EXPECT_EQ(velmora::test::ReadFile(sheet), "kept as it is");
}

// A paper with fill-in lists (fill-in, choice fill-in) and an operation
// category between two lists opens: every list keeps its own drawer, the
// operation questions share the last one, and the fill-in question shows
// its text without option buttons; its answer area goes into the sheet.
TEST_F(ExamScreenTest, OpensAPaperWithFillInsAndAnOperationBetweenLists) {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  velmora::test::PaperCategory choice{"单项选择题", 0, 0, "2", {Q("one&&H&&\r\nA\r\nB", "DX1", "A"), Q("two", "DX2", "B")}};
  velmora::test::PaperCategory word{"Word操作题", 4, 2, "", {Q("word&&Z&&\r\nWord", "OP1")}};
  velmora::test::PaperQuestion blank = Q(
      "{\\rtf1 the core part is ____}&&D&&\r\n<控件驱动 试题标记=\"1\" 小题数=\"1\" 类型=\"HLFill\"></控件驱动>", "TK1");
  blank.blanks = {velmora::test::PaperBlank{"[HL]CPU[/HL]", ""}};
  velmora::test::PaperCategory fill{"填空题", 5, 0, "4", {blank}};
  velmora::test::PaperCategory choiceFill{"选择填空题", 2, 0, "2", {Q("pick for the gaps", "XT1", "AB")}};
  p.categories = {choice, word, fill, choiceFill};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  WritePaper(p);
  auto screen = Open();
  ASSERT_TRUE(opened_);
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(screen->questions().size(), 5u);
  CQuestionNavPanel* panel = screen->navPanel();
  ASSERT_EQ(panel->count(), 4);
  const char* drawers[] = {"单项选择题", "填空题", "选择填空题", "操作题"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(platform::ui::ToGbk(panel->button(i)->text()), drawers[i]) << i;
  EXPECT_EQ(panel->tree(0)->topLevelItemCount(), 2);
  // The fill-in question's one blank of score 1.
  EXPECT_EQ(platform::ui::ToGbk(panel->tree(1)->topLevelItem(0)->text(0)), "   第  1 题     1.00分");
  Drain();

  panel->button(1)->click();
  screen->navigator().SelectNext();
  Drain();
  EXPECT_STREQ(screen->currentQuestion().QuizID, "TK1");
  EXPECT_EQ(screen->currentQuestion().categoryType, 5);
  std::string rtf;
  screen->editor().GetRtf(rtf);
  EXPECT_NE(rtf.find("the core part is"), std::string::npos);
  for (char letter : std::string("ABCDEF")) EXPECT_TRUE(screen->option(letter)->isHidden()) << letter;
  EXPECT_TRUE(screen->button(IDC_QUIZ_START)->isHidden());
  EXPECT_FALSE(screen->navigator().SelectNext());  // one question in the drawer

  panel->button(2)->click();
  screen->navigator().SelectNext();
  Drain();
  EXPECT_STREQ(screen->currentQuestion().QuizID, "XT1");
  screen->editor().GetRtf(rtf);
  EXPECT_NE(rtf.find("pick for the gaps"), std::string::npos) << rtf;

  // The operation question stood second in the paper; it is the last drawer.
  panel->button(3)->click();
  screen->navigator().SelectNext();
  Drain();
  EXPECT_STREQ(screen->currentQuestion().QuizID, "OP1");
  EXPECT_EQ(screen->currentQuestion().categoryIndex, 1);
  EXPECT_FALSE(screen->button(IDC_QUIZ_START)->isHidden());
  EXPECT_TRUE(messages_.empty());

  // The fill-in question's answer area is in the sheet (xml.etree reads it).
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys, xml.etree.ElementTree as E\n"
                                "d = bytes(b ^ int(sys.argv[2]) for b in open(sys.argv[1], 'rb').read())\n"
                                "r = E.fromstring(d.decode('gbk').replace('encoding=\"GB2312\"', ''))\n"
                                "print([(e.get('TopicIndex'), e.get('TopicSubIndex'), e.get('QuizID'), e.get('\\u7c7b\\u578b'))"
                                " for e in r.findall('\\u63a7\\u4ef6\\u9a71\\u52a8')], len(r.find('\\u64ad\\u653e\\u63a7\\u5236')))",
                                (folder_ / "0001.HLA").string(), std::to_string(foundation::kXmlFileMask)},
                               &out),
            0)
      << out;
  EXPECT_EQ(out, "[('2', '0', 'TK1', 'HLFill')] 5\n");
}

// The navigation rows of fill-in questions show the whole question's score:
// one blank's score text times section G, times the blanks; a choice
// question keeps its score text; a question whose blanks cannot be counted
// shows no score.
TEST_F(ExamScreenTest, FillInRowsShowTheWholeQuestionsScore) {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  auto fill = [](std::string text, std::string tag, std::string score, int blanks) {
    velmora::test::PaperQuestion q = Q(std::move(text), std::move(tag));
    q.score = std::move(score);
    q.blanks.assign(static_cast<size_t>(blanks), velmora::test::PaperBlank{"[HL]x[/HL]", ""});
    return q;
  };
  velmora::test::PaperQuestion noSlots = fill("gap", "TK3", "2", 1);
  noSlots.slotCount = 0;
  velmora::test::PaperQuestion choiceFill = Q("pick", "XT1", "AB");
  choiceFill.score = "1.5";
  velmora::test::PaperQuestion single = Q("one&&H&&\r\nA\r\nB", "DX1", "A");
  single.score = "2";
  p.categories = {{"单项选择题", 0, 0, "2", {single}},
                  {"填空题", 5, 0, "8", {fill("three gaps", "TK1", "2", 3), fill("gap&&G&&\r\n1.5", "TK2", "2", 1), noSlots}},
                  {"选择填空题", 2, 0, "3", {choiceFill}}};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  WritePaper(p);
  auto screen = Open();
  ASSERT_TRUE(opened_);
  EXPECT_TRUE(messages_.empty());
  Drain();
  CQuestionNavPanel* panel = screen->navPanel();
  ASSERT_EQ(panel->count(), 3);
  struct Row {
    int drawer, row;
    const char* text;
  } rows[] = {
      {0, 0, "   第  1 题        2分"},
      {1, 0, "   第  1 题     6.00分"},  // 3 blanks of 2
      {1, 1, "   第  2 题     3.00分"},  // 1 blank of 2, G 1.5
      {1, 2, "   第  3 题         分"},  // slot count 0
      {2, 0, "   第  1 题     3.00分"},  // 2 blanks of 1.5
  };
  for (const Row& r : rows) {
    ASSERT_LT(r.row, panel->tree(r.drawer)->topLevelItemCount()) << r.drawer;
    EXPECT_EQ(platform::ui::ToGbk(panel->tree(r.drawer)->topLevelItem(r.row)->text(0)), r.text) << r.drawer << r.row;
  }
}

TEST_F(ExamScreenTest, MissingPaperFilesCloseWith3010Once) {
  for (const char* missing : {"Temp.TTS", "KSSJ.TTS"}) {
    SCOPED_TRACE(missing);
    WritePaper(ThreeCategories());
    std::filesystem::remove(folder_ / missing);
    messages_.clear();
    closed_.clear();
    auto screen = Open();
    EXPECT_FALSE(opened_);
    EXPECT_TRUE(screen->windowGone());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(screen->CloseExamScreen(3001, false), 0);  // closing twice posts once
    Drain();
    EXPECT_EQ(closed_, std::vector<int>{kCloseNoPaperFiles});
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], std::make_pair(std::string(kMessagePaperFiles), 10));
  }
}

TEST_F(ExamScreenTest, UnreadablePaperCloses3001AndNoSheetCloses3009) {
  velmora::test::PaperDescription broken = ThreeCategories();
  WritePaper(broken);
  velmora::test::WriteFile(folder_ / "SysMenu.tts", std::string("\x09\0\0\0", 4));  // nine records announced, none there
  Open();
  EXPECT_FALSE(opened_);
  Drain();
  EXPECT_EQ(closed_, std::vector<int>{kCloseNoQuestionList});

  closed_.clear();
  messages_.clear();
  WritePaper(ThreeCategories());
  std::strcpy(candidate_.ExamineeID, "nofolder\\0001");  // the sheet's folder does not exist
  Open();
  EXPECT_FALSE(opened_);
  Drain();
  EXPECT_EQ(closed_, std::vector<int>{kCloseNoAnswerSheet});
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back().first, kMessageAnswerSheet);
}

// The server's stop closes the screen while a box of it waits without a
// countdown (a hand-in step's): the box goes with the screen, and a closed
// screen shows none. The box is the client's own window.
TEST_F(ExamScreenTest, ABoxUpWhenTheScreenClosesGoesWithItAndAClosedScreenShowsNone) {
  WritePaper(ThreeCategories());
  auto screen = Open();
  ASSERT_TRUE(opened_);
  CExamScreenDlg* s = screen.get();
  s->messageBox = [s](const std::string& text, int mode, int seconds) {
    client::CMessageBoxDlg box(s);
    return box.Show(text, mode, seconds, "");
  };
  bool closed = false;
  std::vector<std::string> afterClose;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = dynamic_cast<client::CMessageBoxDlg*>(w);
      if (!box || !box->isVisible()) continue;
      if (!closed) {
        closed = s->CloseExamScreen(0, false) == 1;
      } else {
        afterClose.push_back(box->logic().text());
        box->done(client::MessageBoxLogic::kBack);
      }
    }
  });
  watch.start(5);
  EXPECT_EQ(s->ShowMessage("无法更新压缩包文件大小", 0, -1), client::MessageBoxLogic::kBack);
  EXPECT_TRUE(closed);
  EXPECT_EQ(s->ShowMessage("无法更新考生当前状态。请监考机进行处理。(EXAM ED)", 0, 10), 0);
  EXPECT_EQ(afterClose, std::vector<std::string>{});
}

TEST_F(ExamScreenTest, ReviewModeShowsTheFixedClockAndLocksResetAndRecord) {
  WritePaper(ThreeCategories());
  bool countdown = false;
  auto screen = std::make_unique<CExamScreenDlg>(&owner_);
  screen->SetExamContext(settings_, candidate_, entry_, {});
  screen->SetPaperKey(kKey);
  screen->SetReviewMode(true);
  screen->hooks.startCountdown = [&](CExamScreenDlg&) { countdown = true; };
  ASSERT_TRUE(screen->Create(354));
  EXPECT_FALSE(countdown);
  EXPECT_EQ(screen->clock()->text(), kReviewClockText);
  EXPECT_FALSE(screen->button(IDC_QUIZ_RESET)->isEnabled());
  EXPECT_FALSE(screen->button(IDC_REC_FILE)->isEnabled());
  EXPECT_TRUE(screen->button(IDC_SCROLL)->isHidden());
  EXPECT_FALSE(screen->button(IDC_LEAVE)->isHidden());
}

// Boxes 1087 and 1089: this PC's address and host name in the exam; in
// practice and review the start data's address and computer name.
TEST_F(ExamScreenTest, StationBoxesShowThisPcOrTheStartData) {
  WritePaper(ThreeCategories());
  std::strcpy(candidate_.IpAddr, "10.0.0.7");
  std::strcpy(candidate_.WSDirect, "PC07");
  std::string host;
  ASSERT_EQ(velmora::test::Run({"hostname"}, &host), 0);
  host = host.substr(0, host.find_first_of("\r\n"));
  std::string address;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", "import socket,sys; print(socket.gethostbyname(sys.argv[1]))", host},
                               &address), 0);
  address = address.substr(0, address.find_first_of("\r\n"));
  const struct {
    bool practice, review;
    std::string address, host;
  } cases[] = {{false, false, address, host}, {true, false, "10.0.0.7", "PC07"}, {false, true, "10.0.0.7", "PC07"}};
  for (const auto& c : cases) {
    auto screen = std::make_unique<CExamScreenDlg>(&owner_);
    screen->SetExamContext(settings_, candidate_, entry_, {});
    screen->SetPaperKey(kKey);
    screen->SetPracticeMode(c.practice);
    screen->SetReviewMode(c.review);
    screen->hooks.startCountdown = [](CExamScreenDlg&) {};
    screen->hooks.prepareBrowser = [](CExamScreenDlg&) {};
    screen->messageBox = [](const std::string&, int, int) { return 1; };
    ASSERT_TRUE(screen->Create(422));
    EXPECT_EQ(platform::ui::ToGbk(screen->text(IDC_ADDRESS)->toPlainText()), c.address) << c.practice << c.review;
    EXPECT_EQ(platform::ui::ToGbk(screen->text(IDC_HOST)->toPlainText()), c.host) << c.practice << c.review;
  }
}

// A hosts block that an earlier run left (a crash before the close) goes
// when the screen opens; the rest of the file stays.
TEST_F(ExamScreenTest, TheOpeningRemovesAnOldHostsBlock) {
  WritePaper(ThreeCategories());
  const std::filesystem::path hosts = root_->root() / "hosts";
  velmora::test::WriteFile(hosts, "127.0.0.1 localhost\r\n# 考试系统START 学号:0009******************\r\n"
                                  "10.0.0.1 WWW.EXAM.TEST\r\n# 考试系统END******************");
  SetHostsFilePath(hosts);
  auto screen = Open();
  SetHostsFilePath({});
  ASSERT_TRUE(opened_);
  EXPECT_EQ(velmora::test::ReadFile(hosts), "127.0.0.1 localhost\r\n");
}

// The share of pixels of two equal-sized pictures that differ clearly (by
// more than 48 levels in a channel).
double Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) > 48 || std::abs(p.green() - q.green()) > 48 || std::abs(p.blue() - q.blue()) > 48)
        ++differing;
    }
  return double(differing) / (a.width() * a.height());
}

// The candidate's stored answer must be unmistakable: the chosen option
// looks unlike the unchosen ones (which differ only in their letter), and
// a click moves the look with the choice. The golden's tolerance cannot
// tell these apart, so the pixels are read here.
TEST_F(ExamScreenTest, AChosenOptionLooksUnlikeAnUnchosenOne) {
  WritePaper(ThreeCategories());  // the first question answered B
  auto screen = Open();
  ASSERT_TRUE(opened_);
  screen->show();
  Drain();
  ASSERT_STREQ(screen->currentQuestion().QuizID, "DX1");
  auto look = [&](char letter) {
    return screen->grab(screen->option(letter)->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  const QImage a = look('A'), b = look('B'), c = look('C');
  ASSERT_TRUE(screen->option('B')->IsOn());
  EXPECT_GT(Differing(a, b), 0.25) << "chosen B against unchosen A";
  EXPECT_GT(Differing(c, b), 0.25) << "chosen B against unchosen C";
  EXPECT_LT(Differing(a, c), 0.08) << "two unchosen options";
  QTest::mouseClick(screen->option('A'), Qt::LeftButton);
  Drain();
  ASSERT_TRUE(screen->option('A')->IsOn());
  ASSERT_FALSE(screen->option('B')->IsOn());
  EXPECT_LT(Differing(look('A'), b), 0.08) << "A now looks chosen";
  EXPECT_LT(Differing(look('B'), c), 0.08) << "B now looks unchosen";
}

TEST_F(ExamScreenTest, PlayFileCountsPlaysInTheSheetUpToTheLimit) {
  velmora::test::PaperDescription p = ThreeCategories();
  p.categories[0].questions[0].text += "&&O&&\r\nplayfile=a.wav\r\nplaytimes=2\r\nisnoencrypt=1&&Z&&\r\nMedia";
  WritePaper(p);
  std::vector<std::tuple<bool, std::string, int, int>> plays;
  auto screen = std::make_unique<CExamScreenDlg>(&owner_);
  screen->SetExamContext(settings_, candidate_, entry_, {});
  screen->SetPaperKey(kKey);
  screen->messageBox = [this](const std::string& text, int, int seconds) {
    messages_.emplace_back(text, seconds);
    return 1;
  };
  bool starts = false;  // whether the player starts the clip
  screen->hooks.playMedia = [&](bool encrypted, const std::string& path, int limit, int count,
                                const std::function<void()>& started) {
    plays.emplace_back(encrypted, path, limit, count);
    if (starts) started();
  };
  ASSERT_TRUE(screen->Create(422));
  Drain();
  ASSERT_STREQ(screen->currentQuestion().QuizID, "DX1");
  EXPECT_FALSE(screen->button(IDC_PLAY_FILE)->isHidden());
  // A clip that never starts uses up no play.
  screen->button(IDC_PLAY_FILE)->click();
  starts = true;
  for (int i = 0; i < 3; ++i) screen->button(IDC_PLAY_FILE)->click();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0], std::make_tuple(true, std::string("D:\\KS\\Media\\A.WAV"), 2, 1));
  EXPECT_EQ(std::get<3>(plays[1]), 1);
  EXPECT_EQ(std::get<3>(plays[2]), 2);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, "已播放：2次\r\n限播放：2次\r\n播放次数已满。\r\n确认:返回答题界面。");
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys, xml.etree.ElementTree as E\n"
                                "d = bytes(b ^ int(sys.argv[2]) for b in open(sys.argv[1], 'rb').read())\n"
                                "r = E.fromstring(d.decode('gbk').replace('encoding=\"GB2312\"', ''))\n"
                                "print([e.get('\\u64ad\\u653e\\u6b21\\u6570') for e in r.find('\\u64ad\\u653e\\u63a7\\u5236')])",
                                (folder_ / "0001.HLA").string(), std::to_string(foundation::kXmlFileMask)},
                               &out),
            0)
      << out;
  EXPECT_EQ(out, "['2', '0', '0', '0']\n");
}

TEST(ExamScreenLogic, MarkingKindAndTemplates) {
  char sets[129] = {};
  std::memset(sets, '0', 30);
  sets[22] = '2';
  std::string temp(12, '\0');
  EXPECT_EQ(MarkingKindOf(std::string(8, '\0'), sets), 2);  // shorter than 12 bytes: compares zero
  temp[8] = static_cast<char>(535 & 0xFF);
  temp[9] = static_cast<char>(535 >> 8);
  EXPECT_EQ(MarkingKindOf(temp, sets), 535);
  sets[22] = '1';
  EXPECT_EQ(MarkingKindOf(std::string(), sets), 535);
  const struct {
    int w, h, tmpl;
  } choices[] = {{1440, 900, 422}, {1439, 1200, 421}, {1280, 1023, 354}, {1280, 1024, 421}};
  for (auto& c : choices) {
    const int chosen = client::CClientMainDlg::ExamScreenTemplate(c.w, c.h);
    EXPECT_EQ(chosen, c.tmpl) << c.w << "x" << c.h;
    EXPECT_EQ(TemplateById(chosen).id, c.tmpl);
  }
  EXPECT_EQ(TemplateById(421).editor, QRect(25, 85, 419, 270));
}

}  // namespace
}  // namespace velmora::examscreen
