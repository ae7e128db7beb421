// The browser settings script against the registry store. What a script
// changed is read from the store's file by the independent Python reader of
// the ".reg" format (tests/peers/controls/reg_dump.py), before and after.
#include "client/examscreen/browser/ie_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;
using velmora::test::Python;
using velmora::test::Run;
using velmora::test::SourceDir;

constexpr const char* kMain = "Software\\Microsoft\\Internet Explorer\\Main";
// Ends in a separator so that a zone number can be appended directly.
constexpr const char* kZones = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\";

// "key | name=value" for every value of HKEY_CURRENT_USER, as Python reads it.
std::set<std::string> StoreLines() {
  const auto file = platform::fs::SystemRoot() / "registry" / "HKEY_CURRENT_USER.reg";
  std::set<std::string> lines;
  // Without a store file there are no values yet, which is an empty set and not a failure.
  if (!std::filesystem::exists(file)) return lines;
  std::string out;
  EXPECT_EQ(Run({Python(), (SourceDir() / "tests/peers/controls/reg_dump.py").string(), file.string()}, &out), 0);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream parts(line);
    std::string key, piece;
    std::getline(parts, key, '|');
    // Fields are separated by " | ", so the key loses its trailing blank here. A piece such as "
    // a=1 " has its last non-blank at index 3, and substr(1, 3) gives "a=1".
    key.pop_back();
    while (std::getline(parts, piece, '|')) lines.insert(key + "|" + piece.substr(1, piece.find_last_not_of(' ')));
  }
  return lines;
}

// Compares whole "key|name=value" lines, so a changed value counts as added. A deleted value, or
// one written again with the same content, does not show up. std::set_difference needs sorted
// ranges, which std::set provides.
std::set<std::string> Added(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::set<std::string> out;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(out, out.end()));
  return out;
}

// The store's text for a REG_SZ without its NUL: hex(1) bytes.
std::string HexText(std::string_view text) {
  std::string out = "hex(1):";
  char b[4];
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes above 0x7f from being sign-extended into more than two digits. "no"
    // gives "hex(1):6e,6f".
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(text[i]));
    out += (i ? "," : "") + std::string(b);
  }
  return out;
}

// Gives each test prepared group keys, a recorder for message boxes and a CIESettings object.
// Tests change the store through Apply, which returns the difference, or write to the registry
// directly.
class IESettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // WriteValue does not create keys, so the main key and the three zone keys have to exist
    // before a script can set anything.
    for (std::string key : {std::string(kMain), std::string(kZones) + "1", std::string(kZones) + "2",
                            std::string(kZones) + "3"}) {
      reg::HKEY h = 0;
      ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, key, 0, reg::KEY_ALL_ACCESS, &h), reg::kOk);
      reg::CloseKey(h);
    }
    // One value that no script names, to see that nothing else changes.
    reg::HKEY h = 0;
    reg::OpenKey(reg::HKEY_CURRENT_USER, kMain, reg::KEY_ALL_ACCESS, &h);
    reg::SetString(h, "Search Page", "http://old/");
    reg::CloseKey(h);
    platform::ui::SetMessageSink(&boxes_);
  }
  // The sink points at a member of the fixture and must be unset before that member is destroyed.
  void TearDown() override { platform::ui::SetMessageSink(nullptr); }

  // The snapshot has to be taken before ApplySection, since the result is the difference between
  // the two states of the store.
  std::set<std::string> Apply(const std::string& section) {
    const std::set<std::string> before = StoreLines();
    EXPECT_TRUE(settings_.ApplySection(section, ""));
    return Added(before, StoreLines());
  }

  // Declared first, so it is constructed before the recorder and the settings object and destroyed
  // after them.
  velmora::test::TempRoot root_;
  platform::ui::RecordingSink boxes_;
  CIESettings settings_;
};

