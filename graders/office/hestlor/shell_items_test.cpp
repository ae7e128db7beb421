// Shortcuts, shares, taskbar settings, the word-processor text, Dump and
// the adapter texts from an injected IP source; registry-store files are
// written by the Python peer, shortcuts are real .lnk files checked with
// lnkinfo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/tirrel/qbx_windows_ctrl.h"
#include "graders/office/hestlor/hestlor_testkit.h"
#include "graders/office/hestlor/ip_config.h"
#include "graders/office/hestlor/share_list.h"
#include "platform/automation/object.h"
#include "platform/desktop/taskbar_defaults.h"
#include "platform/automation/servers.h"

namespace hestlor::test {
namespace {

namespace reg = platform::registry;

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Tests start from the same seeded folders and shares. A further WriteRegistry call replaces the
// contents of that hive, which the empty lists in the Setup tests rely on.
class ShellItems : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // Favorites is stored with this variable in its text, so it has to be set before a lookup
    // expands that value.
    setenv("HESTLOR_TEST_PROFILE", "C:\\Documents and Settings\\考生", 1);
    WriteRegistry("HKEY_CURRENT_USER",
                  {std::string(kShellFolders) + "|sz|Desktop|C:\\Documents and Settings\\考生\\桌面",
                   std::string(kShellFolders) + "|expand|Favorites|%HESTLOR_TEST_PROFILE%\\Favorites",
                   std::string(kShellFolders) + "|sz|Programs|C:\\Documents and Settings\\考生\\「开始」菜单\\程序",
                   std::string(kShellFolders) + "|dword|Startup|7"});
    // Common Startup is the one all-users folder stored. The two shares are multi-string values of
    // name=value fields, with the path field spelled both Path and path, while notashare has the
    // wrong type for a share.
    WriteRegistry("HKEY_LOCAL_MACHINE",
                  {std::string(kShellFolders) +
                       "|sz|Common Startup|C:\\Documents and Settings\\All Users\\「开始」菜单\\程序\\启动",
                   std::string(kSharesKey) +
                       "|multi|share1|CSCFlags=0;MaxUses=4294967295;Path=D:\\KS\\0001\\WIN1\\docs;Permissions=0;Type=0",
                   std::string(kSharesKey) + "|multi|my share|CSCFlags=0;path=D:\\KS\\0001\\WIN1\\我的;Type=0",
                   std::string(kSharesKey) + "|sz|notashare|Path=D:\\x"});
  }
  void TearDown() override {
    unsetenv("HESTLOR_TEST_PROFILE");
    WindowsTest::TearDown();
  }
  // A shortcut written by the peer, read back by lnkinfo.
  void MakeShortcut(const std::string& windowsPath, const char* target) {
    const std::string native = Native(windowsPath);
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    Tool({velmora::test::Python(), Peer(), "lnk", native, target});
    std::string info;
    Tool({"lnkinfo", native}, &info);
    EXPECT_NE(info.find(std::string("Local path\t\t\t: ") + target), std::string::npos) << info;
  }
};

