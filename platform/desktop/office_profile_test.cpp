// The profile of one question start, read back as the machine's real
// LibreOffice keeps it: started headless on the profile, it rewrites the
// settings file with what it took from it, which Python's XML reader then
// lists. The expected values are LibreOffice's own names (its filters, its
// version as `soffice --version` prints it) and the work folder's file URL
// as Python's pathlib makes it.
#include "platform/desktop/office_profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "platform/process/process.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace platform::desktop {
namespace {

namespace fsys = std::filesystem;

// path + "/" + the nodes inside the item + ":" + the property → its value.
std::map<std::string, std::string> ReadBack(const fsys::path& xcu) {
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "O='{http://openoffice.org/2001/registry}'\n"
      "def walk(e, at):\n"
      "  for c in e:\n"
      "    if c.tag=='node': walk(c, at+'/'+c.get(O+'name'))\n"
      "    elif c.tag=='prop':\n"
      "      v=c.find('value')\n"
      "      print(at+':'+c.get(O+'name')+'='+('' if v is None or v.text is None else v.text))\n"
      "for i in E.parse(sys.argv[1]).getroot(): walk(i, i.get(O+'path'))\n";
  std::string out;
  EXPECT_EQ(velmora::test::Run({"/usr/bin/python3", "-c", script, xcu.string()}, &out), 0) << out;
  std::map<std::string, std::string> values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// The file URL Python's pathlib makes of a path.
std::string PythonUri(const fsys::path& path) {
  std::string uri;
  EXPECT_EQ(velmora::test::Run({"/usr/bin/python3", "-c", "import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri(), end='')",
                                path.string()},
                               &uri),
            0);
  return uri;
}

std::string Soffice() {
  std::optional<std::string> found = FindInPath("soffice");
  return found.value_or("");
}

class OfficeProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    work_ = root_.root() / "drive_d" / "KS" / "试题 1";
    fsys::create_directories(work_);
  }
  // A profile made for the role, after LibreOffice has run on it.
  std::map<std::string, std::string> RunOn(AppRole role, fsys::path* made = nullptr) {
    std::optional<fsys::path> profile = MakeOfficeProfile(role, work_, InstalledOfficeVersion(Soffice()));
    EXPECT_TRUE(profile);
    if (!profile) return {};
    if (made) *made = *profile;
    profiles_.push_back(*profile);
    std::string out;
    EXPECT_EQ(velmora::test::Run({Soffice(), "--headless", "--terminate_after_init", UserInstallationArgument(*profile)},
                                 &out),
              0)
        << out;
    return ReadBack(*profile / "user" / "registrymodifications.xcu");
  }
  void TearDown() override {
    std::error_code ec;
    for (const fsys::path& p : profiles_) fsys::remove_all(p, ec);
  }
  velmora::test::TempRoot root_;
  fsys::path work_;
  std::vector<fsys::path> profiles_;
};

constexpr char kFactory[] = "/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['";

