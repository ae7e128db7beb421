/*
 * Tests the headless defaults and the replacement of sinks, hosts and questions through the
 * process-wide setters. The button tests are pure calls, while the others record what reaches a
 * handler and compare it afterwards. Handlers declared inside a test live on its stack, so each
 * one that is installed is taken out again before the test ends. Tests that count boxes in the
 * shared default sink clear it first, because boxes from earlier calls would otherwise be
 * included.
 */
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform::ui {
namespace {

// Each row combines a type, a default-button index and sometimes unrelated bits. MB_YESNOCANCEL
// with MB_DEFBUTTON3 is 0x203: type 3, index 2, hence IDCANCEL. MB_DEFBUTTON4 gives index 3, past
// the end even of a three-button box, so the first button answers.
TEST(UiTest, DefaultAnswerIsTheDefaultButton) {
  const struct {
    uint32_t flags;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_DEFBUTTON2, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONWARNING | MB_SYSTEMMODAL, IDIGNORE},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON4, IDABORT},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {MB_ICONINFORMATION | MB_TOPMOST, IDOK},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultAnswer(c.flags), c.answer) << std::hex << c.flags;
}

TEST(UiTest, BoxButtonsInOrder) {
  EXPECT_EQ(BoxButtons(MB_OK | MB_ICONWARNING), std::vector<int>{IDOK});
  EXPECT_EQ(BoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(BoxButtons(MB_CANCELTRYCONTINUE), (std::vector<int>{IDCANCEL, IDTRYAGAIN, IDCONTINUE}));
  // 0xF passes the type mask whole but matches no case, so it reaches the default branch.
  EXPECT_EQ(BoxButtons(0xF), std::vector<int>{IDOK}) << "an unknown type shows OK";
}

TEST(UiTest, RecordingSinkKeepsBoxesAndPlaysScriptedAnswers) {
  RecordingSink sink;
  sink.Script(IDNO);
  EXPECT_EQ(sink.Show("删除文件?", "确认", MB_YESNO), IDNO);
  EXPECT_EQ(sink.Show("again?", "t", MB_YESNO), IDYES) << "script used up: default button";
  std::vector<RecordingSink::Box> boxes = sink.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "删除文件?");
  EXPECT_EQ(boxes[0].title, "确认");
  EXPECT_EQ(boxes[0].flags, static_cast<uint32_t>(MB_YESNO));
  EXPECT_EQ(boxes[0].answer, IDNO);
  // The leftover script says IDOK while the box below defaults to IDCANCEL, so an answer that
  // survived Clear would show.
  sink.Script(IDOK);
  sink.Clear();
  EXPECT_TRUE(sink.boxes().empty());
  EXPECT_EQ(sink.Show("x", "t", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL) << "Clear drops the script too";
}

TEST(UiTest, MessageBoxGoesToTheInstalledSink) {
  RecordingSink mine;
  MessageSink* previous = SetMessageSink(&mine);
  // The setter names the default sink even though the stored pointer is null; this holds only if
  // no earlier test left a sink installed.
  EXPECT_EQ(previous, &DefaultSink());
  mine.Script(IDRETRY);
  EXPECT_EQ(MessageBox("磁盘已满", "考试", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBox("untitled"), IDOK);
  ASSERT_EQ(mine.boxes().size(), 2u);
  // The name comes from the running executable's stem, so the test binary must be built under
  // exactly this name.
  EXPECT_EQ(mine.boxes()[1].title, "platform_ui_ui_test") << "an empty title shows the program's name";
  // Takes the local sink out before it is destroyed, and puts the default back for the checks
  // below.
  EXPECT_EQ(SetMessageSink(nullptr), &mine);

  DefaultSink().Clear();
  EXPECT_EQ(MessageBox("to the default", "t", MB_YESNO | MB_DEFBUTTON2), IDNO);
  ASSERT_EQ(DefaultSink().boxes().size(), 1u);
  EXPECT_EQ(DefaultSink().boxes()[0].text, "to the default");
  DefaultSink().Clear();
}

TEST(UiTest, MessageBoxesFromManyThreadsAreAllKept) {
  // Eight threads with 100 boxes each must leave exactly 800, so the sink has to start empty and
  // lose no concurrent push.
  DefaultSink().Clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) MessageBox("busy", "t", MB_OK);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(DefaultSink().boxes().size(), 800u);
  DefaultSink().Clear();
}

TEST(UiTest, HeadlessModalRunsTheJobAtOnce) {
  // A default thread id matches no running thread, so the comparison below also fails if the job
  // never ran.
  std::thread::id ranOn;
  int32_t pos = -1;
  int result = RunModal("复制文件", [&](ProgressBar& progress, TextLine& line) {
    ranOn = std::this_thread::get_id();
    progress.SetRange(0, 1000);
    progress.SetPos(640);
    line.SetText("a.doc");
    pos = progress.GetPos();
    EXPECT_GT(progress.PixelWidth(), 0);
    progress.Redraw();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(pos, 640);
  EXPECT_EQ(RunModal("nothing", ModalJob()), IDCANCEL);

  // Returns without calling the job, which shows that RunModal hands back the host's answer
  // unchanged and does not run the job itself.
  struct Refusing : ModalHost {
    int Run(std::string_view title, const ModalJob&) override {
      seen = title;
      return IDCANCEL;
    }
    std::string seen;
  } host;
  ModalHost* headless = SetModalHost(&host);
  bool ran = false;
  EXPECT_EQ(RunModal("title", [&](ProgressBar&, TextLine&) { ran = true; }), IDCANCEL);
  EXPECT_FALSE(ran);
  EXPECT_EQ(host.seen, "title");
  // Puts back the pointer to the headless host rather than null; both lead to the same object, as
  // the next call shows.
  EXPECT_EQ(SetModalHost(headless), &host);
  EXPECT_EQ(RunModal("again", [&](ProgressBar&, TextLine&) { ran = true; }), IDOK);
  EXPECT_TRUE(ran);
}

// The base RunDialog passes on only the caption and the job, so the timer and both filters must
// stay untouched. The counters would reveal any call to them.
TEST(UiTest, HeadlessHostsIgnoreTheLookOfADescribedJob) {
  int ticks = 0, asked = 0;
  ModalDialog look;
  look.caption = "答卷处理";
  look.width = 178, look.height = 67;
  look.timerMs = 100;
  look.tick = [&] { ++ticks; };
  look.ignoresSystemCommand = [&](uint32_t) { return ++asked, true; };
  look.swallowsKey = [&](int) { return ++asked, true; };
  std::thread::id ranOn;
  std::string shown;
  EXPECT_EQ(RunModal(look, [&](ProgressBar& progress, TextLine& line) {
              ranOn = std::this_thread::get_id();
              line.SetText("step");
              progress.SetPos(3);
              // The cast relies on the headless host passing a MemoryTextLine. The text is read
              // inside the job because that line is a local of Run and is gone afterwards.
              shown = static_cast<MemoryTextLine&>(line).text();
            }),
            IDOK);
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "at once, on the caller's thread";
  EXPECT_EQ(shown, "step");
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(RunModal(look, ModalJob()), IDCANCEL);

  // A host that draws no window of its own is asked with the caption.
  struct Titled : ModalHost {
    int Run(std::string_view title, const ModalJob& job) override {
      seen = title;
      MemoryProgressBar bar;
      MemoryTextLine line;
      job(bar, line);
      return IDOK;
    }
    std::string seen;
  } host;
  // Titled overrides Run alone, so the call with a look reaches it through the inherited
  // RunDialog, with the caption as title.
  ModalHost* headless = SetModalHost(&host);
  bool ran = false;
  EXPECT_EQ(RunModal(look, [&](ProgressBar&, TextLine&) { ran = true; }), IDOK);
  SetModalHost(headless);
  EXPECT_TRUE(ran);
  EXPECT_EQ(host.seen, "答卷处理");
}

TEST(UiTest, HeadlessQuestionsAnswerNo) {
  Questions& q = CurrentQuestions();
  EXPECT_FALSE(q.PickFile("*.TXT"));
  std::string user = "u", password = "p";
  EXPECT_FALSE(q.AskAuthRetry("http://exam/", &user, &password));
  std::vector<std::pair<std::string, std::string>> items = {{"a", "1"}};
  EXPECT_FALSE(q.EditNameValues("t", items));
  // A cancelled edit must leave the caller's list as it was.
  EXPECT_EQ(items.size(), 1u);

  // Overrides one question; the others keep their inherited refusals.
  struct Picker : Questions {
    std::optional<std::string> PickFile(std::string_view filter) override { return "D:\\KS\\" + std::string(filter); }
  } picker;
  Questions* previous = SetQuestions(&picker);
  EXPECT_EQ(CurrentQuestions().PickFile("a.txt"), "D:\\KS\\a.txt");
  EXPECT_EQ(SetQuestions(nullptr), &picker);
  // The previous pointer and the restored default must be the same object, since the headless
  // questions are created once per process.
  EXPECT_EQ(&CurrentQuestions(), previous);
}

}  // namespace
}  // namespace platform::ui
