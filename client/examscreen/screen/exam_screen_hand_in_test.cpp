// The hand-in on an opened exam screen (paper from the paper fixture, the
// dispatcher stand-in loaded by name): the practice ending with its close
// code, the three confirmations of SCROLL, review mode, and the countdown
// that the practice opening starts.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/link/client_messages.h"
#include "platform/controlhost/register_server.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
constexpr int kKey = 0x29;
namespace fsys = std::filesystem;

class ExamScreenHandInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    fsys::remove_all(folder_);
    peer_ = root_->root() / "standin";
    fsys::remove_all(peer_);
    fsys::create_directories(peer_);
    setenv("VELMORA_QUILLON_STANDIN", peer_.c_str(), 1);
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    std::strcpy(candidate_.ExamineeID, "0001");
    std::strcpy(candidate_.testflag, "T2014");
    std::strcpy(candidate_.StartTime, "08:00");
    std::strcpy(candidate_.EndTime, "09:30");
    owner_.resize(10, 10);
    ownerHandle_ = platform::ui::MessageBus::Attach(&owner_, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
      if (id == client::WM_CLIENT_CHILD_CLOSED) closed_.push_back(static_cast<int>(w));
      return platform::ui::LParam(1);
    });
    velmora::test::PaperDescription p;
    p.candidateId = "0001";
    velmora::test::PaperCategory c{"Word操作题", 4, 2, "", {}};
    velmora::test::PaperQuestion q;
    q.text = "word&&Z&&\r\nWord";
    q.tag = "OP1";
    c.questions = {q};
    p.categories = {c};
    p.files.push_back({"Temp.TTS", std::string(12, '\0')});
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, folder_, &error)) << error;
  }
  void TearDown() override { platform::ui::MessageBus::Detach(ownerHandle_); }

  std::unique_ptr<CExamScreenDlg> Open(bool practice, bool review, std::vector<int> answers) {
    auto screen = std::make_unique<CExamScreenDlg>(&owner_);
    screen->SetExamContext(settings_, candidate_, entry_, {});
    screen->SetPaperKey(kKey);
    screen->SetPracticeMode(practice);
    screen->SetReviewMode(review);
    screen->marking().dllName = "QuillonStandin.dll";
    screen->messageBox = [this, answers](const std::string& text, int, int) {
      messages_.push_back(text);
      return messages_.size() <= answers.size() ? answers[messages_.size() - 1] : 1;
    };
    EXPECT_TRUE(screen->Create(422));
    return screen;
  }
  int StandinCalls() { return fsys::exists(peer_ / "calls") ? std::atoi(velmora::test::ReadFile(peer_ / "calls").c_str()) : 0; }
  void Drain() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  static velmora::test::TempRoot* root_;
  fsys::path folder_, peer_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  platform::ui::WindowHandle ownerHandle_ = 0;
  std::vector<int> closed_;
  std::vector<std::string> messages_;
};
velmora::test::TempRoot* ExamScreenHandInTest::root_ = nullptr;

TEST_F(ExamScreenHandInTest, PracticeHandInClosesWithTheScore) {
  auto screen = Open(true, false, {});
  ASSERT_NE(screen->examClock(), nullptr);
  EXPECT_EQ(screen->examClock()->countdown(), 5400);
  EXPECT_TRUE(screen->examClock()->running());
  screen->HandIn(1);
  Drain();
  EXPECT_EQ(StandinCalls(), 1);
  EXPECT_EQ(closed_, std::vector<int>{304250});  // 300000 + 42.5 × 100
  EXPECT_FALSE(screen->examClock()->running());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ExamScreenHandInTest, BackAtTheSecondConfirmationKeepsWorking) {
  auto screen = Open(true, false, {1, 0});
  screen->HandIn(2);
  Drain();
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_EQ(StandinCalls(), 0);
  EXPECT_TRUE(closed_.empty());
  EXPECT_TRUE(screen->examClock()->running());
  messages_.clear();
  screen->messageBox = [this](const std::string& text, int, int) {
    messages_.push_back(text);
    return 1;
  };
  screen->HandIn(2);  // three times CONFIRM
  Drain();
  EXPECT_EQ(messages_.size(), 3u);
  EXPECT_EQ(closed_, std::vector<int>{304250});
}

TEST_F(ExamScreenHandInTest, ReviewModeIgnoresEveryTrigger) {
  auto screen = Open(false, true, {});
  for (int type : {1, 2, 3, 4}) screen->HandIn(type);
  Drain();
  EXPECT_EQ(StandinCalls(), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(closed_.empty());
}

}  // namespace
}  // namespace velmora::examscreen