TEST_F(ShellItems, ShortcutsAndDesktopItems) {
  MakeShortcut("C:\\Documents and Settings\\考生\\桌面\\记事本.lnk", "C:\\WINDOWS\\notepad.exe");
  MakeShortcut("C:\\Documents and Settings\\All Users\\「开始」菜单\\计算器.lnk", "C:\\WINDOWS\\calc.exe");
  MakeShortcut("C:\\Documents and Settings\\考生\\「开始」菜单\\程序\\画图.lnk", "C:\\WINDOWS\\mspaint.exe");
  // A folder whose name ends in .lnk: the shortcut and file rules must not count it, while the Dir
  // rules must.
  ASSERT_TRUE(platform::fs::CreateDirectories("C:\\Documents and Settings\\考生\\桌面\\文件夹.lnk"));
  ASSERT_TRUE(platform::fs::CreateDirectories("C:\\Documents and Settings\\考生\\Favorites"));
  ASSERT_TRUE(platform::fs::WriteFileAtomic("C:\\Documents and Settings\\考生\\Favorites\\网站.url", "[InternetShortcut]"));
  // The score is the fraction of names that pass: 记事本.lnk is on the desktop and 画图.lnk is not, so
  // the pair gives 1 of 2, 0.5. A Delete rule passes for an absent name and removes nothing
  // itself. Without names the plain form gives 1 and the Delete form 0.
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"DestTopShortCut(记事本.lnk)", 1},
      {"DeleteDestTopShortCut(记事本.lnk)", 0},
      {"DestTopShortCut(文件夹.lnk)", 0},
      {"DestTopShortCut(记事本.lnk, 画图.lnk)", 0.5},
      {"DeleteDestTopShortCut", 0},
      {"DestTopShortCut", 1},
      {"StartMenuShortCut(计算器.lnk)", 1},
      {"DeleteStartMenuShortCut(计算器.lnk)", 0},
      {"ProgramGroupShortCut(画图.lnk)", 1},
      {"DeleteProgramGroupShortCut(画图.lnk)", 0},
      {"DeleteProgramGroupShortCut(记事本.lnk)", 1},
      {"ExistDesktopFile(记事本.lnk)", 1},
      {"ExistDesktopDir(文件夹.lnk)", 1},
      {"DeleteDesktopDir(文件夹.lnk)", 0},
      {"ExistDesktopDir(记事本.lnk)", 0},
      {"NotExistDesktopFile(文件夹.lnk)", 1},
      // The Favorites folder is a REG_EXPAND_SZ value: its variable is expanded.
      {"ExistFavoriteFile(网站.url)", 1},
      {"DeleteFavoriteFile(网站.url)", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << Utf8(c.line);
  std::string log;
  Grade("&10 DestTopShortCut(记事本.lnk, 画图.lnk)\r\n", &log);
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "桌面上快捷方式是否存在：\t此项操作不正确！完成50.00%\r\n");
}

TEST_F(ShellItems, LocationsFromTheStore) {
  LineLogMarker marker;
  using L = CQbxMarkWindows::Location;
  // No start-menu or programs value is stored for all users. Both come out of Common Startup,
  // which ends in 「开始」菜单\程序\启动: one level up is the programs folder, two levels up the start menu.
  EXPECT_EQ(marker.ResolveLocation(L::kCommonStartMenu), "C:\\Documents and Settings\\All Users\\「开始」菜单");
  EXPECT_EQ(marker.ResolveLocation(L::kCommonPrograms), "C:\\Documents and Settings\\All Users\\「开始」菜单\\程序");
  EXPECT_EQ(marker.ResolveLocation(L::kUserFavorites), "C:\\Documents and Settings\\考生\\Favorites");
  EXPECT_EQ(marker.ResolveLocation(L::kUserStartup), "");  // a DWORD is no folder
  EXPECT_EQ(marker.ResolveLocation(L::kCommonDesktop), "");
}