TEST_F(OfficeProfileTest, LibreOfficeTakesTheQuestionsSettings) {
  fsys::path profile;
  std::map<std::string, std::string> got = RunOn(AppRole::kSpreadsheet, &profile);
  const std::pair<std::string, std::string> filters[] = {
      {"com.sun.star.sheet.SpreadsheetDocument", "Calc MS Excel 2007 XML"},
      {"com.sun.star.text.TextDocument", "MS Word 2007 XML"},
      {"com.sun.star.presentation.PresentationDocument", "Impress MS PowerPoint 2007 XML"},
      {"com.sun.star.text.WebDocument", "HTML"}};
  // Each a filter of the LibreOffice installed, as its registry defines it.
  std::string registry;
  const fsys::path share = fsys::canonical(Soffice()).parent_path().parent_path() / "share" / "registry";
  for (const fsys::directory_entry& e : fsys::directory_iterator(share))
    if (e.path().extension() == ".xcd") registry += velmora::test::ReadFile(e.path());
  for (const auto& [factory, filter] : filters) {
    EXPECT_EQ(got[std::string(kFactory) + factory + "']:ooSetupFactoryDefaultFilter"], filter) << factory;
    EXPECT_NE(registry.find("<node oor:name=\"" + filter + "\" oor:op=\"replace\">"), std::string::npos) << filter;
  }
  EXPECT_EQ(got["/org.openoffice.Office.Common/Save/Document:WarnAlienFormat"], "false");
  EXPECT_EQ(got["/org.openoffice.Office.Common/Misc:ShowTipOfTheDay"], "false");
  // Impress's "Select a Template" box at a new presentation, as its schema
  // (main.xcd, org.openoffice.Office.Impress) names the setting.
  EXPECT_EQ(got["/org.openoffice.Office.Impress/Misc/NewDoc:AutoPilot"], "false");
  EXPECT_NE(registry.find("<group oor:name=\"NewDoc\">\n          <prop oor:name=\"AutoPilot\""), std::string::npos);
  EXPECT_EQ(got["/org.openoffice.Office.Common/Misc:UseDocumentOOoLockFile"], "false");
  EXPECT_EQ(got["/org.openoffice.Office.Paths/Variables:Work"], PythonUri(work_));
  EXPECT_EQ(UserInstallationArgument(profile), "-env:UserInstallation=" + PythonUri(profile));
  // The version LibreOffice reports: its first start here is no first
  // start after an installation.
  std::string version;
  ASSERT_EQ(velmora::test::Run({Soffice(), "--version"}, &version), 0);
  const std::string last = got["/org.openoffice.Setup/Product:ooSetupLastVersion"];
  ASSERT_FALSE(last.empty());
  EXPECT_NE(version.find("LibreOffice " + last + "."), std::string::npos) << version << " beside " << last;
  // The box that adds the type's extension keeps LibreOffice's default here.
  EXPECT_EQ(got.count("/org.openoffice.Office.Views/Dialogs/FilePicker_Save/UserData:UserItem"), 0u);
}

TEST_F(OfficeProfileTest, TheWebPagesProfileKeepsATypedNameAsTyped) {
  std::map<std::string, std::string> got = RunOn(AppRole::kWebEditor);
  // Unticked: the first word of the dialog's kept state.
  const std::string state = got["/org.openoffice.Office.Views/Dialogs/FilePicker_Save/UserData:UserItem"];
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(state[0], '0');
}

TEST_F(OfficeProfileTest, EachStartHasAPrivateFolderOfItsOwnOutsideTheWorkFolder) {
  const OfficeVersion stamps = InstalledOfficeVersion(Soffice());
  std::optional<fsys::path> first = MakeOfficeProfile(AppRole::kSpreadsheet, work_, stamps);
  std::optional<fsys::path> second = MakeOfficeProfile(AppRole::kSpreadsheet, work_, stamps);
  ASSERT_TRUE(first && second);
  profiles_ = {*first, *second};
  EXPECT_NE(*first, *second);
  for (const fsys::path& p : profiles_) {
    EXPECT_NE(p.string().rfind(work_.string(), 0), 0u) << p;
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_TRUE(fsys::is_empty(work_));
  // Named after this process, with LibreOffice's temporary folder inside.
  const std::optional<ProfileOwner> self = ProfileOwner::Of(getpid());
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->Runs());
  for (const fsys::path& p : profiles_) {
    const std::optional<ProfileOwner> owner = ProfileOwner::OfProfile(p);
    ASSERT_TRUE(owner) << p;
    EXPECT_EQ(owner->pid, self->pid);
    EXPECT_EQ(owner->start, self->start);
    EXPECT_TRUE(fsys::is_directory(OfficeTempFolder(p))) << p;
    EXPECT_EQ(OfficeTempFolder(p).parent_path(), p);
    EXPECT_EQ(ProfileOfCommandLine({Soffice(), UserInstallationArgument(p), "--calc"}), p);
  }
}

