// Registration of control modules by the regsvr32 tool (a process of its
// own), checked through an independent reader of the store's .reg file, and
// creation of the registered controls by class identifier in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/controlhost/control_host.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/peers/controls/control_testing.h"

namespace {

using platform::com::HostedControl;
using platform::com::RegsvrStatus;
using platform::com::Variant;
using velmora::test::ClassesRoot;
using velmora::test::RunRegsvr;
using velmora::test::TempRoot;

// Ends in a backslash so that subkeys can be appended directly; the root's own line is compared
// with that last character cut off.
const std::string kRoot = "HKEY_CLASSES_ROOT\\";
const std::string kScripting = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const std::string kInitializing = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

// The identifiers of the three own controls, written out again here from
// their description rather than taken from the code under test.
struct ControlCase {
  const char* file;  // the module (a stand-in until the control exists)
  const char* clsid;
  const char* progId;
  const char* typeName;
  const char* misc;  // decimal
  const char* typeLib;
  const char* dispatchIid;
  const char* pageClsid;
  const char* pageName;
  // Whether the control is expected to list itself under both categories above.
  bool categories;
};
// The misc values are the decimal form of those in system_controls.h: 131473 is 0x20191 and 197009
// is 0x30191. A changed identifier there has to be changed here by hand as well.
const ControlCase kControls[] = {
    {"PernockStandin.ocx", "{610210C5-373F-41A0-9EAE-B55F1F68342B}", "HLHL.HlhlCtrl.1", "PernockOCX", "131473",
     "{59C73C3F-BB50-422F-8C2C-D52F5D70B8C1}", "{139EA305-B768-45DF-9B38-BBF7424F6409}",
     "{AD38A0B8-AB20-4550-B818-2EEA6A5215EB}", "Hlhl Property Page", false},
    {"FeltranStandin.ocx", "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}", "Feltran.Feltran.1", "Feltran Control", "197009",
     "{07283DDB-DCF5-4F9D-B86C-AAE42B89B024}", "{9F0751F4-C12F-4FB5-B406-8A536DAAE2E7}",
     "{CEFE8D4B-7F90-4E03-96AC-5D0AA518F9A6}", "Feltran Property Page", true},
    {"SambricStandin.ocx", "{51EEF083-DF67-48E8-B1CD-82A3B207B0B6}", "SAMBRIC.SambricCtrl.1", "Sambric Control",
     "197009", "{46367D5D-3734-4741-94F3-584A78EA481E}", "{CBA63BBB-26EB-4E20-9AAB-429C8BFEE185}",
     "{4C245AC5-B56F-4E73-B1E6-EE45F4A832C8}", "Sambric Property Page", true},
};

// The path a registered module is expected to write for itself: FeltranStandin.ocx becomes
// libFeltranStandin.so in BinDir().
std::string ModulePath(const char* file) {
  return (velmora::test::BinDir() / ("lib" + platform::com::ModuleNameOfFile(file) + ".so")).string();
}

// The lines of a that b lacks; lines found only in b are not reported, so {x, y} minus {y, z} is
// {x}. std::set_difference needs both inputs sorted, which std::set provides.
std::set<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

// Starting rfind at 0 allows a match at the front only, so the rest of the string is not searched.
bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

TEST(Registration, ToolWritesEveryEntryOfTheControlFrame) {
  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(c.file);
    TempRoot root;
    ASSERT_EQ(RunRegsvr(root, c.file, false), 0);
    const std::set<std::string> reg = ClassesRoot(root);
    const std::string cls = kRoot + "CLSID\\" + c.clsid;
    const std::string module = ModulePath(c.file);
    // Each line is a key path, followed by its values as name=value, with @ for the default value;
    // a key expected without values is the bare path, as for Control. Only presence is tested, so
    // further entries do not fail this loop.
    for (const std::string& line : {
             kRoot + c.progId + " | @=" + c.typeName,
             kRoot + c.progId + "\\CLSID | @=" + c.clsid,
             cls + " | @=" + c.typeName,
             cls + "\\ProgID | @=" + c.progId,
             cls + "\\InprocServer32 | @=" + module + " | ThreadingModel=Apartment",
             cls + "\\ToolboxBitmap32 | @=" + module + ", 1",
             cls + "\\MiscStatus | @=0",
             cls + "\\MiscStatus\\1 | @=" + c.misc,
             cls + "\\TypeLib | @=" + c.typeLib,
             cls + "\\Version | @=1.0",
             cls + "\\Control",
             kRoot + "CLSID\\" + c.pageClsid + " | @=" + c.pageName,
             kRoot + "CLSID\\" + c.pageClsid + "\\InprocServer32 | @=" + module + " | ThreadingModel=Apartment",
             kRoot + "TypeLib\\" + c.typeLib + "\\1.0\\0\\win32 | @=" + module,
             kRoot + "Interface\\" + c.dispatchIid + "\\TypeLib | @=" + c.typeLib + " | Version=1.0",
         })
      EXPECT_TRUE(reg.count(line)) << line;
    const bool listed = reg.count(cls + "\\Implemented Categories\\" + kScripting) &&
                        reg.count(cls + "\\Implemented Categories\\" + kInitializing);
    EXPECT_EQ(listed, c.categories);
    // A set holds a line at most once, so count is 1 or 0. The description belongs to the
    // category's own key, apart from the class's entry under Implemented Categories checked above.
    EXPECT_EQ(reg.count(kRoot + "Component Categories\\" + kScripting + " | 409=Controls that are safely scriptable"),
              c.categories ? 1u : 0u);
    EXPECT_EQ(reg.count(kRoot + "Component Categories\\" + kInitializing +
                        " | 409=Controls safely initializable from persistent data"),
              c.categories ? 1u : 0u);
  }
}