TEST_F(ShellItems, SharesAreComparedAndRemovedByTheStore) {
  // The order matters, because ExistNetShare changes the registry. share1 has exactly the first
  // line's path, so NotExist gives 0; a bare docs is not taken as that full path and gives 1. Once
  // share1 has been removed, the first line repeated at the end gives 1.
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"NotExistNetShare(share1, D:\\KS\\0001\\WIN1\\docs)", 0},
      {"NotExistNetShare(share1, docs)", 1},
      {"NotExistNetShare(share1)", 0},
      {"NotExistNetShare(notashare, D:\\x)", 1},
      {"ExistNetShare(share1)", 0},  // one argument: 0, and share1 is removed
      {"NotExistNetShare(share1, D:\\KS\\0001\\WIN1\\docs)", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << c.line;

  // The quotes keep a name with a space as one argument. Unlike NotExistNetShare above, this rule
  // accepts the relative 我的 for D:\KS\0001\WIN1\我的.
  EXPECT_DOUBLE_EQ(Grade("&10 ExistNetShare(\"my share\", 我的)\r\n"), 1);
  CShareList shares;
  ASSERT_TRUE(shares.Load());
  EXPECT_EQ(shares.m_nCount, 0);  // both shares removed, the REG_SZ value skipped
  EXPECT_EQ(shares.m_nCapacity, 11);
  reg::HKEY key = 0;
  ASSERT_EQ(reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kSharesKey, reg::KEY_READ, &key), reg::kOk);
  std::string data;
  uint32_t type = 0;
  // Read directly from the key, because CShareList skips this value: removing shares must leave
  // other values in place.
  EXPECT_EQ(reg::QueryValue(key, "notashare", &type, &data), reg::kOk);
  reg::CloseKey(key);
}

TEST_F(ShellItems, SharePathsIgnoreCase) {
  EXPECT_DOUBLE_EQ(Grade("&10 ExistNetShare(SHARE1, DOCS)\r\n"), 1);
  // Removed even when the check failed.
  WriteRegistry("HKEY_LOCAL_MACHINE", {std::string(kSharesKey) + "|multi|s2|Path=D:\\elsewhere"});
  EXPECT_DOUBLE_EQ(Grade("&10 ExistNetShare(s2, docs)\r\n"), 0);
  CShareList shares;
  ASSERT_TRUE(shares.Load());
  // A missing share reads as an empty path, so this shows that s2 is gone.
  EXPECT_EQ(shares.GetSharePath("s2"), "");
}

// Taskbar rewrites the user hive, so the user folders seeded by ShellItems are no longer there
// after a call to it.
class Setup : public ShellItems {
 protected:
  // Taskbar flags as the ninth byte of StuckRects2 "Settings".
  void Taskbar(const std::string& flagsHex) {
    // The leading 16 hex digits are eight bytes, which puts the flags at index 8. flagsHex must be
    // exactly two digits, or the bytes after it shift.
    WriteRegistry("HKEY_CURRENT_USER",
                  {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StuckRects2|binary|Settings|"
                   "28000000ffffffff" + flagsHex + "000000030000003e0000001e000000"});
  }
};

// Hestlor's taskbar items and the base library's taskbar status read one
// stored byte the same way.
TEST_F(Setup, BothReadersAgreeOnTheOptionByte) {
  // 03 is 1 + 2 and sets both flags; 0c is 4 + 8, small icons and clock hidden, so neither tested
  // flag may come out true.
  struct Case {
    const char* hex;
    bool autoHide, onTop;
  } cases[] = {{"01", true, false}, {"02", false, true}, {"03", true, true}, {"0c", false, false}};
  for (const Case& c : cases) {
    Taskbar(c.hex);
    EXPECT_DOUBLE_EQ(Grade("&10 Setup(AutoHide=TRUE)\r\n"), c.autoHide ? 1 : 0) << c.hex;
    EXPECT_DOUBLE_EQ(Grade("&10 Setup(AlwaysOnTop=TRUE)\r\n"), c.onTop ? 1 : 0) << c.hex;
    // The two checked values start as the opposite of the expected answer, so a call that writes
    // nothing fails.
    bool autoHide = !c.autoHide, onTop = !c.onTop, small = false, clock = false, menus = false;
    CQbxWindowsCtrl::GetSystemTaskBarStatus(&autoHide, &onTop, &small, &clock, &menus);
    EXPECT_EQ(autoHide, c.autoHide) << c.hex;
    EXPECT_EQ(onTop, c.onTop) << c.hex;
  }
}

