// Chinese typed on the exam screen as a person types it: the keys of the
// pinyin (xdotool key, through the X server) go through the desktop's input
// method (fcitx5, started for the test on its own display with openbox)
// into the typing question's box and a fill-in blank; the work panel lists
// the configured input methods, English keyboard first, and choosing one
// with the mouse and keys makes it current; Ctrl+Shift steps through them.
// Each case runs as root and as an ordinary user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstring>
#include <filesystem>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/question_work_panel.h"
#include "platform/desktop/input_method.h"
#include "platform/qt/qt_text.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/pinyin_keys.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/x_input.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfbInputMethod);

namespace fsys = std::filesystem;
namespace desk = platform::desktop;

constexpr int kKey = 0x29;

std::string Gbk(const char8_t* utf8) { return platform::ui::ToGbk(QString::fromUtf8(reinterpret_cast<const char*>(utf8))); }
QString Typed() { return QString::fromUtf8(velmora::test::kPinyinWordUtf8.c_str()); }

velmora::test::PaperQuestion Q(std::string text, std::string tag) {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = std::move(tag);
  return q;
}

// A typing question and a fill-in question.
velmora::test::PaperDescription Paper() {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  velmora::test::PaperQuestion fill;
  fill.text = Gbk(u8"计算机的英文是____。");
  fill.tag = "TK1";
  fill.score = "3";
  fill.blanks = {{"[HL]computer[/HL]", ""}};
  p.categories = {{Gbk(u8"中文录入题"), 4, 1, "", {Q(Gbk(u8"{\\rtf1 计算机}"), "OP1")}},
                  {Gbk(u8"填空题"), 5, 0, "", {fill}}};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  return p;
}

class PinyinTest : public velmora::test::ExamScreenSuite, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    fsys::remove_all(folder_);
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), kKey, folder_, &error)) << error;
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    settings_.TestSets[3] = '1';
    settings_.EnvValue11 = 5;
    std::strcpy(candidate_.ExamineeID, "0001");
    clock_.SetNow({2026, 12, 14, 1, 10, 5, 0, 0});
    platform::time::SetClock(&clock_);
    platform::windows::Fake().Clear();
    platform::windows::SetBackend(&platform::windows::Fake());
    ASSERT_TRUE(desk::SetCurrentInputMethod(desk::kKeyboardInputMethod));
  }
  void TearDown() override {
    screen_.reset();
    platform::time::SetClock(nullptr);
    platform::windows::SetBackend(nullptr);
  }
  void Open() {
    screen_ = std::make_unique<CExamScreenDlg>(&owner_);
    screen_->SetExamContext(settings_, candidate_, EnvRuleEntry{}, {});
    screen_->SetPaperKey(kKey);
    screen_->messageBox = [](const std::string&, int, int) { return 1; };
    ASSERT_TRUE(screen_->Create(354));  // the template of a 1024 x 768 desktop
    screen_->show();
    screen_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    // The screen shows its first question once it is up; a person picks
    // another after that, or the first would replace the pick.
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return screen_->questionSelected(); }));
  }
  void Select(int kind) {
    for (const ExamQuestionItem& q : screen_->questions()) {
      if (q.kind == kind && q.categoryType != 5) screen_->OnSelectQuestion(q.indexInGroup, q.groupIndex);
    }
  }
  // Ctrl+Shift, as the panel's hint says, until pinyin is current.
  static bool PinyinByKeys() {
    return velmora::test::WaitForInputFocus() && velmora::test::PressKeys("ctrl+shift") &&
           velmora::test::PumpUntil([] { return desk::CurrentInputMethod() == desk::kPinyinInputMethod; });
  }

  fsys::path folder_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  QWidget owner_;
  std::unique_ptr<CExamScreenDlg> screen_;
  platform::time::FakeClock clock_;
};