// The cases run one after another on the same store, so a case that expects a write has to use a
// value that no earlier case has already set to the same content. For 1a02=-1 the table supplies
// the spelling 1A02, and the decimal conversion gives dword:ffffffff.
TEST_F(IESettingsTest, SetsExactlyTheKeysALineNames) {
  const std::string main = std::string("HKEY_CURRENT_USER\\") + kMain + "|";
  const std::string zone3 = std::string("HKEY_CURRENT_USER\\") + kZones + "3|";
  const std::string zone1 = std::string("HKEY_CURRENT_USER\\") + kZones + "1|";
  struct Case {
    const char* line;
    std::set<std::string> added;
  } cases[] = {
      // The prefix in any case; a setting not in the table ends the line.
      {"init::AdvancedSetting(InlineImages=no, Foo=1, PlayAnimations=no)",
       {main + "Display Inline Images=" + HexText("no")}},
      // The group name must be spelled exactly.
      {"INIT::advancedsetting(InlineImages=no)", {}},
      {"INIT::InternetSetting(1200=3)", {zone3 + "1200=dword:00000003"}},
      {"INIT::LocalSetting(1a02=-1, 1803=0)", {zone1 + "1A02=dword:ffffffff", zone1 + "1803=dword:00000000"}},
      // A quoted value keeps its blanks, commas and "//".
      {"INIT::AdvancedSetting(StartPage=\"http://a.cn/x, (y)\")", {main + "Start Page=" + HexText("http://a.cn/x, (y)")}},
      {"INIT::TrustSetting()", {}},
      {"INIT::Somewhere(InlineImages=no)", {}},
      {"AdvancedSetting(InlineImages=no)", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Apply(std::string("&&P&&\r\n") + c.line + "\r\n"), c.added) << c.line;
  }
  // Ignored lines and unknown settings are passed over without a message; only unparsable lines
  // raise one.
  EXPECT_TRUE(boxes_.boxes().empty());
}

// The line in section A must have no effect, because only section P is applied. The argument
// Persistent=5 is not looked at either: the stored number is 0.
TEST_F(IESettingsTest, DeleteTempWhenCloseIgnoresItsArguments) {
  EXPECT_EQ(Apply("&&A&&\r\nINIT::AdvancedSetting(InlineImages=no)\r\n&&P&&\r\nINIT::DeleteTempWhenClose(Persistent=5)\r\n"),
            (std::set<std::string>{std::string("HKEY_CURRENT_USER\\") + kCacheSettingsKey + "|Persistent=dword:00000000"}));
  EXPECT_TRUE(settings_.SetDeleteTempWhenClose(false));
  // Starts at a number that is never stored, so a read that sets nothing cannot pass for the
  // expected 1.
  uint32_t persistent = 9;
  EXPECT_EQ(reg::GetDword(reg::HKEY_CURRENT_USER, kCacheSettingsKey, "Persistent", &persistent), reg::kOk);
  EXPECT_EQ(persistent, 1u);
}

