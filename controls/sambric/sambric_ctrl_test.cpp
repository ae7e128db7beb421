// The Sambric control's logic over a fake player: the play limit, the
// buttons, timer 1 and the time text, the volume rule, the decoded copy and
// its removal, and its dispatch members. Timers run on the fake clock.
#include "controls/sambric/sambric_ctrl.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "controls/sambric/fake_media_backend_testutil.h"
#include "platform/automation/error.h"
#include "platform/qt/window_timer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace sambric {
namespace {

using platform::com::Variant;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

// Initialised before main runs, so the Qt application exists before a fixture builds its first
// widget.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// 64 bytes: the RIFF tag and 60 filler characters. Tests compare decoded and untouched files with
// it byte for byte.
const std::string kWave = std::string("RIFF") + std::string(60, 'w');

class SambricCtrlTest : public ::testing::Test {
 protected:
  ~SambricCtrlTest() override {
    // The control goes first, while the fake timer source is still installed. Members are
    // destroyed only after this body, so timers_ is alive for both steps.
    control_.reset();
    platform::ui::SetTimerSource(previous_);
  }

  CPlayerDialog& dialog() { return *control_->dialog(); }
  QPushButton* play() { return dialog().findChild<QPushButton*>("play"); }
  QPushButton* stop() { return dialog().findChild<QPushButton*>("stop"); }
  QSlider* volume() { return dialog().findChild<QSlider*>("volume"); }
  std::string timeText() { return dialog().findChild<QLabel*>("time")->text().toStdString(); }
  // Visible as far as the control goes (the control itself is not shown).
  static bool Shown(QWidget* w) { return !w->isHidden(); }
  std::string Native(const std::string& name) { return (root_.drive('d') / name).string(); }
  // The result of invoke is dereferenced unchecked, so id must be a registered member; an unknown
  // id gives nullopt, as ContainerMembersAndArguments shows.
  Variant Call(int id, std::vector<Variant> args = {}) { return *control_->invoke(id, args); }
  // A container of kWave named name.
  std::string Container(const std::string& name) {
    WriteFile(Native("plain.wav"), kWave);
    CMediaContainer writer;
    EXPECT_TRUE(writer.Write(Native("plain.wav"), Native(name)));
    return Native(name);
  }

