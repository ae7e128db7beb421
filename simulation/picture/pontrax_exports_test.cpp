// The exports of libPontrax.so, loaded by name as the exam client and the
// grading dispatcher load it: Run returns at once and copies its texts,
// CloseDlg closes, a second Run closes the first window, Mark's results,
// the ten lock commands, and creating and dumping a log.
#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/ui/ui.h"
#include "simulation/kblock/lock_flags.h"
#include "simulation/picture/pontrax.h"
#include "simulation/picture/qb_log_file.h"
#include "simulation/picture/sim_fixture_testutil.h"
#include "simulation/kblock/lock_root_testutil.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace pontrax {
namespace {

// Initialised before main runs the tests; the call matters here, not the value.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

velmora::test::TempRoot& Root() { return tamsor::test::LockRoot(); }

// The library member must stay first: members are initialised in order of declaration, and each
// pointer below is looked up through it.
struct Exports {
  platform::module::Library library{"Pontrax.dll"};
  DllPontraxRunFunction run = library.Function<DllPontraxRunFunction>("DllPontraxRun");
  DllPontraxMarkFunction mark = library.Function<DllPontraxMarkFunction>("DllPontraxMark");
  DllPontraxCloseDlgFunction close = library.Function<DllPontraxCloseDlgFunction>("DllPontraxCloseDlg");
  DllPontraxFunctionFunction function = library.Function<DllPontraxFunctionFunction>("DllPontraxFunction");
  DllPontraxCreateLogFileFunction create =
      library.Function<DllPontraxCreateLogFileFunction>("DllPontraxCreateLogFile");
  DllPontraxDumpLogFileFunction dump = library.Function<DllPontraxDumpLogFileFunction>("DllPontraxDumpLogFile");
};

// Made once and never deleted, so the library stays loaded and the function pointers stay valid
// across the tests.
Exports& Lib() {
  static auto* lib = new Exports;
  return *lib;
}

// The frameless top-level windows on show.
std::vector<QWidget*> SimulationWindows() {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::FramelessWindowHint)) out.push_back(w);
  return out;
}

// The condition itself turns the event loop, because windows show and close from there; waiting
// without it would see no change. The count must match exactly.
bool WaitForWindows(size_t n) {
  return velmora::test::WaitFor([&] {
    QCoreApplication::processEvents();
    return SimulationWindows().size() == n;
  });
}

// Returns a malloc copy with its closing zero; the caller frees it.
char* Copy(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

class PontraxExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is asked for before Lib() loads the library.
    Root();
    ASSERT_TRUE(Lib().library.IsLoaded()) << Lib().library.error();
    ASSERT_TRUE(Lib().run && Lib().mark && Lib().close && Lib().function && Lib().create && Lib().dump);
    // The sink records message boxes for the tests to inspect. It belongs to the fixture, so
    // TearDown must put the previous one back before the fixture is destroyed.
    previous_ = platform::ui::SetMessageSink(&sink_);
  }
  void TearDown() override { platform::ui::SetMessageSink(previous_); }
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