// Pairs a good line with a bad one in each round: the good line still takes effect, so a refusal
// is limited to its own line. The bad lines begin with a valid setting, which must not be written
// either.
TEST_F(IESettingsTest, AnUnparsableLineSetsNothingAndSaysWhich) {
  const char* lines[] = {
      "INIT::AdvancedSetting(InlineImages=no, StartPage=http://a.cn/)",  // "//" ends the line before ")"
      "INIT::AdvancedSetting(InlineImages=no, PlayAnimations)",          // no value
      "INIT::InternetSetting(1201=0, 1200=three)",                       // a number setting needs a number
      "INIT::AdvancedSetting(InlineImages=no, (PlayAnimations=no))",
  };
  for (const char* line : lines) {
    boxes_.Clear();
    reg::HKEY h = 0;
    reg::OpenKey(reg::HKEY_CURRENT_USER, std::string(kZones) + "3", reg::KEY_ALL_ACCESS, &h);
    // The value 1400 is removed before each round; otherwise writing 3 over 3 would leave no
    // difference to find.
    reg::DeleteValue(h, "1400");
    reg::CloseKey(h);
    EXPECT_EQ(Apply(std::string("&&P&&\r\nINIT::InternetSetting(1400=3)\r\n") + line + "\r\n"),
              (std::set<std::string>{std::string("HKEY_CURRENT_USER\\") + kZones + "3|1400=dword:00000003"}))
        << line;
    ASSERT_EQ(boxes_.boxes().size(), 1u) << line;
    EXPECT_EQ(boxes_.boxes()[0].text.rfind(kMessageBadSettingsLine, 0), 0u);
    EXPECT_NE(boxes_.boxes()[0].text.find("INIT::"), std::string::npos);
    // Still one entry after several rounds, because each apply clears the list first.
    ASSERT_EQ(settings_.problems().size(), 1u);
  }
  // A line the rule script itself refuses (a token over 1000 characters).
  boxes_.Clear();
  // This line is refused while the script is loaded, so its message comes from the rejected lines
  // in ApplyText and not from ReadSettingsLine.
  EXPECT_EQ(Apply("&&P&&\r\nINIT::AdvancedSetting(StartPage=\"" + std::string(1200, 'x') + "\")\r\n"),
            std::set<std::string>{});
  EXPECT_EQ(boxes_.boxes().size(), 1u);
}

// Follows the full cycle: set values, save those the rules name, change some of them, then apply
// the saved file and read the old values back.
TEST_F(IESettingsTest, BackupSavesTheRuledSettingsAndApplyFileRestoresThem) {
  reg::HKEY h = 0;
  reg::OpenKey(reg::HKEY_CURRENT_USER, kMain, reg::KEY_ALL_ACCESS, &h);
  reg::SetString(h, "Play_Animations", "yes");
  reg::SetString(h, "Start Page", "http://www.example.cn/a b");
  reg::CloseKey(h);
  reg::OpenKey(reg::HKEY_CURRENT_USER, std::string(kZones) + "3", reg::KEY_ALL_ACCESS, &h);
  reg::SetDword(h, "1200", 3);
  reg::CloseKey(h);

  const std::string path = "C:\\KS\\0001\\InitFavoritel.dat";
  ASSERT_TRUE(platform::fs::CreateDirectories("C:\\KS\\0001"));
  // The file starts with other content, to show that the backup appends and that ApplyFile passes
  // over foreign lines.
  ASSERT_TRUE(platform::fs::WriteFileAtomic(path, "&&P&&\r\nCREATEDIR=a\\\r\n"));
  const std::string rules =
      "&&D&&\r\n"
      "&2 RANGE::Page(1) -> RANGE::Frame(2) -> AdvancedSetting(PlayAnimations=no, Foo=1, StartPage)\r\n"
      "&1 InternetSetting(1200=3, 1400=1)\r\n"
      "&1 TrustSetting(Foo=1)\r\n"
      "&1 LocalSetting\r\n"
      "&1 RANGE::Page(1) Other(PlayAnimations)\r\n";
  // The saved values come from the registry and not from the rules: PlayAnimations=no is saved as
  // yes. Foo is skipped without losing StartPage after it. The last three rules give no line: one
  // has no known setting, one has no arguments, and in one the token after the range is not a
  // group.
  EXPECT_TRUE(settings_.BackupSettings(rules, path));
  std::string saved;
  ASSERT_TRUE(platform::fs::ReadWholeFile(path, saved));
  // 1400 is not stored: it is saved as "2".
  EXPECT_EQ(saved,
            "&&P&&\r\nCREATEDIR=a\\\r\n"
            "Init::AdvancedSetting(PlayAnimations=yes,StartPage=\"http://www.example.cn/a b\")\r\n"
            "Init::InternetSetting(1200=3,1400=2)\r\n");

  // The candidate's changes are put back from the file.
  reg::OpenKey(reg::HKEY_CURRENT_USER, kMain, reg::KEY_ALL_ACCESS, &h);
  reg::SetString(h, "Play_Animations", "no");
  reg::SetString(h, "Start Page", "about:blank");
  reg::CloseKey(h);
  // The backup lines start with "Init::" and are accepted because the prefix is matched without
  // regard to case.
  EXPECT_TRUE(settings_.ApplyFile("", path));
  std::string value;
  CIESettingTable table;
  EXPECT_EQ(table.ReadValue(reg::HKEY_CURRENT_USER, kMain, "Play_Animations", &value, reg::REG_SZ), 7);
  EXPECT_EQ(value, "yes");
  EXPECT_EQ(table.ReadValue(reg::HKEY_CURRENT_USER, kMain, "Start Page", &value, reg::REG_SZ), 7);
  EXPECT_EQ(value, "http://www.example.cn/a b");
  // 1400 was absent before the backup, so the restore does not remove it again but stores the
  // substitute 2.
  EXPECT_EQ(table.ReadValue(reg::HKEY_CURRENT_USER, std::string(kZones) + "3", "1400", &value, reg::REG_DWORD), 7);
  EXPECT_EQ(value, "2");
  EXPECT_TRUE(boxes_.boxes().empty());

  // These four calls fail on an empty argument or a missing file, before anything is applied or
  // written.
  EXPECT_FALSE(settings_.ApplyFile("", ""));
  EXPECT_FALSE(settings_.ApplyFile("", "C:\\KS\\missing.dat"));
  EXPECT_FALSE(settings_.BackupSettings("", path));
  EXPECT_FALSE(settings_.BackupSettings(rules, ""));
}