  // The order of these members matters: timers_ is built on clock_, previous_ installs timers_,
  // and control_ comes last so that its constructor finds the fakes in place.
  velmora::test::TempRoot root_;
  test::FakeBackendScope fake_;
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  // Installed before the first control makes its timer.
  platform::ui::TimerSource* previous_ = platform::ui::SetTimerSource(&timers_);
  std::unique_ptr<CSambricCtrl> control_ = std::make_unique<CSambricCtrl>(nullptr);
};

TEST_F(SambricCtrlTest, PlayLimitHidesTheButtonsOnTheLastPressForGood) {
  WriteFile(Native("a.wav"), kWave);
  // Both flags are set before the load, because ToPlayFileName acts on them. The limit of 2 then
  // goes to 1 at the first press and is used up at the second, which hides the buttons while the
  // media still plays.
  Call(4, {Variant(true), Variant(2)});
  Call(1, {Variant(true)});
  Call(2, {Variant(Native("a.wav"))});
  EXPECT_EQ(fake_.media().Count("play"), 0) << "the play flag waits for Play";
  EXPECT_TRUE(play()->isEnabled());
  EXPECT_FALSE(stop()->isEnabled());

  play()->click();
  EXPECT_EQ(dialog().playsLeft(), 1);
  EXPECT_FALSE(play()->isEnabled());
  EXPECT_TRUE(stop()->isEnabled());
  fake_.media().End();
  // One timer period on the fake clock gives the dialog its chance to notice the end and swap the
  // buttons back.
  timers_.Advance(CPlayerDialog::kTimerAfterPlayMs);
  EXPECT_TRUE(play()->isEnabled());
  EXPECT_FALSE(stop()->isEnabled());
  EXPECT_FALSE(dialog().timerRunning());

  play()->click();
  EXPECT_EQ(fake_.media().Count("play"), 2);
  EXPECT_FALSE(Shown(play()));
  EXPECT_FALSE(Shown(stop()));
  fake_.media().End();
  timers_.Advance(CPlayerDialog::kTimerAfterPlayMs);
  EXPECT_FALSE(Shown(play())) << "hidden after the last play ends";
  EXPECT_FALSE(Shown(stop()));
}

TEST_F(SambricCtrlTest, PlayLimitCounts) {
  const struct {
    bool callSetPlayFlag;
    int times;
    int expected;
  } cases[] = {{true, 0, 1000}, {true, -5, 1000}, {true, 3, 3}, {false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.times);
    control_ = std::make_unique<CSambricCtrl>(nullptr);
    if (c.callSetPlayFlag) Call(4, {Variant(true), Variant(c.times)});
    EXPECT_EQ(dialog().playsLeft(), c.expected);
  }
  // Without SetPlayFlag the count goes below zero and never limits.
  WriteFile(Native("a.wav"), kWave);
  // This runs on the control of the last case, the one without SetPlayFlag, so the count starts at
  // 0 and the three presses leave -1, -2 and -3.
  Call(2, {Variant(Native("a.wav"))});
  for (int press = 1; press <= 3; ++press) {
    ASSERT_TRUE(Shown(play()));
    play()->click();
    stop()->click();
    EXPECT_EQ(dialog().playsLeft(), -press);
    EXPECT_TRUE(play()->isEnabled());
  }
}

TEST_F(SambricCtrlTest, TimeTextFollowsThePlayerAndResetsAtTheEnd) {
  WriteFile(Native("a.wav"), kWave);
  EXPECT_EQ(timeText(), "00:00--00:00");
  EXPECT_EQ(Call(3), Variant::Int16(0));
  // With the play flag off the load itself starts the media, so no press of Play follows in this
  // test.
  Call(4, {Variant(false), Variant(0)});
  Call(2, {Variant(Native("a.wav"))});
  EXPECT_EQ(fake_.media().calls[0], "url:" + Native("a.wav"));
  EXPECT_EQ(fake_.media().Count("play"), 1);
  EXPECT_FALSE(Shown(play()));
  fake_.media().position = 2;
  // Stopping one millisecond short of the period and then stepping over it pins the interval from
  // both sides.
  timers_.Advance(CPlayerDialog::kTimerAfterLoadMs - 1);
  EXPECT_EQ(timeText(), "00:00--00:00") << "timer 1 runs every 400 ms after a load";
  timers_.Advance(1);
  // Length first, then position: the 2 was set above, and the 3 is the length the fake reports.
  EXPECT_EQ(timeText(), "00:03--00:02");
  EXPECT_EQ(Call(3), Variant::Int16(kPlayStatePlaying));
  fake_.media().End();
  timers_.Advance(CPlayerDialog::kTimerAfterLoadMs);
  EXPECT_EQ(timeText(), "00:00--00:00");
  EXPECT_EQ(Call(3), Variant::Int16(kPlayStateStopped));
  // The tick that sees the stop also ends the timer and closes the media, once.
  EXPECT_EQ(timers_.running(), 0);
  EXPECT_EQ(fake_.media().Count("close"), 1);
}

TEST_F(SambricCtrlTest, VolumeRule) {
  // The file is loaded only into the second control below. The first has none, and its press of
  // Play alone settles the volume.
  WriteFile(Native("a.wav"), kWave);
  // At 0 on the first start the trackbar takes the player's volume.
  play()->click();
  EXPECT_EQ(volume()->value(), 50);
  EXPECT_EQ(fake_.media().volume, 50);
  stop()->click();
  // Moved, the player follows it.
  volume()->setValue(30);
  EXPECT_EQ(fake_.media().volume, 30);
  // A trackbar not at 0 gives its position to the player at the start.
  control_ = std::make_unique<CSambricCtrl>(nullptr);
  volume()->setValue(80);
  // 30 is what the first control left in the fake, which the fixture shares between controls. Had
  // the new trackbar written through at once, this would read 80.
  EXPECT_EQ(fake_.media().volume, 30) << "no settings before the first start";
  Call(2, {Variant(Native("a.wav"))});
  play()->click();
  EXPECT_EQ(fake_.media().volume, 80);
  EXPECT_EQ(volume()->value(), 80);
}

TEST_F(SambricCtrlTest, ContainerIsDecodedIntoAPrivateCopyRemovedWithTheControl) {
  const std::string container = Container("lesson.wma");
  Call(4, {Variant(false), Variant(0)});
  Call(1, {Variant(false)});
  Call(2, {Variant(container)});
  ASSERT_TRUE(dialog().decoded());
  const std::filesystem::path copy = dialog().copyPath();
  EXPECT_EQ(copy.filename(), "temp.wma");
  EXPECT_EQ(fake_.media().url, copy.string());
  EXPECT_EQ(ReadFile(copy), kWave);
  const auto folder = std::filesystem::status(copy.parent_path()).permissions();
  // The mask keeps the owner, group and other bits, so equality means mode 0700: nobody but the
  // owner may enter the folder.
  EXPECT_EQ(folder & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  // A second control does not share the copy.
  CSambricCtrl other(nullptr);
  std::vector<Variant> args{Variant(false)};
  other.invoke(1, args);
  args = {Variant(container)};
  other.invoke(2, args);
  // Both controls decode the same container to the same file name, so the paths can differ only by
  // folder. Otherwise the first control to go would remove the copy the other is playing.
  EXPECT_NE(other.dialog()->copyPath(), copy);

  // Destroying the control deletes its dialog, and with it the copy and the folder made for it;
  // the source container has to survive.
  control_.reset();
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(container));
}

TEST_F(SambricCtrlTest, PlainFileIsPlayedInPlaceAndNeverDeleted) {
  WriteFile(Native("b.mp3"), kWave);
  Call(4, {Variant(false), Variant(0)});
  Call(2, {Variant(Native("b.mp3"))});
  EXPECT_FALSE(dialog().decoded());
  EXPECT_EQ(fake_.media().url, Native("b.mp3"));
  control_.reset();
  // The player was given the user's own file, so any clean-up meant for a decoded copy would
  // destroy it. Its bytes are therefore read back after the control is gone.
  EXPECT_EQ(ReadFile(Native("b.mp3")), kWave);
}

TEST_F(SambricCtrlTest, BadInputPlaysNothingAndCrashesNothing) {
  WriteFile(Native("zero.hl"), "");
  WriteFile(Native("corrupt.wav"), "not a wave at all");
  // The first 100 bytes of a valid container, so the data breaks off part way.
  WriteFile(Native("cut.hl"), ReadFile(Container("whole.hl")).substr(0, 100));
  const struct {
    const char* name;
    // corrupt.wav and zero.hl are tried both as a container and as a plain file, since the two
    // routes fail in different places but must end alike.
    bool container;
  } cases[] = {{"zero.hl", true}, {"cut.hl", true}, {"corrupt.wav", true}, {"missing.hl", true},
               {"corrupt.wav", false}, {"zero.hl", false}, {"missing.wav", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh control for each case, so that no flag, timer or decoded copy carries over from the
    // one before.
    control_ = std::make_unique<CSambricCtrl>(nullptr);
    Call(4, {Variant(false), Variant(0)});
    // SetFileFlag takes 0 for a container, hence the negation.
    Call(1, {Variant(!c.container)});
    Call(2, {Variant(Native(c.name))});
    // Handed to the player unchanged, which fails to play it.
    EXPECT_FALSE(dialog().decoded());
    // A container that cannot be decoded falls back to its own path; the load does not raise an
    // error.
    EXPECT_EQ(fake_.media().url, Native(c.name));
    timers_.Advance(CPlayerDialog::kTimerAfterLoadMs);
    EXPECT_EQ(Call(3), Variant::Int16(kPlayStateStopped));
    EXPECT_EQ(timeText(), "00:00--00:00");
    EXPECT_EQ(timers_.running(), 0);
  }
  // An empty path with the play flag off plays nothing.
  control_ = std::make_unique<CSambricCtrl>(nullptr);
  // The fake has already counted the plays of the cases above, so the count is compared with its
  // earlier value and not with 0.
  const int plays = fake_.media().Count("play");
  Call(4, {Variant(false), Variant(0)});
  Call(2, {Variant("")});
  EXPECT_EQ(fake_.media().Count("play"), plays);
}

TEST_F(SambricCtrlTest, ContainerMembersAndArguments) {
  WriteFile(Native("m.wav"), kWave);
  std::vector<Variant> args{Variant(Native("m.wav")), Variant(Native("m.hl"))};
  // Member 5 wraps the media and member 6 unwraps it, so the pair must give back the bytes of
  // kWave.
  EXPECT_EQ(control_->invoke(5, args), Variant(true));
  args = {Variant(Native("m.hl")), Variant(Native("back.wav"))};
  EXPECT_EQ(control_->invoke(6, args), Variant(true));
  EXPECT_EQ(ReadFile(Native("back.wav")), kWave);
  // m.wav is plain media and no container: reading it reports false and leaves no output file
  // behind.
  args = {Variant(Native("m.wav")), Variant(Native("no.wav"))};
  EXPECT_EQ(control_->invoke(6, args), Variant(false));
  EXPECT_FALSE(std::filesystem::exists(Native("no.wav")));
  args = {Variant(Native("m.wav"))};
  // A wrong argument count comes back as an error Variant, not as an exception out of invoke.
  EXPECT_EQ(control_->invoke(5, args), Variant::Error(platform::automation::kErrorBadParamCount));
  EXPECT_EQ(control_->IdOfName("GetMeidaStat"), 3);
  // The control registers ids 1 to 6. An id outside them gives nullopt, which a caller can tell
  // from a member that ran and failed.
  EXPECT_EQ(control_->invoke(7, args), std::nullopt);
}

// The extension runs from the last dot of the last path component, and both slashes separate
// components. So a.b.MP3 gives .MP3 with its case kept, the dot in k.s is ignored, and a trailing
// dot stays.
TEST(DecodedCopyName, TakesTheExtensionOfTheFileName) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"D:\\ks\\lesson.wma", "temp.wma"},
               {"D:\\ks\\a.b.MP3", "temp.MP3"},
               {"D:\\k.s\\lesson", "temp"},
               {"/tmp/x.y/clip", "temp"},
               {"clip.", "temp."},
               {"", "temp"}};
  for (const auto& c : cases) EXPECT_EQ(DecodedCopyName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace sambric