TEST_F(PontraxExportsTest, RunCopiesItsTextsAndCloseDlgCloses) {
  // The caller frees its texts as soon as Run returns.
  char* rule = Copy(test::FixtureRule());
  char* parameters = Copy("考试目录=D:\\KS\\run;考试信息目录=D:\\KS\\run");
  char* log = Copy("%考试信息目录%\\SimRun.DAT");
  EXPECT_EQ(Lib().run(rule, parameters, log), 0);
  // Overwriting before the free makes a kept pointer show up as a wrong rule text, even if the
  // freed memory would still have been readable.
  std::memset(rule, 'x', std::strlen(rule));
  std::free(rule);
  std::free(parameters);
  std::free(log);
  EXPECT_TRUE(SimulationWindows().empty());  // it shows from the event loop
  ASSERT_TRUE(WaitForWindows(1));
  // Only the address is compared later; the window is not touched after the second Run, which
  // closes it.
  QWidget* first = SimulationWindows()[0];
  // A second Run closes the first window before its own shows.
  EXPECT_EQ(Lib().run(test::FixtureRule().c_str(), "考试目录=D:\\KS\\run", nullptr), 0);
  // No event loop turn lies between Run and this check, so the first window must have gone within
  // the call itself.
  EXPECT_TRUE(SimulationWindows().empty());
  ASSERT_TRUE(WaitForWindows(1));
  EXPECT_NE(SimulationWindows()[0], first);
  EXPECT_EQ(Lib().close(), 0);
  EXPECT_TRUE(SimulationWindows().empty());
  EXPECT_EQ(Lib().close(), 0);  // nothing open: nothing to do

  // A description without 图像处理 shows nothing; a Run closed before the
  // event loop reached it shows nothing either.
  EXPECT_EQ(Lib().run("##<试题描述\r\n##<阅卷描述\r\n", nullptr, nullptr), 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(SimulationWindows().empty());
  EXPECT_EQ(Lib().run(test::FixtureRule().c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(Lib().close(), 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(SimulationWindows().empty());
}

// Both calls come before any loop turn, so the first start is still pending when the second
// arrives. The twenty turns give a surplus window time to appear, and after the close they show
// that none comes late.
TEST_F(PontraxExportsTest, TwoRunsBeforeTheEventLoopLeaveOneWindowThatCloses) {
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Lib().run(test::FixtureRule().c_str(), "考试目录=D:\\KS\\run", nullptr), 0);
  ASSERT_TRUE(WaitForWindows(1));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(SimulationWindows().size(), 1u);
  EXPECT_EQ(Lib().close(), 0);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(SimulationWindows().empty());
}

TEST_F(PontraxExportsTest, CloseFromAnotherThreadWaits) {
  EXPECT_EQ(Lib().run(test::FixtureRule().c_str(), nullptr, "D:\\KS\\run\\SimRun.DAT"), 0);
  ASSERT_TRUE(WaitForWindows(1));
  std::atomic<bool> done{false};
  std::thread caller([&] {
    Lib().close();
    done = true;
  });
  // The closing thread waits for work done by this thread's event loop. Joining it before the loop
  // has run would leave both threads waiting for each other.
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    QCoreApplication::processEvents();
    return done.load();
  }));
  caller.join();
  EXPECT_TRUE(SimulationWindows().empty());
}

// Each expected result is the weight of the texts found in the log under the question's mark,
// divided by the sum of the weights.
TEST_F(PontraxExportsTest, Mark) {
  const std::string params = "考试目录=D:\\KS\\mark;考试信息目录=D:\\KS\\mark";
  const char* log = "%考试信息目录%\\SimRun.DAT";
  ASSERT_EQ(Lib().create(params.c_str(), log), 0);
  {
    // The scope ends the writer's life before the grading opens the same log.
    CQbLogFile file;
    ASSERT_TRUE(file.Open("D:\\KS\\mark\\SimRun.DAT", false));
    // The repeated text must count once, and the one with capitals, a leading blank and a tab must
    // match after trimming and without regard to case.
    for (const char* text : {"打开属性", " OPEN dialog\t", "打开属性", "其他"}) file.AppendText("Q1", text);
    file.AppendText("Q2", "确定");  // another question's record
    file.AppendText("q1", "typed");
  }
  // Wraps grading lines in a description whose mark is Q1. Records under Q1 and q1 both count,
  // while 确定, logged only under Q2, stays unmet in the cases below.
  auto rule = [](const std::string& lines) {
    return "##<试题描述\r\n试题标记=Q1\r\n##<阅卷描述\r\n##<文本\r\n" + lines + "##>文本\r\n##>\r\n##>\r\n";
  };
  // Worked values: weights 10 met and 20 unmet give 10/30; +2.5e1 reads as 25, so 25 of 50 gives
  // 0.5; -20 counts 0, leaving 30 of 30. Two weights of 1e308 add up to infinity in a double, yet
  // the share must still be 0.5. An empty or all-zero grading text gives 0, whereas a description
  // without one gives 1.
  struct Case {
    const char* what;
    std::string rule;
    double result;
  } cases[] = {
      {"logged twice and missing", rule("10=打开属性\r\n20=确定\r\n"), 10.0 / 30.0},
      {"weight that is no number", rule("abc=打开属性\r\n10=确定\r\n"), 0.0},
      {"case and blanks", rule("5= open DIALOG \r\n5=TYPED\r\n"), 1.0},
      {"line without =, and = past 100", rule("打开属性\r\n" + std::string(100, ' ') + "=x\r\n4=其他\r\n"), 1.0},
      {"leading blanks and a sign", rule(" +2.5e1=其他\r\n25=确定\r\n"), 0.5},
      {"empty grading block", rule(""), 0.0},
      {"all weights 0", rule("0=打开属性\r\n"), 0.0},
      {"no grading block", "##<试题描述\r\n试题标记=Q1\r\n##>\r\n", 1.0},
      {"grading block without its text", "##<试题描述\r\n##<阅卷描述\r\n##>\r\n##>\r\n", 1.0},
      {"no description at all", "IP=1.2.3.4\r\n", 0.0},
      // The result is a share: weights that are no finite, non-negative
      // number count 0.
      {"infinite weight", rule("inf=打开属性\r\n10=确定\r\n"), 0.0},
      {"infinite weight, met", rule("inf=打开属性\r\n10=其他\r\n"), 1.0},
      {"NaN weight", rule("nan=打开属性\r\n10=确定\r\n10=其他\r\n"), 0.5},
      {"negative weight", rule("-20=确定\r\n30=打开属性\r\n"), 1.0},
      {"negative weight, met", rule("-20=打开属性\r\n30=确定\r\n"), 0.0},
      {"weights past the largest double in sum", rule("1e308=打开属性\r\n1e308=确定\r\n"), 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Lib().mark(c.rule.c_str(), params.c_str(), log), c.result) << c.what;
  // A log that cannot be opened.
  EXPECT_EQ(Lib().mark(rule("1=x\r\n").c_str(), nullptr, "Q:\\nowhere\\SimRun.DAT"), 0.0);
  // A null rule text reads rule.TXT of the current folder.
  ASSERT_TRUE(platform::fs::SetCurrentDirectory("D:\\KS\\mark"));
  // Drops earlier boxes, so the one counted below comes from the missing rule file.
  sink_.Clear();
  EXPECT_EQ(Lib().mark(nullptr, params.c_str(), log), 0.0);
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "Open <Rule.TXT> Error !");
  // With the file in place the same call finds its one text, 3 of 3.
  velmora::test::WriteFile(Root().drive('d') / "KS" / "mark" / "rule.TXT", rule("3=其他\r\n"));
  EXPECT_EQ(Lib().mark(nullptr, params.c_str(), log), 1.0);
}

