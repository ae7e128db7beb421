// The export driver end to end on an Xvfb display of its own: the
// "Authorware 7.exe" it starts through the process layer is a stand-in
// (tests/peers/x11's window client showing the piece window and its
// children), found with the window finder through the X11 window layer; a
// recording keyboard opens the export dialog (a second window client) on
// the menu path and writes the export with the Python peer when the
// overwrite question is answered. The grader then marks the export: every
// rule line of a table on a passing and a failing export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "graders/media/nuvrek/aw_testkit.h"
#include "graders/media/nuvrek/export_driver.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/windows/x11_backend.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace nuvrek {
namespace {

namespace win = platform::windows;
namespace fsys = std::filesystem;
using test::AuthwareExam;

constexpr const char* kInstall = "C:\\Program Files\\Macromedia\\Authorware 7.02";

fsys::path WindowPeer() { return velmora::test::BinDir() / "x11_window_peer"; }

class StandInKeyboard : public ExportKeyboard {
 public:
  StandInKeyboard(fsys::path folder, bool good) : folder_(std::move(folder)), good_(good) {
    fsys::remove(folder_ / "dialog.ready");
  }
  ~StandInKeyboard() override {
    if (dialog_) dialog_->Terminate();
  }
  void BringToFront(win::WindowId window) override { fronted.push_back(window); }
  void Press(int key, int modifier) override {
    keys.push_back(modifier ? modifier * 1000 + key : key);
    if (key == kKeyReturn && keys.size() == 15) {  // the menu path's Enter: the dialog shows
      const fsys::path ready = folder_ / "dialog.ready";
      dialog_ = platform::process::Start(
          {WindowPeer().string(), "Export Piece to XML", "#32770", ready.string(), "Exporting...", "DONE"});
      ASSERT_TRUE(dialog_);
      ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(ready); }));
    } else if (key == kKeyY) {  // the export is written
      ASSERT_EQ(velmora::test::Run({velmora::test::Python(), test::PeerScript(), "piece",
                                    AuthwareExam::Native(AuthwareExam::kAnswerFolder).string(), "aw",
                                    good_ ? "good" : "bad"}),
                0);
    }
  }
  std::vector<int> keys;
  std::vector<win::WindowId> fronted;

 private:
  fsys::path folder_;
  bool good_;
  std::optional<platform::process::Process> dialog_;
};

struct RuleRow {
  const char* line;
  double good, bad;
};

const RuleRow kRules[] = {
    {"RANGE::DOCUMENT MarkDocument(背景色=白色, 显示标题栏=是, 显示菜单栏=否)", 1.0, 1.0 / 3},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题) MarkIcon(特效分类=内部, 特效=马赛克效果)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::CALCULATIONICON(icontitle=计算) MarkCDATA(Data=score:=10)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::INTERACTIONICON(icontitle=交互)->RANGE::BUTTONICON(icontype=6, icontitle=按钮1) "
     "MarkIcon(快捷键=a, 响应范围永久=是)",
     1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::WAITICON(icontitle=等待) MarkIcon(单击鼠标=是, 时限==5)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题)->RANGE::SUBICON(Text=Hello你好) "
     "MarkSubIcon(字体=宋体, 字号=12, 颜色=红色)",
     1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题)->RANGE::SUBICON(type=bitmap) "
     "MarkImage(插入图片名称=pic1.bmp, 模式=matte)",
     1.0, 0.0},
};

TEST(ExportDriverOnXvfb, StartsTheStandInDrivesTheExportAndTheGraderMarksIt) {
  if (!fsys::exists(WindowPeer()) || !fsys::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb or X client";
  velmora::test::XvfbServer server(140);
  ASSERT_TRUE(server.running());
  ::setenv("DISPLAY", server.display().c_str(), 1);  // the stand-in's display
  win::X11Backend x11(server.display());
  ASSERT_TRUE(x11.Available());
  win::Backend* previous = win::SetBackend(&x11);

  AuthwareExam exam;
  // The program: the window client showing the piece window.
  using namespace platform::registry;
  HKEY key = 0;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Macromedia\\Authorware\\7.02\\Installation",
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key),
            0);
  ASSERT_EQ(SetString(key, "InstallPath", kInstall), 0);
  CloseKey(key);
  platform::fs::CreateDirectories(kInstall);
  const fsys::path program = AuthwareExam::Native(std::string(kInstall) + "\\Authorware 7.exe");
  const fsys::path ready = program.parent_path() / "main.ready";
  velmora::test::WriteFile(program, "#!/bin/sh\nexec '" + WindowPeer().string() +
                                        "' 'Authorware 7 - [aw.a7p]' Authorware '" + ready.string() +
                                        "' 'Level 1' \"$(basename \"$1\" | tr a-z A-Z)\"\n");
  fsys::permissions(program, fsys::perms::owner_all);

  for (bool good : {true, false}) {
    exam.WritePiece(!good);  // an older export, replaced by the driven one
    fsys::remove(ready);
    // Waits of the driver end once the stand-in's window is up.
    velmora::test::SettledClock clock([&] { return fsys::exists(ready); });
    platform::time::SetClock(&clock);
    {
      StandInKeyboard keys(program.parent_path(), good);
      SetExportKeyboard(&keys);
      std::string section;
      for (const RuleRow& row : kRules) section += std::string("&10 ") + row.line + "\r\n";
      const std::string rule = "&&D&&\r\nOpenFile aw.a7p\r\n" + section;
      CAuthwareGrader grader;
      double expected = 0;
      for (const RuleRow& row : kRules) expected += good ? row.good : row.bad;
      EXPECT_NEAR(grader.Score(rule.c_str(), AuthwareExam::kAnswerFolder, grading::CallerKey()), expected,
                  1e-9)
          << (good ? "good" : "bad");
      EXPECT_EQ(grader.FailureCode(), 0);
      EXPECT_EQ(keys.keys.size(), 19u);
      EXPECT_EQ(keys.fronted.size(), 2u);
      SetExportKeyboard(nullptr);
    }
    platform::time::SetClock(nullptr);
    // The driver ended the stand-in; only the display server is left.
    const pid_t xvfb = server.pid();
    EXPECT_TRUE(velmora::test::WaitFor([xvfb] {
      const std::vector<pid_t> left = velmora::test::RunningChildren();
      return left.empty() || (left.size() == 1 && left[0] == xvfb);
    }));
  }
  win::SetBackend(previous);
}

}  // namespace
}  // namespace nuvrek