// Qt needs an application object before the first widget, hence SetUp. root_ lives for the whole
// test, so successive runs of the tool within one test build on each other's entries.
class RegisteredControls : public ::testing::Test {
 protected:
  void SetUp() override { velmora::test::EnsureApplication(); }
  TempRoot root_;
};

// The lookups run in this process while the tool changes the store from another one. Going from
// empty to filled, to empty and to filled again shows that each lookup sees the latest state and
// not an earlier answer.
TEST_F(RegisteredControls, ControlRegisteredByTheToolIsCreatedByClassIdentifier) {
  EXPECT_EQ(platform::com::ClsidOfProgId("Feltran.Feltran.1"), "");
  // Only the last part of this Windows path counts, so its folder need not be the program folder.
  ASSERT_EQ(RunRegsvr(root_, "C:\\Program Files\\Velmora\\FeltranStandin.ocx", false), 0);
  // Asked for in lower case although registered as Feltran.Feltran.1: the lookup has to ignore
  // case.
  EXPECT_EQ(platform::com::ClsidOfProgId("feltran.feltran.1"), "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}");
  // The client names the file by the program folder's own absolute path,
  // which begins with "/" like a flag.
  ASSERT_EQ(RunRegsvr(root_, "FeltranStandin.ocx", true), 0);
  EXPECT_EQ(platform::com::ClsidOfProgId("feltran.feltran.1"), "");
  ASSERT_EQ(RunRegsvr(root_, (velmora::test::BinDir() / "FeltranStandin.ocx").string(), false), 0);
  EXPECT_EQ(platform::com::ClsidOfProgId("feltran.feltran.1"), "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}");

  // As the control's parent, dialog deletes it when it goes out of scope, so the test must not
  // delete it.
  QWidget dialog;
  // Spelled as a template may spell it: lower case.
  HostedControl* control = platform::com::CreateControl("{5878ad11-7a9c-4a4b-91e4-121fd98bf850}", &dialog);
  ASSERT_NE(control, nullptr);
  EXPECT_FALSE(control->IsPlaceholder());
  EXPECT_EQ(control->parentWidget(), &dialog);
  // The control reports the registered spelling in capitals, not the lower-case one it was asked
  // for.
  EXPECT_EQ(control->clsid(), "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}");
  std::vector<Variant> args{Variant("{\\rtf1 abc}")};
  EXPECT_EQ(control->invoke(2, args), Variant(0));
  // The earlier text is replaced by an empty one, so that the text found in args[0] afterwards can
  // only have come from the call.
  args = {Variant("")};
  EXPECT_EQ(control->invoke(1, args), Variant(0));
  EXPECT_EQ(args[0], Variant("{\\rtf1 abc}"));  // the text reference came back filled
}