TEST_F(PontraxExportsTest, LockCommands) {
  // Reading the flags directly shows what the library's commands changed, besides their return
  // values.
  tamsor::LockFlags& f = tamsor::Flags();
  // The rows run in order on shared flags, so each one expects the state left by those before it:
  // beep turns 1 with the second command and stays. The taskbar and task manager commands leave
  // these four flags alone, and the unknown last command changes nothing.
  struct Case {
    const char* command;
    int32_t result, hook, task, escape, beep;
  } cases[] = {
      {"安装键盘钩子", 0, 1, 0, 0, 0},       {"屏蔽任务键", 0, 1, 1, 0, 1},
      {"取消屏蔽任务键", 0, 1, 0, 0, 1},     {"屏蔽esc键", 0, 1, 0, 1, 1},
      {"取消屏蔽Esc键", 0, 1, 0, 0, 1},      {"卸载键盘钩子", 0, 0, 0, 0, 1},
      {"隐藏任务栏", 0, 0, 0, 0, 1},         {"显示任务栏", 0, 0, 0, 0, 1},
      {"屏蔽任务管理器", 0, 0, 0, 0, 1},     {"取消屏蔽任务管理器", 0, 0, 0, 0, 1},
      {"锁定一切", -1, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lib().function(c.command), c.result) << c.command;
    // The hook is compared only as set or not set, the other flags by value.
    EXPECT_EQ(f.hook.load() != 0, c.hook != 0) << c.command;
    EXPECT_EQ(f.taskKeys.load(), c.task) << c.command;
    EXPECT_EQ(f.escape.load(), c.escape) << c.command;
    EXPECT_EQ(f.beep.load(), c.beep) << c.command;
  }
  EXPECT_EQ(Lib().function(nullptr), -1);
}

TEST_F(PontraxExportsTest, CreateAndDumpLogFile) {
  // The folder named new is part of the path to be made, so this also covers creating folders.
  ASSERT_EQ(Lib().create("考试信息目录=D:\\KS\\dump", "%考试信息目录%\\new\\SimRun.DAT"), 0);
  // An empty log is the header and the first index block, with no record yet.
  EXPECT_EQ(std::filesystem::file_size(Root().drive('d') / "KS" / "dump" / "new" / "SimRun.DAT"), 3072u);
  EXPECT_EQ(Lib().create(nullptr, "Q:\\x\\SimRun.DAT"), -1);
  sink_.Clear();
  // Dump returns -1 even though it writes the file, as the checks below show.
  EXPECT_EQ(Lib().dump("考试信息目录=D:\\KS\\dump", "%考试信息目录%\\new\\SimRun.DAT", "%考试信息目录%\\Dump.TXT"), -1);
  ASSERT_EQ(sink_.boxes().size(), 1u);
  // Once the report is written, the box names the file instead of showing the report.
  EXPECT_EQ(sink_.boxes()[0].text, "输出文件名是<D:\\KS\\dump\\Dump.TXT>");
  EXPECT_EQ(velmora::test::ReadFile(Root().drive('d') / "KS" / "dump" / "Dump.TXT").substr(0, 14), "FileSize=3072 ");
}

}  // namespace
}  // namespace pontrax
