// The real control module (Sambric.ocx, registered and created by class
// identifier as the exam client does) playing through GStreamer into
// fakesink at real speed: a WAV made by sox, its length as soxi reports
// it, stop and replay, bad files, the exam screen's wrapper; and how the
// module and the test stand-in, which share the class identifier, take
// turns. Waits are for events, with generous bounds.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "client/examscreen/controls/sambric.h"
#include "platform/controlhost/control_host.h"
#include "platform/controlhost/system_controls.h"
#include "tests/peers/controls/control_testing.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

// GLib's constructor keeps a table when GStreamer loads its plugins; the
// full stacks let the suppression for library constructors see that.
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using platform::com::HostedControl;
using platform::com::Variant;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
constexpr int kBoundMs = 60000;

class GstPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No sound device: the sink consumes the samples at real speed.
    setenv("VELMORA_MEDIA_SINK", "fakesink sync=true", 1);
  }

  void SetUp() override {
    ASSERT_EQ(velmora::test::RunRegsvr(root_, "Sambric.ocx", false), 0);
    wave_ = (root_.drive('d') / "listen.wav").string();
    ASSERT_EQ(velmora::test::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wave_, "synth", "2.5", "sine", "440"}), 0);
    std::string seconds;
    ASSERT_EQ(velmora::test::Run({"soxi", "-D", wave_}, &seconds), 0);
    const int whole = static_cast<int>(std::floor(std::stod(seconds)));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", whole / 60, whole % 60);
    soxDuration_ = text;
  }

  HostedControl* NewControl() {
    HostedControl* control = platform::com::CreateControl(platform::com::controls::kSambric.clsid, &parent_);
    EXPECT_FALSE(control->IsPlaceholder());
    return control;
  }
  static std::string TimeText(HostedControl* c) { return c->findChild<QLabel*>("time")->text().toStdString(); }
  static int State(HostedControl* c) { return c->invoke(3)->ToInt32(); }
  static QPushButton* Button(HostedControl* c, const char* name) { return c->findChild<QPushButton*>(name); }
  // Waits until the media stopped and the dialog noticed it, noting every
  // time text seen on the way.
  static bool WaitForStop(HostedControl* c, std::vector<std::string>* seen = nullptr) {
    return QTest::qWaitFor(
        [&] {
          if (seen && (seen->empty() || seen->back() != TimeText(c))) seen->push_back(TimeText(c));
          return State(c) == 1 && TimeText(c) == "00:00--00:00";
        },
        kBoundMs);
  }

  velmora::test::TempRoot root_;
  QWidget parent_;
  std::string wave_;
  std::string soxDuration_;
};

TEST_F(GstPlayback, ContainerPlaysToItsEndWithTheLengthSoxGave) {
  HostedControl* control = NewControl();
  const std::string container = (root_.drive('d') / "listen.hl").string();
  std::vector<Variant> args{Variant(wave_), Variant(container)};
  ASSERT_EQ(control->invoke(5, args), Variant(true));
  // In the media dialog's order.
  control->invoke(4, {Variant(false), Variant(0)});
  control->invoke(1, {Variant(false)});
  args = {Variant(container)};
  control->invoke(2, args);
  EXPECT_TRUE(QTest::qWaitFor([&] { return State(control) == 3; }, kBoundMs)) << "playing once it plays";
  std::vector<std::string> seen;
  ASSERT_TRUE(WaitForStop(control, &seen)) << "the media never ended";
  // The player reported the length and a running position on the way.
  bool length = false, moved = false;
  for (const std::string& text : seen) {
    length |= text.rfind(soxDuration_ + "--", 0) == 0;
    moved |= text == soxDuration_ + "--00:01" || text == soxDuration_ + "--00:02";
  }
  EXPECT_TRUE(length) << soxDuration_;
  EXPECT_TRUE(moved);
  delete control;
}

TEST_F(GstPlayback, WmaContainerIsDecodedToATempWmaThatPlaysAndGoes) {
  // Windows Media audio in ASF, made by GStreamer's own encoder and muxer.
  const std::string wma = (root_.drive('d') / "source.wma").string();
  ASSERT_EQ(velmora::test::Run({"gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=60", "!", "audioconvert", "!",
                                "avenc_wmav2", "!", "avmux_asf", "!", "filesink", "location=" + wma}),
            0);
  const std::string container = (root_.drive('d') / "lesson.wma").string();
  // The user's temporary folder, of this test alone.
  const std::filesystem::path temp = root_.root() / "tmp";
  std::filesystem::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  HostedControl* control = NewControl();
  std::vector<Variant> args{Variant(wma), Variant(container)};
  ASSERT_EQ(control->invoke(5, args), Variant(true));
  control->invoke(4, {Variant(true), Variant(1)});
  control->invoke(1, {Variant(false)});
  args = {Variant(container)};
  control->invoke(2, args);
  // The copy sits in a folder of its own, named after the container's
  // extension.
  std::filesystem::path copy;
  for (const auto& folder : std::filesystem::directory_iterator(temp)) copy = folder.path() / "temp.wma";
  unsetenv("TMPDIR");
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(ReadFile(copy), ReadFile(wma));
  Button(control, "play")->click();
  std::vector<std::string> seen;
  ASSERT_TRUE(WaitForStop(control, &seen));
  bool length = false;
  for (const std::string& text : seen) length |= text.rfind("00:01--", 0) == 0;
  EXPECT_TRUE(length) << "60 buffers of 1024 samples at 44100 Hz: 1.39 s";
  EXPECT_TRUE(Button(control, "play")->isHidden());
  delete control;
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  EXPECT_TRUE(std::filesystem::exists(container));
}

