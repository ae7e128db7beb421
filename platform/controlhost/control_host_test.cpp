// The host's answers to bad input: unknown or malformed class identifiers,
// unknown dispatch ids, wrong arguments; and the texts it accepts.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/controlhost/clsid.h"
#include "platform/controlhost/control_host.h"
#include "platform/controlhost/register_server.h"
#include "tests/peers/controls/control_testing.h"

namespace {

using platform::com::HostedControl;
using platform::com::Variant;

// Collects the log lines of the host while alive.
class LogCapture {
 public:
  // The lines are static because Qt takes a plain function as handler, which has no object to
  // write to. They outlive each capture, so a new one must empty them first.
  LogCapture() {
    Lines().clear();
    previous_ = qInstallMessageHandler(&Handler);
  }
  // Runs also when a failed ASSERT leaves the test early, so the handler never stays installed
  // past the capture.
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

 private:
  // Keeps warnings of the host's category only. Other messages are dropped while the capture
  // lives, as nothing is forwarded to previous_.
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category && std::string(context.category) == "velmora.controlhost")
      Lines().push_back(message.toStdString());
  }
  QtMessageHandler previous_;
};

// The base classes are constructed before the members, which matters because Qt needs an
// application object before the first QWidget, here dialog_. Members go in reverse order, so
// dialog_ and its child controls are destroyed before root_.
class ControlHost : public ::testing::Test, velmora::test::WithApplication {
 protected:
  velmora::test::TempRoot root_;
  QWidget dialog_;
};

TEST_F(ControlHost, UnknownClassGivesAnEmptyPlaceholderAndALogLine) {
  const struct {
    const char* clsid;
    platform::com::HRESULT code;
    const char* logged;
  } cases[] = {
      {"{0D220224-F374-47D2-8C1C-FFAFE1922DC4}", platform::com::REGDB_E_CLASSNOTREG, "not registered"},
      {"Feltran.Feltran.1", platform::com::CO_E_CLASSSTRING, "not a class identifier"},
      {"", platform::com::CO_E_CLASSSTRING, "not a class identifier"},
      {"{5878AD11-7A9C-4A4B-91E4-121FD98BF85}", platform::com::CO_E_CLASSSTRING, "not a class identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clsid);
    // A non-null start value that is never dereferenced: the null check below then proves that
    // TryCreateControl itself cleared the pointer.
    HostedControl* none = reinterpret_cast<HostedControl*>(&dialog_);
    EXPECT_EQ(platform::com::TryCreateControl(c.clsid, &dialog_, &none), c.code);
    EXPECT_EQ(none, nullptr);

    // Starts after the TryCreateControl call, so the single line expected below can only come from
    // CreateControl.
    LogCapture log;
    HostedControl* control = platform::com::CreateControl(c.clsid, &dialog_);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsPlaceholder());
    EXPECT_EQ(control->parentWidget(), &dialog_);
    EXPECT_TRUE(control->Members().empty());
    EXPECT_EQ(control->children().size(), 0);
    std::vector<Variant> args{Variant(1)};
    EXPECT_EQ(control->invoke(16, args), std::nullopt);
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    EXPECT_NE(LogCapture::Lines()[0].find(c.clsid), std::string::npos) << LogCapture::Lines()[0];
    EXPECT_NE(LogCapture::Lines()[0].find(c.logged), std::string::npos) << LogCapture::Lines()[0];
  }
}

TEST_F(ControlHost, UnknownDispatchIdIsNotHandledAndBadArgumentsAreErrors) {
  // Registration has to come first: it writes the ProgID and class keys that ClsidOfProgId and
  // CreateControl read next.
  ASSERT_EQ(velmora::test::RunRegsvr(root_, "FeltranStandin.ocx", false), 0);
  HostedControl* control = platform::com::CreateControl(platform::com::ClsidOfProgId("Feltran.Feltran.1"), &dialog_);
  ASSERT_FALSE(control->IsPlaceholder());
  std::vector<Variant> args;
  // No member has these ids. The answer is nullopt, not an error Variant; an error, as in the
  // cases below, means the member was found but its arguments were refused.
  for (int id : {0, 3, 4, 22, -552, 0x7FFFFFFF}) EXPECT_EQ(control->invoke(id, args), std::nullopt) << id;
  // SetSel takes two numbers; FindText one text.
  args = {Variant(1)};
  EXPECT_EQ(control->invoke(20, args), Variant::Error(platform::automation::kErrorBadParamCount));
  args = {Variant("abc"), Variant(2)};
  EXPECT_EQ(control->invoke(20, args), Variant::Error(platform::automation::kErrorTypeMismatch));
  args = {Variant(1), Variant(2)};
  // The same id with two numbers gives an empty Variant, which shows that the two errors above
  // came from the arguments alone.
  EXPECT_EQ(control->invoke(20, args), Variant());
  // Names are matched without regard to case: "findtext" finds FindText.
  EXPECT_EQ(control->IdOfName("findtext"), 21);
  EXPECT_EQ(control->IdOfName("NoSuchMember"), std::nullopt);
}

