// Fill-in list questions on the exam screen as a person answers them: the
// question picked in the navigation panel with the mouse, an entry per
// blank shown inside a 1024 x 768 screen, texts typed with key presses and
// the Tab key, the choice fill-in's letters picked with the keyboard. The
// texts reach hllstbin.Dat under the blank's ID + 1000 (read back by an
// independent reader of the ID string file), are shown again when the
// question is picked again, the question counts as answered, and the real
// Quillon marks the blanks as the paper's standard texts say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/answer_list_file.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

constexpr int kKey = 0x5A;  // the key MarkThroughQuillon marks with

std::string Gbk(const char8_t* utf8) { return platform::ui::ToGbk(QString::fromUtf8(reinterpret_cast<const char*>(utf8))); }

velmora::test::PaperDescription FillInPaper() {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  p.examFlag = "0123456789012345678";
  p.paperNumber = 1;
  velmora::test::PaperQuestion single;
  single.text = "single&&H&&\r\nA\r\nB";
  single.tag = "DX1";
  single.standard = "A";
  single.score = "2";
  velmora::test::PaperQuestion fill;
  fill.text = Gbk(u8"计算机的核心部件是____，程序运行时存放在____中。");
  fill.tag = "TK1";
  fill.score = "3";
  fill.blanks = {{Gbk(u8"[HL]CPU[/HL][HL]中央处理器[/HL]"), ""}, {Gbk(u8"[HL]内存[/HL]"), ""}};
  velmora::test::PaperQuestion choice;
  choice.text = "choose&&H&&\r\nA\r\nB\r\nC";
  choice.tag = "XT1";
  choice.score = "1";
  choice.standard = "CA";
  p.categories = {{Gbk(u8"单项选择题"), 0, 0, "2", {single}},
                  {Gbk(u8"填空题"), 5, 0, "", {fill}},
                  {Gbk(u8"选择填空题"), 2, 0, "", {choice}}};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  return p;
}

class FillInTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    folder_ = root_->drive('D') / "KS" / "0001";
    std::filesystem::remove_all(folder_);
    std::string error;
    ASSERT_TRUE(velmora::test::WritePracticalPaper(FillInPaper(), &error)) << error;
    std::strcpy(settings_.PaperFolder, "D:\\KS\\0001");
    std::memset(settings_.TestSets, '0', 30);
    std::strcpy(candidate_.ExamineeID, "0001");
  }

  void Open() {
    screen_ = std::make_unique<CExamScreenDlg>(&owner_);
    screen_->SetExamContext(settings_, candidate_, EnvRuleEntry{}, {});
    screen_->SetPaperKey(kKey);
    screen_->messageBox = [this](const std::string& text, int, int) {
      messages_.push_back(text);
      return 1;
    };
    ASSERT_TRUE(screen_->Create(354));  // the template of a 1024 x 768 desktop
    screen_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    Drain();
  }
  void Drain() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Clicks the category's drawer, then its first question.
  void Pick(int category) {
    CQuestionNavPanel* panel = screen_->navPanel();
    if (!panel->isOpen(category)) QTest::mouseClick(panel->button(category), Qt::LeftButton);
    Drain();
    CNavQuestionTree* tree = panel->tree(category);
    const QRect item = tree->visualItemRect(tree->topLevelItem(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item.center());
    Drain();
    ASSERT_EQ(screen_->currentQuestion().groupIndex, category);
  }
  bool Answered(int category) {
    const ExamQuestionItem* q = FindQuestion(screen_->questions(), 0, category);
    return screen_->navPanel()->tree(category)->ImageIndex(0) == QuestionImageIndex(q->categoryType, q->kind, true);
  }

  std::filesystem::path folder_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  QWidget owner_;
  std::unique_ptr<CExamScreenDlg> screen_;
  std::vector<std::string> messages_;
};

