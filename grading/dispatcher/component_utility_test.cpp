// The component copy utility, lightly: copies that keep file times, the
// "only newer" rule, messages, and the ProgID lookups.
#include <gtest/gtest.h>

#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace quillon {
namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;
namespace reg = platform::registry;

// Each test gets its own temporary root, installer and message sink. The sink is a member, so
// TearDown has to put the previous one back before the fixture is destroyed; otherwise the UI
// layer would keep a pointer to a dead object.
class ComponentUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::ui::SetMessageSink(&sink_); }
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  // Sets a file's last write time to a whole second.
  static void SetWriteTime(const std::string& path, int64_t unixSeconds) {
    fs::FileTimes t;
    t.lastWrite = fs::UnixToFileTime(unixSeconds, 0);
    ASSERT_TRUE(fs::SetFileTimes(path, t));
  }

  velmora::test::TempRoot root_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
  CDllInstaller installer_;
};

TEST_F(ComponentUtilityTest, CopiesTheLibrariesOfATreeAndKeepsTheirTimes) {
  // The files differ in what decides the copy: an upper-case extension, a lower-case one, a text
  // file that must stay behind, and a library one folder down.
  velmora::test::WriteFile(root_.drive('d') / "setup" / "Alpha.DLL", std::string(100000, 'a'));
  velmora::test::WriteFile(root_.drive('d') / "setup" / "beta.dll", "beta");
  velmora::test::WriteFile(root_.drive('d') / "setup" / "readme.txt", "not a library");
  velmora::test::WriteFile(root_.drive('d') / "setup" / "sub" / "Gamma.dll", "gamma");
  SetWriteTime("D:\\setup\\Alpha.DLL", 1300000000);

  // With a null target the libraries are expected in the System folder of Windows, and
  // sub\Gamma.dll keeps its subfolder there.
  installer_.CopyFolderDlls("D:\\setup", nullptr, true, false);
  const fsys::path system = root_.drive('c') / "WINDOWS" / "System";
  EXPECT_TRUE(velmora::test::ReadFile(system / "Alpha.DLL") == std::string(100000, 'a'));
  EXPECT_EQ(velmora::test::ReadFile(system / "beta.dll"), "beta");
  EXPECT_EQ(velmora::test::ReadFile(system / "sub" / "Gamma.dll"), "gamma");
  EXPECT_FALSE(fsys::exists(system / "readme.txt"));
  uint64_t c = 0, w = 0, a = 0;
  ASSERT_TRUE(installer_.GetFileTimes("C:\\WINDOWS\\System\\Alpha.DLL", &c, &w, &a));
  EXPECT_EQ(w, fs::UnixToFileTime(1300000000, 0));
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(ComponentUtilityTest, OnlyNewerReplacesOnlyOlderTargets) {
  velmora::test::WriteFile(root_.drive('d') / "s.dll", "new");
  SetWriteTime("D:\\s.dll", 1300000100);
  struct Case {
    const char* name;
    int64_t targetTime;
    bool onlyNewer;
    const char* after;
  };
  // The source is stamped 1300000100. With the rule on, the target stamped 1300000099 gives way,
  // while an equal time keeps the old file. With the rule off, even a target 100 seconds newer is
  // replaced.
  const std::vector<Case> cases = {
      {"older by a second", 1300000099, true, "new"},
      {"same second", 1300000100, true, "old"},
      {"newer", 1300000200, true, "old"},
      {"newer, copied anyway", 1300000200, false, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh for each case, as an earlier one may have left "new" in it; the time is set
    // afterwards because writing changes it.
    velmora::test::WriteFile(root_.drive('d') / "t.dll", "old");
    SetWriteTime("D:\\t.dll", c.targetTime);
    // True is expected even where the copy is skipped: a target that is already new enough counts
    // as success.
    EXPECT_TRUE(installer_.CopyDll("D:\\s.dll", "D:\\t.dll", c.onlyNewer));
    EXPECT_EQ(velmora::test::ReadFile(root_.drive('d') / "t.dll"), c.after);
  }
  // Both times lie in second 100 and differ only in the fraction, which the comparison ignores.
  EXPECT_EQ(installer_.CompareFileTimes(fs::UnixToFileTime(100, 0), fs::UnixToFileTime(100, 900000000)), 0);
  EXPECT_EQ(installer_.CompareFileTimes(fs::UnixToFileTime(100, 0), fs::UnixToFileTime(101, 0)), -1);
  EXPECT_EQ(installer_.CompareFileTimes(fs::UnixToFileTime(200, 0), fs::UnixToFileTime(101, 0)), 1);
}

TEST_F(ComponentUtilityTest, FailuresAreReported) {
  EXPECT_FALSE(installer_.CopyDll("D:\\none.dll", "D:\\t.dll", false));
  // ASSERT stops the test here when no box was recorded, since the next line reads element 0.
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "不存在文件：D:\\none.dll");

  // A target that cannot be written: the manual-copy message, and the
  // registration of the old file is still tried.
  sink_.Clear();
  installer_.m_ShowMessages = true;
  velmora::test::WriteFile(root_.drive('d') / "src" / "Lib.dll", "lib");
  fsys::create_directories(root_.drive('d') / "dst" / "Lib.dll");  // a folder where the file should go
  // One folder ends in a backslash and the other does not; the paths in the messages still have a
  // single separator before Lib.dll.
  installer_.CopyFolderDlls("D:\\src\\", "D:\\dst", false, true);
  ASSERT_EQ(sink_.boxes().size(), 2u);
  EXPECT_EQ(sink_.boxes()[0].text,
            "不能复制文件：\r\n源文件:D:\\src\\Lib.dll\r\n目标文件:D:\\dst\\Lib.dll\r\n\r\n请手工进行复制文件！！！！"
            "\r\n复制完成后，请用REGSVR32命令注册文件。");
  EXPECT_EQ(sink_.boxes()[1].text, "自动注册文件失败,请用REGSVR32命令注册D:\\dst\\Lib.dll!");

  // A library that is not in the program folder cannot be registered; its
  // removal counts as done.
  EXPECT_FALSE(installer_.RegisterServer("C:\\WINDOWS\\System\\NoSuch.dll"));
  EXPECT_TRUE(installer_.UnregisterServer("C:\\WINDOWS\\System\\NoSuch.dll"));
}

TEST_F(ComponentUtilityTest, ProgIdLookups) {
  auto setDefault = [](const std::string& key, const std::string& value) {
    reg::HKEY k = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, key, 0, reg::KEY_ALL_ACCESS, &k), reg::kOk);
    reg::SetString(k, "", value);
    reg::CloseKey(k);
  };
  const std::string clsid = "{0F3A8C44-1D2B-4E5F-9A6B-7C8D9E0F1A2B}";
  // The lookup of the server path takes two steps: the ProgID's CLSID key gives the class id, and
  // the InprocServer32 key under that id gives the path.
  setDefault("Pernock.AnswerSheet\\CLSID", clsid);
  setDefault("CLSID\\" + clsid + "\\InprocServer32", "C:\\WINDOWS\\System\\Pernock.dll");
  EXPECT_TRUE(installer_.IsProgIdRegistered("Pernock.AnswerSheet"));
  // The lower-case spelling must find the same key, as registry key names ignore case.
  EXPECT_EQ(installer_.GetProgIdClsid("pernock.answersheet"), clsid);
  EXPECT_EQ(installer_.GetInprocServerPath("Pernock.AnswerSheet"), "C:\\WINDOWS\\System\\Pernock.dll");
  EXPECT_FALSE(installer_.IsProgIdRegistered("Nothing.Here"));
  EXPECT_EQ(installer_.GetInprocServerPath("Nothing.Here"), "");
  EXPECT_EQ(installer_.GetWindowsFolder(), "C:\\WINDOWS");
}

}  // namespace
}  // namespace quillon
