// A practice installation for the shell's tests: a fresh system root, a
// program folder of the test's own (Squale and Miradel linked in from the
// build, a copy of the stand-in Velmora as "Velmora"), the shell's folder D:\Practice
// registered as the practice folder, envrule.dat written by the independent
// Python writer, and paper archives packed by Squale.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "shell/corvane/shell_folders.h"
#include "tests/testkit/temp_root.h"

namespace corvane::test {

namespace fsys = std::filesystem;
using velmora::test::TempRoot;

class PracticeInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VELMORA_ROOT", root_.root().c_str(), 1);
    programs_ = root_.root() / "programs";
    fsys::create_directories(programs_);
    for (const char* lib : {"libSquale.so", "libMiradel.so"})
      fsys::create_symlink(velmora::test::BinDir() / lib, programs_ / lib);
    // A copy of the stand-in of this test's own, so that tests running side
    // by side never take each other's Velmora for theirs (it finds the
    // platform library one folder up, as beside the build's copy).
    fsys::copy_file(velmora::test::BinDir() / "standin" / "Velmora", programs_ / "Velmora");
    fsys::create_symlink(velmora::test::BinDir() / "libvelmora_platform.so", root_.root() / "libvelmora_platform.so");
    platform::fs::SetProgramFolder(programs_);
    shell_ = root_.drive('D') / "Practice";
    fsys::create_directories(shell_ / "TestDir");
    HKEY key = 0;
    namespace reg = platform::registry;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, kPracticeKey, 0, 0, &key, nullptr), reg::kOk);
    ASSERT_EQ(reg::SetString(key, kPracticeFolderValue, "D:\\Practice"), reg::kOk);
    reg::CloseKey(key);
    report_ = root_.root() / "standin-report.txt";
    setenv("CORVANE_STANDIN_REPORT", report_.c_str(), 1);
    unsetenv("CORVANE_STANDIN_HOLD");
    previousSink_ = platform::ui::SetMessageSink(&boxes_);
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previousSink_);
    unsetenv("CORVANE_STANDIN_REPORT");
    platform::fs::SetProgramFolder(velmora::test::BinDir());
  }
  using HKEY = platform::registry::HKEY;

  // envrule.dat with one selected record naming the exam folder; slot,
  // times, title and the two numbers as given (file offsets of the record
  // and its entry as Miradel reads them).
  void WriteEnvRule(const std::string& examFolder, const std::string& extra = "") {
    std::string json = R"({"selected": 0, "records": [{"texts": {"92": ")" + Escape(examFolder) +
                       R"(", "2314": "练习标题"}, "ints": {"76": 45, "400": 7)" + extra +
                       R"(}, "entries": [{"texts": {"0": "CC0101"}, "ints": {"24": 8, "28": 5, "32": 11, "36": 30}}]}]})";
    std::string script = (velmora::test::SourceDir() / "tests/peers/helpers2/envrule_writer.py").string();
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), script, (shell_ / "envrule.dat").string(), json}), 0);
  }
  static std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    return out;
  }

  // TestDir\<group>\<paper>\<paper lower>.hlc packed from a folder named
  // after the paper holding the given files (relative name, data).
  std::string AddPaper(const std::string& group, const std::string& paper,
                       const std::vector<std::pair<std::string, std::string>>& files) {
    // Group and paper names are GBK texts; the file names on disk UTF-8.
    fsys::path source = *platform::fs::ToNative("C:\\sources\\" + paper);
    for (const auto& [name, data] : files) velmora::test::WriteFile(source / name, data);
    fsys::path folder = *platform::fs::ToNative("D:\\Practice\\TestDir\\" + group + "\\" + paper);
    fsys::create_directories(folder);
    std::string archive = platform::text::LowerAscii(paper) + ".hlc";
    platform::module::Library squale("Squale.dll");
    auto pack = squale.Function<HlCompressFunction>("HlCompress");
    EXPECT_TRUE(pack && pack(source.c_str(), (folder / archive).c_str(), 0));
    return "D:\\Practice\\TestDir\\" + group + "\\" + paper + "\\" + archive;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_.boxes()) texts.push_back(box.text);
    return texts;
  }

  TempRoot root_;
  fsys::path programs_, shell_, report_;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previousSink_ = nullptr;
};

}  // namespace corvane::test