TEST_F(RegisteredControls, UnregisteringRemovesExactlyTheControlsKeys) {
  // Other classes already registered, some of them under the same parents.
  platform::registry::HKEY key = 0;
  ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_CLASSES_ROOT, ".txt", 0, 0, &key), 0);
  platform::registry::SetString(key, "", "txtfile");
  platform::registry::CloseKey(key);
  ASSERT_EQ(RunRegsvr(root_, "PernockStandin.ocx", false), 0);
  ASSERT_EQ(RunRegsvr(root_, "Tarnwick.ocx", false), 0);
  ASSERT_EQ(RunRegsvr(root_, "SambricStandin.ocx", false), 0);
  // Taken with other classes present, so that an unregistration which deleted a shared parent such
  // as CLSID or TypeLib would show as lines missing from the last snapshot.
  const std::set<std::string> before = ClassesRoot(root_);

  ASSERT_EQ(RunRegsvr(root_, "FeltranStandin.ocx", false), 0);
  const std::set<std::string> registered = ClassesRoot(root_);
  // Registering may only add. A changed value would count too, because the value is part of the
  // line and the old line would then be missing.
  EXPECT_TRUE(Minus(before, registered).empty());
  // Makes sure that registration wrote a good number of lines; otherwise the comparison after
  // unregistering could succeed with nothing to remove.
  EXPECT_GT(Minus(registered, before).size(), 20u);

  ASSERT_EQ(RunRegsvr(root_, "FeltranStandin.ocx", true), 0);
  const std::set<std::string> after = ClassesRoot(root_);
  EXPECT_EQ(after, before);  // Sambric had registered the same categories already

  // Alone: only the category descriptions stay behind.
  ASSERT_EQ(RunRegsvr(root_, "SambricStandin.ocx", true), 0);
  ASSERT_EQ(RunRegsvr(root_, "PernockStandin.ocx", true), 0);
  ASSERT_EQ(RunRegsvr(root_, "Tarnwick.ocx", true), 0);
  const std::set<std::string> left = ClassesRoot(root_);
  for (const std::string& line : left) {
    // The bare CLSID, TypeLib and Interface lines are compared whole, so any key left below one of
    // them fails. Component Categories is matched by its beginning, which lets the descriptions
    // below it through.
    const bool allowed = line == kRoot.substr(0, kRoot.size() - 1) || line == kRoot + ".txt | @=txtfile" ||
                         line == kRoot + "CLSID" || line == kRoot + "TypeLib" || line == kRoot + "Interface" ||
                         StartsWith(line, kRoot + "Component Categories");
    EXPECT_TRUE(allowed) << line;
  }
  // The loop above merely permits the description to remain; this requires it.
  EXPECT_EQ(left.count(kRoot + "Component Categories\\" + kScripting + " | 409=Controls that are safely scriptable"), 1u);
}

// Another control is registered first so that there are entries a failing unregistration could
// damage.
TEST_F(RegisteredControls, UnregisteringWhatIsNotRegisteredFailsAndChangesNothing) {
  ASSERT_EQ(RunRegsvr(root_, "PernockStandin.ocx", false), 0);
  const std::set<std::string> before = ClassesRoot(root_);
  // The tool's exit code is the RegsvrStatus number, here 5: the module loaded and has the entry,
  // but the entry itself returned a failure.
  EXPECT_EQ(RunRegsvr(root_, "FeltranStandin.ocx", true), static_cast<int>(RegsvrStatus::kServerFailed));
  EXPECT_EQ(ClassesRoot(root_), before);
}

// An empty value name means the key's default value, the one shown as @= in the lines of
// ClassesRoot. A failed ASSERT_EQ leaves only this helper, not the test that called it, and needs
// the helper to return void.
void PutDefault(const std::string& path, const std::string& value) {
  platform::registry::HKEY key = 0;
  ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_CLASSES_ROOT, path, 0, 0, &key), 0);
  platform::registry::SetString(key, "", value);
  platform::registry::CloseKey(key);
}