TEST_F(FillInTest, APersonFillsTheBlanksAndQuillonMarksThem) {
  Open();
  Pick(1);
  CFillInEntries* entries = screen_->fillInEntries();
  ASSERT_EQ(entries->blankCount(), 2);
  auto* first = qobject_cast<QLineEdit*>(entries->entry(0));
  auto* second = qobject_cast<QLineEdit*>(entries->entry(1));
  ASSERT_TRUE(first && second);
  // The screen placed at the top left of a 1024 x 768 desktop (whether the
  // whole screen fits is the dialog units' matter).
  const QRect screenRect(0, 0, 1024, 768);
  for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second)}) {
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(screenRect.contains(QRect(w->mapTo(screen_.get(), QPoint(0, 0)), w->size()))) << "inside the screen";
  }
  EXPECT_FALSE(Answered(1));

  // The first blank right in lower case, the second wrong; Tab leaves the
  // first blank, a click on the navigation leaves the second.
  QTest::mouseClick(first, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), first);
  QTest::keyClicks(QApplication::focusWidget(), "cpu");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), second);
  QInputMethodEvent chinese;  // Chinese comes from the input method
  chinese.setCommitString(QString::fromUtf8(reinterpret_cast<const char*>(u8"硬盘")));
  QApplication::sendEvent(second, &chinese);
  std::map<int, std::string> stored = velmora::test::ReadListFile(folder_ / "hllstbin.Dat");
  EXPECT_EQ(stored[1001], "cpu") << "written when the candidate left the blank; "
                                 << (messages_.empty() ? "" : platform::text::GbkToUtf8Lossy(messages_.back()));
  EXPECT_EQ(stored.count(1002), 0u) << "the second blank is not left yet";
  EXPECT_TRUE(Answered(1));
  screen_->grab().save("exam_screen_fill_in_question.png");  // beside the test program, to look at

  // The choice fill-in: its blanks are letter choices, picked by keys.
  Pick(2);
  stored = velmora::test::ReadListFile(folder_ / "hllstbin.Dat");
  EXPECT_EQ(stored[1002], Gbk(u8"硬盘")) << "written when the candidate left the question";
  ASSERT_EQ(entries->blankCount(), 2);
  auto* choice1 = qobject_cast<QComboBox*>(entries->entry(0));
  auto* choice2 = qobject_cast<QComboBox*>(entries->entry(1));
  ASSERT_TRUE(choice1 && choice2);
  EXPECT_EQ(choice1->count(), 4) << "no letter, A, B, C";
  choice1->setFocus();
  QTest::keyClick(choice1, Qt::Key_C);  // right
  choice2->setFocus();
  QTest::keyClick(choice2, Qt::Key_B);  // wrong: the key is A
  Drain();

  // Back to the fill-in question: the texts are shown again.
  Pick(1);
  ASSERT_EQ(entries->blankCount(), 2);
  EXPECT_TRUE(entries->entry(0)->isVisible() && entries->entry(1)->isVisible());
  Pick(1);  // picked again: the same, with new entries
  EXPECT_TRUE(entries->entry(0)->isVisible() && entries->entry(1)->isVisible());
  EXPECT_EQ(qobject_cast<QLineEdit*>(entries->entry(0))->text().toStdString(), "cpu");
  EXPECT_EQ(qobject_cast<QLineEdit*>(entries->entry(1))->text(), QString::fromUtf8(reinterpret_cast<const char*>(u8"硬盘")));
  EXPECT_TRUE(Answered(1));
  EXPECT_TRUE(Answered(2));
  EXPECT_FALSE(Answered(0));
  screen_.reset();

  velmora::test::QuillonMarking m = velmora::test::MarkThroughQuillon(3);
  ASSERT_TRUE(m.marked) << m.error;
  // 3 marks per blank of TK1, 1 per blank of XT1: the right ones only.
  EXPECT_DOUBLE_EQ(m.total, 3 + 1);
  const std::string log = platform::text::GbkToUtf8Lossy(m.log);
  const auto has = [&log](const char8_t* line) { return log.find(reinterpret_cast<const char*>(line)) != std::string::npos; };
  EXPECT_TRUE(has(u8"正确答案 = CPU\t学生答案 = CPU")) << log;
  EXPECT_TRUE(has(u8"错误! \t正确答案 = 内存\t学生答案 = 硬盘")) << log;
  EXPECT_TRUE(has(u8"第1题 第1空\t答案=C \t学生=C \t正确")) << log;
  EXPECT_TRUE(has(u8"第1题 第2空\t答案=A \t学生=B \t错误")) << log;
}

// The screen closed for good while a blank has the keys, its text typed
// and not yet left: the box ends its editing only as the screen's window is
// torn down, after the screen's paper has gone. The text is written while
// the paper is there, and nothing of the screen is touched after (the
// sanitizers' run says so).
TEST_F(FillInTest, ABlankBeingWrittenWhenTheScreenGoesIsSavedFirst) {
  Open();
  Pick(1);
  auto* first = qobject_cast<QLineEdit*>(screen_->fillInEntries()->entry(0));
  ASSERT_TRUE(first);
  QTest::mouseClick(first, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), first);
  QTest::keyClicks(first, "cpu");
  ASSERT_EQ(velmora::test::ReadListFile(folder_ / "hllstbin.Dat").count(1001), 0u) << "written before it was left";
  screen_.reset();
  EXPECT_EQ(velmora::test::ReadListFile(folder_ / "hllstbin.Dat")[1001], "cpu");
  // The paper says the blank holds an answer: the question counts as answered.
  Open();
  EXPECT_TRUE(Answered(1));
}

}  // namespace
}  // namespace velmora::examscreen