TEST_F(Setup, TaskbarClockAndDate) {
  clock_.SetNow({2026, 12, 14, 1, 10, 30, 0, 0});
  Taskbar("09");  // auto-hide, clock hidden
  // Setup gives no half marks: with auto-hide met and ShowTime=TRUE unmet, one of two scores 0.
  // The dashed, slashed, Chinese and month-first dates all name the day set on the clock above.
  // Text that is no date is unmet, and a rule without conditions scores 1.
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"Setup(AutoHide=TRUE)", 1},
      {"Setup(TaskBarAutoHide=true, ShowTime=FALSE)", 1},
      {"Setup(AutoHide=TRUE, ShowTime=TRUE)", 0},
      {"Setup(AlwaysOnTop=FALSE, LittleIcon=no)", 1},
      {"Setup(Date=2026-12-14)", 1},
      {"Setup(SystemDate=2026/12/14, AutoHide=TRUE)", 1},
      {"Setup(Date=2026年12月14日)", 1},
      {"Setup(Date=12/14/2026)", 1},
      {"Setup(Date=2026-12-15)", 0},
      {"Setup(Date=nonsense)", 0},
      {"Setup(DateInit=1)", 0},
      {"Setup", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << Utf8(c.line);

  Taskbar("06");  // always on top, small icons, clock shown
  EXPECT_DOUBLE_EQ(Grade("&10 Setup(AlwaysOnTop=TRUE, LittleIcon=TRUE, ShowTimer=TRUE, AutoHide=FALSE)\r\n"), 1);
  // 19 of 20 met is full marks, 18 of 20 nothing.
  std::string eighteen = "&10 Setup(AutoHide=FALSE";
  // With flags 06, AutoHide=FALSE and seventeen ShowTime=TRUE are 18 met conditions.
  // LittleIcon=FALSE below is unmet, so one more met condition makes 19 of 20, 0.95, while
  // ShowTime=FALSE leaves 18 of 20, 0.90.
  for (int i = 0; i < 17; ++i) eighteen += ", ShowTime=TRUE";
  EXPECT_DOUBLE_EQ(Grade(eighteen + ", ShowTime=TRUE, LittleIcon=FALSE)\r\n"), 1);
  EXPECT_DOUBLE_EQ(Grade(eighteen + ", ShowTime=FALSE, LittleIcon=FALSE)\r\n"), 0);
  // Without the store's value: flags 128 (clock shown, nothing else).
  WriteRegistry("HKEY_CURRENT_USER", {});
  EXPECT_DOUBLE_EQ(Grade("&10 Setup(ShowTime=TRUE, AutoHide=FALSE, AlwaysOnTop=FALSE, LittleIcon=FALSE)\r\n"), 1);
  // An unknown name says so when verbose and is not met.
  office::g_bShowMessages = true;
  EXPECT_DOUBLE_EQ(Grade("&10 Setup(Colour=red, ShowTime=TRUE)\r\n"), 0);
  // The flag is global. It is cleared before the ASSERT, which leaves the test on failure and
  // would keep it set for later tests.
  office::g_bShowMessages = false;
  ASSERT_FALSE(boxes_.boxes().empty());
  EXPECT_EQ(boxes_.boxes().front().title, "??");
  EXPECT_EQ(boxes_.boxes().front().text.rfind("Colour=red", 0), 0u);
}