// The registry lookup and the module load both succeed here, so the refusal comes from the
// module's own comparison in ServeClassObject. Create hands that failure code on unchanged.
TEST_F(ControlHost, ModuleRefusesAClassItDoesNotServe) {
  // A class entry naming a module that serves another class.
  ASSERT_EQ(velmora::test::RunRegsvr(root_, "SambricStandin.ocx", false), 0);
  platform::registry::HKEY key = 0;
  ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_CLASSES_ROOT,
                                          "CLSID\\{22222222-0000-0000-0000-000000000001}\\InprocServer32", 0, 0,
                                          &key),
            0);
  // The folder need not exist: the host reduces this path to the module name and loads by that.
  platform::registry::SetString(key, "", "C:\\Program Files\\Velmora\\SambricStandin.ocx");
  platform::registry::CloseKey(key);
  HostedControl* control = nullptr;
  EXPECT_EQ(platform::com::TryCreateControl("{22222222-0000-0000-0000-000000000001}", &dialog_, &control),
            platform::com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(control, nullptr);
  // The module's own class comes from the same file.
  EXPECT_EQ(platform::com::TryCreateControl("{51EEF083-DF67-48E8-B1CD-82A3B207B0B6}", &dialog_, &control),
            platform::com::S_OK);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->IdOfName("ToPlayFileName"), 2);
}

// The refused texts fail at different checks. One missing brace gives the wrong length. The text
// without its last dash is padded to 36 digits and dashes, so it passes the length test and fails
// at index 23, where '1' stands instead of '-'. The 'G' fails as the last digit, and the blanks
// fail at index 8.
TEST(ClassIdentifierText, CanonicalFormHasBracesAndUpperCaseDigits) {
  const struct {
    const char* text;
    const char* canonical;  // nullptr: refused
  } cases[] = {
      {"{5878AD11-7A9C-4A4B-91E4-121FD98BF850}", "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}"},
      {"{5878ad11-7a9c-4a4b-91e4-121fd98bf850}", "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}"},
      {"5878ad11-7a9c-4a4b-91e4-121fd98bf850", "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}"},
      {"{5878AD11-7A9C-4A4B-91E4-121FD98BF850", nullptr},
      {"{5878AD11-7A9C-4A4B-91E4121FD98BF8500}", nullptr},
      {"{5878AD11-7A9C-4A4B-91E4-121FD98BF85G}", nullptr},
      {"{5878AD11 7A9C 4A4B 91E4 121FD98BF850}", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> got = platform::com::CanonicalGuid(c.text);
    if (c.canonical)
      EXPECT_EQ(got, std::string(c.canonical)) << c.text;
    else
      EXPECT_EQ(got, std::nullopt) << c.text;
  }
}

// Both slash styles separate folders, and the extension is matched in either case. "lib.so" keeps
// its whole name, since dropping both prefix and suffix would leave nothing. Paths without a file
// name give "", which Create treats as a module that cannot be loaded.
TEST(ControlFileName, OnlyTheFileNameChoosesTheModule) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"Feltran.ocx", "Feltran"},
      {"D:\\Velmora\\Feltran.OCX", "Feltran"},
      {"/opt/velmora/bin/libFeltran.so", "Feltran"},
      {"HLRecodeWav.dll", "HLRecodeWav"},
      {"Tarnwick", "Tarnwick"},
      {"..\\..\\lib.so", "lib.so"},
      {"C:\\", ""},
      {"", ""},
      {"..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::com::ModuleNameOfFile(c.path), c.name) << c.path;
  // True asks for removal, which adds "/u" ahead of "/s"; the module path goes through unaltered
  // as the last argument. The program in argv[0] is not checked.
  const std::vector<std::string> argv = platform::com::RegsvrCommand("D:\\x\\Pernock.ocx", true);
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(argv[1], "/u");
  EXPECT_EQ(argv[2], "/s");
  EXPECT_EQ(argv[3], "D:\\x\\Pernock.ocx");
}

}  // namespace