TEST_P(PinyinTest, PinyinKeysGiveChineseInTheTypingQuestion) {
  if (!velmora::test::RunsHereAs(GetParam())) return;
  Open();
  Select(1);
  ASSERT_EQ(screen_->currentQuestion().kind, 1);
  CHLBtnST* start = screen_->button(IDC_QUIZ_START);
  ASSERT_TRUE(start->isVisible());
  QPlainTextEdit* box = screen_->findChild<QPlainTextEdit*>("typing");
  ASSERT_TRUE(box);
  // A person clicks the start button once it shows (nothing over it), then
  // into the box before typing, and clicks again where a click did not take.
  const auto startAt = [&] { return start->mapToGlobal(start->rect().center()); };
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return QApplication::widgetAt(startAt()) == start; }))
      << "the start button is covered";
  ASSERT_TRUE(velmora::test::ClickUntil(startAt, [&] { return !box->isReadOnly(); }))
      << "the typing has not started";
  ASSERT_TRUE(velmora::test::ClickUntilInputFocus([&] { return box->mapToGlobal(box->rect().center()); },
                                                  [&] { return QApplication::focusWidget() == box; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
  ASSERT_TRUE(PinyinByKeys()) << "Ctrl+Shift did not step to pinyin";
  ASSERT_TRUE(velmora::test::TypePinyinWord());
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return box->toPlainText() == Typed(); }))
      << box->toPlainText().toStdString();
}

TEST_P(PinyinTest, PinyinKeysGiveChineseInAFillInBlank) {
  if (!velmora::test::RunsHereAs(GetParam())) return;
  Open();
  for (const ExamQuestionItem& q : screen_->questions())
    if (q.categoryType == 5) screen_->OnSelectQuestion(q.indexInGroup, q.groupIndex);
  QApplication::processEvents();
  auto* blank = qobject_cast<QLineEdit*>(screen_->fillInEntries()->entry(0));
  ASSERT_TRUE(blank);
  ASSERT_TRUE(velmora::test::ClickUntilInputFocus([&] { return blank->mapToGlobal(blank->rect().center()); },
                                                  [&] { return QApplication::focusWidget() == blank; }));
  ASSERT_TRUE(PinyinByKeys()) << "Ctrl+Shift did not step to pinyin";
  ASSERT_TRUE(velmora::test::TypePinyinWord());
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return blank->text() == Typed(); })) << blank->text().toStdString();
  // Ctrl+Shift again: back to the English keyboard, and letters stay letters.
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+shift"));
  ASSERT_TRUE(velmora::test::PumpUntil([] { return desk::CurrentInputMethod() == desk::kKeyboardInputMethod; }));
  ASSERT_TRUE(velmora::test::Xdo({"key", "--delay", "120", "a", "b"}));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return blank->text() == Typed() + "ab"; })) << blank->text().toStdString();
  Select(1);  // leaves the blank, which stores it, while the screen is whole
}

TEST_P(PinyinTest, TheWorkPanelListsTheInputMethodsAndTheChoiceMakesOneCurrent) {
  if (!velmora::test::RunsHereAs(GetParam())) return;
  CQuestionWorkPanel panel(&owner_);
  QComboBox* combo = panel.inputMethods();
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(panel.layoutIds(), (std::vector<std::string>{"keyboard-us", "pinyin"}));
  EXPECT_EQ(combo->itemText(1).toStdString(), reinterpret_cast<const char*>(u8"拼音"));
  EXPECT_EQ(combo->currentIndex(), 0);
  panel.show();
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  // A person opens the list with the mouse and picks 拼音 with the keys.
  ASSERT_TRUE(velmora::test::ClickAt(combo->mapToGlobal(combo->rect().center())));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return combo->view()->isVisible(); }));
  ASSERT_TRUE(velmora::test::PressKeys("Down"));
  ASSERT_TRUE(velmora::test::PressKeys("Return"));
  EXPECT_TRUE(velmora::test::PumpUntil([] { return desk::CurrentInputMethod() == desk::kPinyinInputMethod; }));
  EXPECT_EQ(combo->currentIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(Person, PinyinTest, ::testing::Bool(), velmora::test::PersonName);

}  // namespace
}  // namespace velmora::examscreen