TEST_F(RegisteredControls, FilesThatAreNoControlModulesAreNotRegistered) {
  PutDefault(".txt", "txtfile");
  const std::set<std::string> before = ClassesRoot(root_);
  // Not in the program folder; a library without the entries; no file.
  EXPECT_EQ(RunRegsvr(root_, "NoSuchControl.ocx", false), static_cast<int>(RegsvrStatus::kLoadFailed));
  // This one loads as a library, so it gets past kLoadFailed and stops at the search for
  // DllRegisterServer.
  EXPECT_EQ(RunRegsvr(root_, "Ravelle.dll", false), static_cast<int>(RegsvrStatus::kEntryMissing));
  const std::string tool = (velmora::test::BinDir() / "regsvr32").string();
  // The usage errors in turn: no file, a drive without a file name, and an unknown switch before a
  // file that would otherwise be accepted.
  EXPECT_EQ(velmora::test::Run({tool, "/s"}), static_cast<int>(RegsvrStatus::kBadArguments));
  EXPECT_EQ(velmora::test::Run({tool, "/s", "C:\\"}), static_cast<int>(RegsvrStatus::kBadArguments));
  EXPECT_EQ(velmora::test::Run({tool, "/x", "/s", "FeltranStandin.ocx"}), static_cast<int>(RegsvrStatus::kBadArguments));

  // A file of the right name that is not a library at all.
  const std::filesystem::path folder = root_.root() / "program";
  velmora::test::WriteFile(folder / "libBroken.so", std::string(4096, 'x'));
  velmora::test::WriteFile(folder / "libEmpty.so", "");
  // The cases below call registerServer in this process, so the folder set here is the one they
  // search. It has to be set back before the test ends, since later tests load their modules from
  // BinDir().
  platform::fs::SetProgramFolder(folder);
  // The two spellings cover both forms of name: Broken.ocx leads to libBroken.so by dropping the
  // extension, libEmpty.so by dropping prefix and suffix and getting them back.
  for (const char* file : {"Broken.ocx", "libEmpty.so"}) {
    const platform::com::RegsvrResult result = platform::com::registerServer(file);
    EXPECT_EQ(result.status, RegsvrStatus::kLoadFailed) << file;
    EXPECT_NE(result.message.find("not loaded"), std::string::npos) << result.message;
  }
  // A class entry that points at it gives no control, and no crash.
  const std::string cls = "CLSID\\{11111111-2222-3333-4444-555555555555}";
  PutDefault(cls + "\\InprocServer32", (folder / "libBroken.so").string());
  HostedControl* control = nullptr;
  EXPECT_EQ(platform::com::TryCreateControl("{11111111-2222-3333-4444-555555555555}", nullptr, &control),
            platform::com::E_FAIL);
  EXPECT_EQ(control, nullptr);
  platform::fs::SetProgramFolder(velmora::test::BinDir());
  // Removes the class entry written by hand above together with its CLSID parent, which the first
  // snapshot does not have; the comparison would fail with either left over.
  platform::registry::DeleteTree(platform::registry::HKEY_CLASSES_ROOT, "CLSID");
  EXPECT_EQ(ClassesRoot(root_), before);
}

TEST(CategoryRegistration, DescriptionsAreCutTo127BytesAtACharacterBoundary) {
  TempRoot root;
  struct Case {
    std::string description;
    std::string stored;
  } cases[] = {
      {std::string(200, 'a'), std::string(127, 'a')},
      {std::string(127, 'b'), std::string(127, 'b')},
      // A double-byte character across the limit is left out whole.
      {std::string(126, 'c') + "\xBF\xD8" + "d", std::string(126, 'c')},
  };
  // Every case writes the same category, so each also has to replace the description before it.
  // The third is 126 + 2 + 1 = 129 bytes long: a plain cut at 127 would keep \xBF without its
  // second byte, so 126 bytes are expected. The second shows that exactly 127 bytes stay whole.
  for (const Case& c : cases) {
    ASSERT_EQ(platform::com::RegisterComponentCategory("{12345678-0000-0000-0000-000000000001}", c.description), 0u);
    std::string stored;
    ASSERT_EQ(platform::registry::GetString(platform::registry::HKEY_CLASSES_ROOT,
                                            "Component Categories\\{12345678-0000-0000-0000-000000000001}", "409",
                                            &stored),
              0);
    EXPECT_EQ(stored, c.stored);
  }
  // Success is 0, so any other result counts as the refusal of a malformed identifier.
  EXPECT_NE(platform::com::RegisterComponentCategory("not a guid", "x"), 0u);
}

}  // namespace