TEST_F(IESettingsTest, TableLookUpsAndValueCodes) {
  CIESettingTable table;
  std::string text;
  bool isText = false;
  EXPECT_TRUE(table.FindGroupKey("trustsetting", &text));
  EXPECT_EQ(text, std::string(kZones) + "2");
  EXPECT_TRUE(table.FindSetting("scriptdebugie", &text, &isText));
  EXPECT_EQ(text, "DisableScriptDebuggerIE");
  EXPECT_TRUE(isText);
  // The value name comes in lower case and the setting name goes out as the table spells it.
  EXPECT_TRUE(table.FindSettingName("1a04", &text, &isText));
  EXPECT_EQ(text, "1A04");
  EXPECT_FALSE(isText);
  EXPECT_FALSE(table.FindSetting("Foo", &text, &isText));
  // A key that does not exist is not created.
  EXPECT_EQ(table.WriteValue(reg::HKEY_CURRENT_USER, "Software\\Nowhere", "x", "1", reg::REG_SZ), 0);
  EXPECT_EQ(table.ReadValue(reg::HKEY_CURRENT_USER, "Software\\Nowhere", "x", &text, reg::REG_SZ), 0);
  // The key exists from SetUp, so this is kNotRead and not kKeyNotOpened.
  EXPECT_EQ(table.ReadValue(reg::HKEY_CURRENT_USER, kMain, "absent", &text, reg::REG_SZ), 2);
  // REG_BINARY matches neither branch of WriteValue, so nothing is stored and the result is still
  // kDone.
  EXPECT_EQ(table.WriteValue(reg::HKEY_CURRENT_USER, kMain, "x", "1", reg::REG_BINARY), 7);
  // "+12x" stops at the x with 12, "abc" has no digit to start with and gives 0, and the blank
  // before 7 is skipped.
  for (auto [in, out] : std::vector<std::pair<const char*, int32_t>>{
           {"3", 3}, {"-1", -1}, {"+12x", 12}, {"abc", 0}, {"", 0}, {" 7", 7}}) {
    EXPECT_EQ(DecimalValue(in), out) << in;
  }
}

}  // namespace
}  // namespace velmora::examscreen