// The taskbar the client installs as Windows leaves it: a question asking
// for a change scores nothing until the change is made; a machine's own
// value stays.
TEST_F(Setup, WindowsDefaultsScoreNoChange) {
  WriteRegistry("HKEY_CURRENT_USER", {});
  ASSERT_EQ(platform::desktop::InstallTaskbarDefaults(), 0);
  // The installed state is on top, no auto-hide, normal icons and clock shown. The first four
  // lines each ask for one departure from it; the last asks for exactly that state. Without the
  // install, the fallback of 128 would already meet AlwaysOnTop=FALSE.
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"Setup(AlwaysOnTop=FALSE)", 0},
      {"Setup(AutoHide=TRUE)", 0},
      {"Setup(LittleIcon=TRUE)", 0},
      {"Setup(ShowTime=FALSE)", 0},
      {"Setup(AlwaysOnTop=TRUE, AutoHide=FALSE, LittleIcon=FALSE, ShowTime=TRUE)", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << c.line;
  bool autoHide = true, onTop = false, small = true, clock = false, menus = false;
  CQbxWindowsCtrl::GetSystemTaskBarStatus(&autoHide, &onTop, &small, &clock, &menus);
  EXPECT_TRUE(onTop && !autoHide && !small && clock);

  // Auto-hide without always-on-top reverses the defaults in both bits, so an install that
  // overwrote the value would fail the check below.
  Taskbar("01");
  ASSERT_EQ(platform::desktop::InstallTaskbarDefaults(), 0);
  EXPECT_DOUBLE_EQ(Grade("&10 Setup(AutoHide=TRUE, AlwaysOnTop=FALSE)\r\n"), 1);
}

// A word processor that serves one document's text.
class StandInWord : public platform::automation::DispatchObject {
 public:
  // Shared by the application, its children and the test, so what the marker did can be read after
  // those objects are gone.
  struct State {
    std::string text;
    std::string opened;
    size_t openArguments = 0;
    bool closed = false, quit = false;
  };
  explicit StandInWord(std::shared_ptr<State> state) : DispatchObject("Application"), state_(state) {
    namespace au = platform::automation;
    // The handlers are stored in this object, so a raw pointer is enough; an owning one would keep
    // the object alive through itself.
    auto self = this;
    AddProperty(1, "Documents", [self](const std::vector<au::Variant>&) { return au::Variant(self->Child("Documents")); });
    AddProperty(2, "ActiveDocument",
                [self](const std::vector<au::Variant>&) { return au::Variant(self->Child("Document")); });
    AddMethod(3, "Quit", [self](const std::vector<au::Variant>&) {
      self->state_->quit = true;
      return au::Variant();
    });
  }

 private:
  // One class plays both the collection and the document. Open hands back an empty Variant, so the
  // opened document is offered through ActiveDocument, and its text through Range.
  class Member : public platform::automation::DispatchObject {
   public:
    Member(const char* name, std::shared_ptr<State> state) : DispatchObject(name) {
      namespace au = platform::automation;
      AddMethod(1, "Open", [state](const std::vector<au::Variant>& args) {
        state->openArguments = args.size();
        state->opened = args.empty() ? "" : args[0].ToText();
        return au::Variant();
      });
      AddMethod(2, "Range", [state](const std::vector<au::Variant>&) {
        auto range = std::make_shared<TextRange>(state->text);
        return au::Variant(std::static_pointer_cast<au::Object>(range));
      });
      AddMethod(3, "Close", [state](const std::vector<au::Variant>&) {
        state->closed = true;
        return au::Variant();
      });
    }
  };
  class TextRange : public platform::automation::DispatchObject {
   public:
    explicit TextRange(std::string text) : DispatchObject("Range") {
      namespace au = platform::automation;
      AddProperty(1, "Text", [text](const std::vector<au::Variant>&) { return au::Variant(text); });
    }
  };
  platform::automation::ObjectPtr Child(const char* name) { return std::make_shared<Member>(name, state_); }
  std::shared_ptr<State> state_;
};

