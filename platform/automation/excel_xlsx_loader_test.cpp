// The xlsx reader and the legacy path: hostile and damaged packages
// (written by Python's zipfile, tests/peers/office/bad_packages.py) are
// refused with a reason, never a crash; an .xls saved by LibreOffice from
// the openpyxl fixture reads as the same workbook; a converter that is
// missing or hangs gives "cannot open".
#include "platform/automation/excel_xlsx_loader.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "platform/automation/automation_testkit.h"
#include "platform/automation/excel_server.h"
#include "platform/automation/office_convert.h"
#include "platform/automation/servers.h"
#include "platform/text/text.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::excel {
namespace {

namespace fsys = std::filesystem;
using test::ErrorOf;

// Paths are built from the source tree, not the working directory, so the peer scripts are found
// wherever the test is started.
fsys::path Peer(const char* name) { return velmora::test::SourceDir() / "tests/peers/office" / name; }

// Tries each package on both routes: LoadXlsx itself, which must return nothing and give a reason,
// and the automation object's Open, which must raise kErrorException and register no workbook.
TEST(XlsxLoader, RefusesDamagedAndHostilePackages) {
  velmora::test::TempRoot root;
  fsys::path dir = root.root() / "bad";
  std::string output;
  // The files read below are written by this script, so a failure ends the test here and prints
  // what the script said.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("bad_packages.py").string(), dir.string(), "xlsx"}, &output), 0)
      << output;
  for (const char* name : {"not_zip", "no_content_types", "no_main_part", "missing_part", "entity_bomb", "deep_nesting",
                           "broken_xml", "huge_declared"}) {
    // Every package meets the same expectations, so the trace is what tells which one failed.
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(LoadXlsx(velmora::test::ReadFile(dir / name), &error));
    EXPECT_FALSE(error.empty());
    // Clearing the running spreadsheet in each round makes the empty check at the end speak of
    // this package alone.
    ResetRunningSpreadsheet();
    ObjectPtr books = createObject(kApplicationProgId)->get("Workbooks").ToObject();
    EXPECT_EQ(ErrorOf([&] { books->call("Open", {(dir / name).string()}); }), kErrorException);
    EXPECT_TRUE(RunningSpreadsheet().workbooks.empty());
  }
  // No bytes at all, and no error pointer: the refusal must also work when the caller wants no
  // reason.
  EXPECT_FALSE(LoadXlsx(""));
}

// The suite shares one xlsx, written once, while each test gets a cleared spreadsheet and its own
// copy of the converter settings to put back. That copy matters because the tests write straight
// into the global settings.
class LegacyWorkbook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by a raw pointer so that TearDownTestSuite decides when it goes; the paths the tests
    // build hang off this root.
    root_ = new velmora::test::TempRoot();
    xlsx_ = root_->root() / "answer.xlsx";
    std::string output;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("xlsx_writer.py").string(), xlsx_.string()}, &output), 0)
        << output;
  }
  // LibreOffice itself writes the .xls (a converter of its own, not ours).
  static fsys::path WriteXls() {
    fsys::path out = root_->root() / "xls";
    std::string output;
    EXPECT_EQ(velmora::test::ConvertWithLibreOffice(xlsx_, "xls", out, &output), 0)
        << output;
    // LibreOffice names its output after the input, hence answer.xls. Renaming replaces a file
    // left by an earlier test, so several tests may call WriteXls.
    fsys::path xls = root_->root() / fsys::path(u8"答案.xls");  // a non-ASCII name, as papers use
    fsys::rename(out / "answer.xls", xls);
    return xls;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    ResetRunningSpreadsheet();
    // Taken by value: Converter() hands out the live settings, which a test may change afterwards.
    saved_ = office::Converter();
  }
  // Runs after a failed test as well, so a stub program or a short limit does not leak into the
  // next one.
  void TearDown() override {
    office::Converter() = saved_;
    ResetRunningSpreadsheet();
  }
  static ObjectPtr Open(const fsys::path& path) {
    ObjectPtr books = createObject(kApplicationProgId)->get("Workbooks").ToObject();
    return books->call("Open", {text::Utf8ToGbkLossy(path.string())}).ToObject();  // path texts are GBK
  }

  static velmora::test::TempRoot* root_;
  static fsys::path xlsx_;
  office::ConverterSettings saved_;
};

velmora::test::TempRoot* LegacyWorkbook::root_ = nullptr;
fsys::path LegacyWorkbook::xlsx_;