// A person picks 黑体 for Chinese text in Writer's Format > Character, on
// the question's own start of LibreOffice (StartFor: its profile, its
// temporary folder, its fonts), shown on LibreOffice's own off-screen
// display so that the dialog runs. The dialog must offer an Asian font
// field, and the saved .docx must give the text 黑体 as its East Asian font
// (w:rFonts/@w:eastAsia, ECMA-376 17.3.2.26).
TEST_F(OfficeProfileTest, AChineseFontPickedInTheCharacterDialogIsSavedAsTheEastAsianFont) {
  std::optional<StandInStart> start = StartFor(AppRole::kWordProcessor, "", work_.string());
  ASSERT_TRUE(start);
  profiles_.push_back(start->profile);
  const std::string pipe = "velmora-test-character-" + std::to_string(getpid());
  start->argv.push_back("--nologo");
  start->argv.push_back("--accept=pipe,name=" + pipe + ";urp;");
  platform::process::StartOptions options;
  options.ownGroup = true;
  options.nullStdin = true;
  options.extraEnv = start->extraEnv;
  options.extraEnv.push_back("SAL_USE_VCLPLUGIN=svp");
  std::optional<platform::process::Process> office = platform::process::Start(start->argv, options);
  ASSERT_TRUE(office);
  const fsys::path saved = root_.root() / "answer.docx";
  // LibreOffice and the document speak UTF-8.
  const std::string font = platform::text::GbkToUtf8Lossy("黑体"), chinese = platform::text::GbkToUtf8Lossy("中文");
  std::string out;
  const int code = velmora::test::Run({velmora::test::Python(),
                                       (velmora::test::SourceDir() / "tests/peers/office/character_dialog.py").string(),
                                       pipe, font, saved.string()},
                                      &out);
  // Asked to end by the peer, it goes; killed only when it does not.
  if (office->Wait(60000) != platform::process::kWaitObject0) {
    ::kill(-office->pid(), SIGKILL);
    office->Wait(10000);
  }
  // The pipe it accepted on stays after it has ended.
  std::error_code ec;
  fsys::remove("/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + pipe, ec);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("field=edCJKFontName"), std::string::npos) << "the dialog offers no Asian font: " << out;
  std::string document;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys, zipfile\n"
                                "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read('word/document.xml'))\n",
                                saved.string()},
                               &document),
            0);
  // The run holding the text, and its fonts.
  const size_t text = document.find(chinese);
  ASSERT_NE(text, std::string::npos) << document;
  const size_t run = document.rfind("<w:r>", text);
  ASSERT_NE(run, std::string::npos) << document;
  const std::string runXml = document.substr(run, text - run);
  EXPECT_NE(runXml.find("w:eastAsia=\"" + font + "\""), std::string::npos) << platform::text::Utf8ToGbkLossy(runXml);
}

TEST(OfficeProfileNames, TheOwnerAndTheProfileAreReadBack) {
  EXPECT_FALSE(ProfileOwner::OfProfile("/tmp/velmora-office-AbC123"));  // made before owners were named
  EXPECT_FALSE(ProfileOwner::OfProfile("/tmp/velmora-convert-12-34-AbC123"));
  EXPECT_FALSE(ProfileOwner::OfProfile("/tmp/velmora-office-12-AbC123"));
  const std::optional<ProfileOwner> owner = ProfileOwner::OfProfile("/tmp/velmora-office-12-34-AbC123");
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->pid, 12);
  EXPECT_EQ(owner->start, 34u);
  // A start that differs is another process of the same id.
  const ProfileOwner self = *ProfileOwner::Of(getpid());
  EXPECT_FALSE((ProfileOwner{self.pid, self.start + 1}.Runs()));
  // Back from the argument, percent-encoding and all.
  const fsys::path odd = "/tmp/试题 1/velmora-office-12-34-%41";
  EXPECT_EQ(ProfileOfCommandLine({"soffice", "--calc", UserInstallationArgument(odd)}), odd);
  EXPECT_EQ(ProfileOfCommandLine({"soffice", "--calc"}), fsys::path());
}

}  // namespace
}  // namespace platform::desktop