TEST_F(ShellItems, WordDocumentText) {
  auto state = std::make_shared<StandInWord::State>();
  state->text = "第一章 考试说明\r";
  // The factory makes a new application for each request, all over one state. The earlier
  // registration is kept so that the end of the test can put it back.
  auto previous = platform::automation::registerServer(
      "Word.Application", [state] { return std::make_shared<StandInWord>(state); });
  velmora::test::WriteFile(InAnswer("a.doc"), "doc");
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("&10 Wordinclude(a.doc, 考试)\r\n", &log), 1);
  EXPECT_EQ(state->opened, "D:\\KS\\0001\\WIN1\\a.doc");
  EXPECT_EQ(state->openArguments, 12u);
  // Nothing resets these flags, so they vouch for the first Grade call alone.
  EXPECT_TRUE(state->closed);
  EXPECT_TRUE(state->quit);
  EXPECT_NE(log.find("Word包含内容是否正确：\t此项操作正确！完成100.00%"), std::string::npos);
  EXPECT_DOUBLE_EQ(Grade("&10 Wordinclude(a.doc, 成绩)\r\n", &log), 0);
  EXPECT_NE(log.find("\t文件中无该内容！完成 0.00%"), std::string::npos);
  // A missing file leaves only 0.00% in the log, with no reason given, unlike absent text above
  // and a failed open below.
  EXPECT_DOUBLE_EQ(Grade("&10 Wordinclude(b.doc, 考试)\r\n", &log), 0);
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "Word包含内容是否正确：\t完成 0.00%\r\n");
  EXPECT_DOUBLE_EQ(Grade("&10 Wordinclude(a.doc)\r\n"), 0);
  // No word processor: the open fails.
  platform::automation::registerServer("Word.Application", nullptr);
  EXPECT_DOUBLE_EQ(Grade("&10 Wordinclude(a.doc, 考试)\r\n", &log), 0);
  EXPECT_NE(log.find("文件打开失败！"), std::string::npos);
  platform::automation::registerServer("Word.Application", previous);
}

TEST_F(ShellItems, DumpShowsTheLineAlways) {
  EXPECT_DOUBLE_EQ(Grade("&3 Dump(a.txt, \"b c\")\r\n"), 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  // The 3 comes from &3, and the quoted b c arrives as one argument without its quotes. The box
  // text is matched character for character.
  EXPECT_EQ(boxes_.boxes()[0].text, "Mark=3  Dump ( a.txt b c )\r\n Aruguments list:\r\n 1 =={a.txt} 2 =={b c}");
}

// Serves whatever the test puts in its two fields. An empty optional, which is also the initial
// state, stands for a failed read and is not the same as an empty list.
class FixedIpSource : public IpConfigSource {
 public:
  std::optional<std::vector<AdapterInfo>> Adapters() override { return adapters; }
  std::optional<std::vector<std::string>> DnsServers() override { return dns; }
  std::optional<std::vector<AdapterInfo>> adapters;
  std::optional<std::vector<std::string>> dns;
};

TEST_F(ShellItems, AdapterTextsFromTheSource) {
  FixedIpSource source;
  source.adapters = std::vector<AdapterInfo>{
      {"eth0", {{"192.168.0.10", "255.255.255.0"}, {"10.0.0.5", "255.0.0.0"}}, "192.168.0.1"},
      {"eth1", {{"172.16.1.2", "255.255.0.0"}}, "0.0.0.0"}};
  source.dns = std::vector<std::string>{"202.96.134.133", "8.8.8.8"};
  // This registers a pointer to a local, so it must be withdrawn before the test returns; a
  // failing EXPECT in between does not skip that call.
  SetIpConfigSource(&source);
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"NetSet(IP=192.168.0.10)", 1},
      {"NetSet(IP=192.168.0.1)", 1},  // contained in 192.168.0.10
      {"NetSet(ip=10.0.0.5, SubNet=255.255.0.0, GateWay=192.168.0.1, DNS=8.8.8.8)", 1},
      {"网络设置(IP=1.2.3.4, DNS=202.96.134.133)", 0.5},
      {"NetSet(Mask=255.255.255.0)", 0},
      {"NetSet", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << Utf8(c.line);
  source.adapters.reset();
  source.dns.reset();
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("&10 NetSet(IP=192.168.0.10)\r\n", &log), 0);
  // Both failure messages appear although the rule asks only for an IP.
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "网络设置是否正确：\t获取网络失败3\t获取网络失败4\t完成 0.00%\r\n");
  SetIpConfigSource(nullptr);
}

}  // namespace
}  // namespace hestlor::test