// Compares the two opened workbooks with each other, not with fixed expected values, so a failure
// means that they differ and prints both sides.
TEST_F(LegacyWorkbook, XlsGivesTheSameMembersAsXlsx) {
  fsys::path xls_ = WriteXls();
  // The bytes are kept from before Open, to be compared once both files have been opened.
  std::string before = velmora::test::ReadFile(xls_);
  ObjectPtr a = Open(xlsx_);
  ObjectPtr b = Open(xls_);
  EXPECT_EQ(velmora::test::ReadFile(xls_), before);  // the original is not changed
  // All but the last entry of a path are followed as objects and the last one is read as the
  // value: {"Font", "Size"} on A1 reads Range("A1").Font.Size. A path must not be empty, since
  // back() is read from it.
  struct Member {
    const char* range;
    std::vector<const char*> path;
  } members[] = {
      {"A2", {"Value"}}, {"B2", {"Value"}}, {"C2", {"Value"}}, {"D2", {"Value"}}, {"B6", {"Formula"}},
      // Not the font name: LibreOffice writes the font it substituted into the .xls.
      {"A1", {"Font", "Size"}}, {"A1", {"Font", "Bold"}}, {"A1", {"Font", "Italic"}},
      {"A1", {"Font", "Color"}}, {"B1", {"Font", "Underline"}}, {"B1", {"Font", "Strikethrough"}},
      {"A1", {"Interior", "Color"}}, {"A1", {"Interior", "Pattern"}}, {"A3", {"HorizontalAlignment"}},
      {"A3", {"VerticalAlignment"}}, {"A3", {"WrapText"}}, {"A4", {"Locked"}}, {"A10", {"MergeCells"}},
      {"B11", {"MergeArea", "Address"}}, {"A5", {"RowHeight"}}, {"A8", {"EntireRow", "Hidden"}},
      {"E1", {"EntireColumn", "Hidden"}}, {"D3", {"NumberFormat"}}, {"A2:B5", {"Font", "Bold"}},
  };
  for (int32_t sheetIndex : {1, 2}) {
    ObjectPtr sa = a->get("Sheets").ToObject()->get("Item", {sheetIndex}).ToObject();
    ObjectPtr sb = b->get("Sheets").ToObject()->get("Item", {sheetIndex}).ToObject();
    EXPECT_EQ(sa->get("Name").ToText(), sb->get("Name").ToText());
    // For the second sheet only the name is compared; the members, page setup and chart below are
    // those of the first.
    if (sheetIndex == 2) break;
    for (const Member& m : members) {
      SCOPED_TRACE(std::string(m.range) + " " + m.path.back());
      ObjectPtr ra = sa->get("Range", {m.range}).ToObject(), rb = sb->get("Range", {m.range}).ToObject();
      // With {"MergeArea", "Address"} this runs once, to MergeArea; with {"Value"} it does not
      // run, and the range itself is asked.
      for (size_t i = 0; i + 1 < m.path.size(); ++i) {
        ra = ra->get(m.path[i]).ToObject();
        rb = rb->get(m.path[i]).ToObject();
      }
      Variant va = ra->get(m.path.back()), vb = rb->get(m.path.back());
      // A null value is printed as a word here and not sent through ToText.
      EXPECT_TRUE(va == vb) << (va.IsNull() ? "null" : va.ToText()) << " / " << (vb.IsNull() ? "null" : vb.ToText());
    }
    ObjectPtr pa = sa->get("PageSetup").ToObject(), pb = sb->get("PageSetup").ToObject();
    // Not BlackAndWhite: LibreOffice drops it on the way through .xls.
    for (const char* name : {"Orientation", "PaperSize", "CenterHorizontally", "PrintGridlines",
                             "LeftHeader", "CenterHeader", "PrintArea", "PrintTitleRows"}) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(pa->get(name) == pb->get(name)) << pa->get(name).ToText() << " / " << pb->get(name).ToText();
    }
    // Margins are compared within 0.1, because the .xls side has been converted and may come back
    // slightly rounded.
    for (const char* name : {"LeftMargin", "TopMargin"})
      EXPECT_NEAR(pa->get(name).ToDouble(), pb->get(name).ToDouble(), 0.1) << name;
    EXPECT_EQ(sa->get("HPageBreaks").ToObject()->get("Count").ToInt32(),
              sb->get("HPageBreaks").ToObject()->get("Count").ToInt32());
    EXPECT_EQ(sa->call("ChartObjects").ToObject()->get("Count").ToInt32(),
              sb->call("ChartObjects").ToObject()->get("Count").ToInt32());
    // Without an argument ChartObjects gives the collection, which was counted above; with 1 it
    // gives the first chart object.
    ObjectPtr ca = sa->call("ChartObjects", {1}).ToObject()->get("Chart").ToObject();
    ObjectPtr cb = sb->call("ChartObjects", {1}).ToObject()->get("Chart").ToObject();
    for (const char* name : {"ChartType", "HasTitle", "HasLegend"}) EXPECT_TRUE(ca->get(name) == cb->get(name)) << name;
    EXPECT_EQ(ca->get("ChartTitle").ToObject()->get("Text").ToText(), cb->get("ChartTitle").ToObject()->get("Text").ToText());
  }
}