TEST_F(GstPlayback, StopAndReplayUpToTheLimit) {
  HostedControl* control = NewControl();
  control->invoke(4, {Variant(true), Variant(2)});
  control->invoke(1, {Variant(true)});
  std::vector<Variant> args{Variant(wave_)};
  control->invoke(2, args);
  EXPECT_NE(State(control), 3) << "the play flag waits for Play";

  Button(control, "play")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return TimeText(control) != "00:00--00:00" && State(control) == 3; }, kBoundMs));
  Button(control, "stop")->click();
  EXPECT_EQ(State(control), 1);
  EXPECT_EQ(TimeText(control), "00:00--00:00");
  EXPECT_TRUE(Button(control, "play")->isEnabled());

  Button(control, "play")->click();
  EXPECT_TRUE(Button(control, "play")->isHidden());
  EXPECT_TRUE(Button(control, "stop")->isHidden());
  ASSERT_TRUE(WaitForStop(control));
  EXPECT_TRUE(Button(control, "play")->isHidden());
  delete control;
}

TEST_F(GstPlayback, BadFilesPlayNothingAndEndStopped) {
  const std::string cut = (root_.drive('d') / "cut.hl").string();
  const std::string whole = (root_.drive('d') / "whole.hl").string();
  HostedControl* writer = NewControl();
  std::vector<Variant> args{Variant(wave_), Variant(whole)};
  ASSERT_EQ(writer->invoke(5, args), Variant(true));
  delete writer;
  WriteFile(cut, ReadFile(whole).substr(0, 200));
  WriteFile(root_.drive('d') / "empty.wav", "");
  WriteFile(root_.drive('d') / "noise.wav", std::string(5000, '\x5A'));
  const struct {
    std::string path;
    bool container;
  } cases[] = {{cut, true},
               {(root_.drive('d') / "empty.wav").string(), false},
               {(root_.drive('d') / "empty.wav").string(), true},
               {(root_.drive('d') / "noise.wav").string(), false},
               {(root_.drive('d') / "missing.wav").string(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HostedControl* control = NewControl();
    control->invoke(4, {Variant(false), Variant(0)});
    control->invoke(1, {Variant(!c.container)});
    args = {Variant(c.path)};
    control->invoke(2, args);
    // Never reported playing on the way to the stop.
    bool playing = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const int state = State(control);
          playing |= state == 3;
          return state == 1 && TimeText(control) == "00:00--00:00";
        },
        kBoundMs));
    EXPECT_FALSE(playing);
    delete control;
  }
}

TEST_F(GstPlayback, ExamScreenWrapperDrivesTheRealControl) {
  const std::string container = (root_.drive('d') / "q1.mp3").string();
  HostedControl* writer = NewControl();
  std::vector<Variant> args{Variant(wave_), Variant(container)};
  ASSERT_EQ(writer->invoke(5, args), Variant(true));
  delete writer;

  velmora::examscreen::CSambric sambric;
  ASSERT_TRUE(sambric.Create(QRect(0, 0, 320, 112), &parent_, 1000));
  sambric.SetPlayFlag(false, 0);
  EXPECT_EQ(sambric.GetLastStatus(), platform::com::S_OK);
  sambric.SetFileFlag(false);
  EXPECT_EQ(sambric.GetLastStatus(), platform::com::S_OK);
  std::string path = container;
  sambric.ToPlayFileName(path);
  EXPECT_EQ(sambric.GetLastStatus(), platform::com::S_OK);
  EXPECT_EQ(path, container);
  HostedControl* control = sambric.GetControl();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sambric.GetMeidaStat() == 3; }, kBoundMs));
  ASSERT_TRUE(WaitForStop(control));
}

TEST_F(GstPlayback, ModuleAndStandInShareTheClassAndTheLastRegisteredServes) {
  // The stand-in logs its calls through an extra member; the real control
  // has GetMeidaStat, which the stand-in lacks.
  auto served = [this] {
    HostedControl* control = NewControl();
    const bool real = control->IdOfName("GetMeidaStat").has_value() &&
                      !control->IdOfName("StandinCallLog").has_value();
    delete control;
    return real ? "real" : "stand-in";
  };
  EXPECT_STREQ(served(), "real");
  const std::set<std::string> real = velmora::test::ClassesRoot(root_);
  ASSERT_EQ(velmora::test::RunRegsvr(root_, "SambricStandin.ocx", false), 0);
  EXPECT_STREQ(served(), "stand-in");
  const std::set<std::string> standin = velmora::test::ClassesRoot(root_);
  // The same entries, but for the module's file named in them.
  ASSERT_EQ(real.size(), standin.size());
  for (auto a = real.begin(), b = standin.begin(); a != real.end(); ++a, ++b) {
    if (*a == *b) continue;
    EXPECT_NE(a->find("Sambric"), std::string::npos) << *a;
    std::string swapped = *a;
    const size_t at = swapped.find("Sambric");
    swapped.replace(at, 7, "SambricStandin");
    EXPECT_EQ(swapped, *b);
  }
  ASSERT_EQ(velmora::test::RunRegsvr(root_, "Sambric.ocx", false), 0);
  EXPECT_STREQ(served(), "real");
  ASSERT_EQ(velmora::test::RunRegsvr(root_, "Sambric.ocx", true), 0);
  EXPECT_EQ(platform::com::ClsidOfProgId("SAMBRIC.SambricCtrl.1"), "");
}

}  // namespace