// In a marking run the files go to one office kept running, which ends
// with the run; every file reads as the cold converter reads it.
TEST_F(LegacyWorkbook, OneResidentConverterServesAMarkingRun) {
  const fsys::path xls = WriteXls();
  int pid = -1;
  {
    // The inner block bounds the lifetime of the run, so the checks after it see the state once
    // the run has ended.
    office::ConverterRun run;
    EXPECT_EQ(office::ResidentConverterPid(), -1);  // started by the first file
    for (int i = 0; i < 2; ++i) {
      // The second round opens the file anew, and the office process must survive this reset.
      ResetRunningSpreadsheet();
      ObjectPtr sheet = Open(xls)->get("Sheets").ToObject()->get("Item", {1}).ToObject();
      EXPECT_EQ(sheet->get("Range", {"B2"}).ToObject()->get("Value").ToDouble(), 85.5);
      EXPECT_EQ(sheet->get("Range", {"A10"}).ToObject()->get("MergeCells").ToBool(), true);
      // Taken in the first round only. The comparison below then proves in the second round that
      // the same process is still there.
      if (i == 0) pid = office::ResidentConverterPid();
      EXPECT_GT(pid, 0);
      EXPECT_EQ(office::ResidentConverterPid(), pid);
    }
  }
  EXPECT_EQ(office::ResidentConverterPid(), -1);
  // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
  // waited for would still count as existing, so it must have been reaped too.
  EXPECT_NE(::kill(pid, 0), 0);  // ended with the run
}

// Within a run the client program does the talking to the office. The test replaces it first with
// one that hangs, then with one that does not exist.
TEST_F(LegacyWorkbook, ResidentConverterKeepsTheLimitAndTheFailure) {
  const fsys::path xls = WriteXls();
  office::ConverterRun run;
  fsys::path hanging = root_->root() / "hanging-client";
  // exec puts sleep in the place of the shell, so there is a single process to stop and no child
  // is left behind.
  velmora::test::WriteFile(hanging, "#!/bin/sh\nexec sleep 600\n");
  fsys::permissions(hanging, fsys::perms::owner_all);
  office::Converter().client = hanging.string();
  // Far below the 600 seconds of the script, so only the time limit can end the call.
  office::Converter().timeoutMs = 1500;
  std::string error;
  // Called directly rather than through Open, because Open shows only an error number and the text
  // is checked here.
  EXPECT_FALSE(office::ConvertWithOffice(text::Utf8ToGbkLossy(xls.string()), "xlsx", &error));
  EXPECT_EQ(error, "the office converter did not finish in time");
  EXPECT_EQ(office::ResidentConverterPid(), -1);  // a stuck office is not kept
  office::Converter().client = (root_->root() / "no-such-client").string();
  EXPECT_EQ(ErrorOf([&] { Open(xls); }), kErrorException);
  EXPECT_TRUE(RunningSpreadsheet().workbooks.empty());
}

// No ConverterRun exists here, so the program setting is the one under test: missing, then
// hanging, then ending without output.
TEST_F(LegacyWorkbook, MissingOrHangingConverterCannotOpen) {
  fsys::path xls_ = root_->root() / "legacy.xls";  // its name alone sends it to the converter
  fsys::copy_file(xlsx_, xls_, fsys::copy_options::overwrite_existing);
  office::Converter().program = (root_->root() / "no-such-office").string();
  EXPECT_EQ(ErrorOf([&] { Open(xls_); }), kErrorException);

  fsys::path hanging = root_->root() / "hanging-office";
  velmora::test::WriteFile(hanging, "#!/bin/sh\nexec sleep 600\n");
  fsys::permissions(hanging, fsys::perms::owner_all);
  office::Converter().program = hanging.string();
  office::Converter().timeoutMs = 200;
  EXPECT_EQ(ErrorOf([&] { Open(xls_); }), kErrorException);
  EXPECT_TRUE(RunningSpreadsheet().workbooks.empty());

  // A converter that ends without writing anything.
  fsys::path silent = root_->root() / "silent-office";
  velmora::test::WriteFile(silent, "#!/bin/sh\nexit 0\n");
  fsys::permissions(silent, fsys::perms::owner_all);
  office::Converter().program = silent.string();
  // The limit is raised again so that the refusal comes from the absent output and not from the
  // clock. The script exits with 0, so its exit status alone cannot reveal the failure.
  office::Converter().timeoutMs = 60000;
  std::string error;
  EXPECT_FALSE(office::ConvertWithOffice(text::Utf8ToGbkLossy(xls_.string()), "xlsx", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform::automation::excel
