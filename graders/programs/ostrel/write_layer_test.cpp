// The write layer with real programs: what a Java program does to its folder
// through the layer, merged, leaves the folder as the same program leaves a
// plain copy of it run with plain java; and the merge never writes through
// a link or a second name that appears in the folder before it.
#include "graders/programs/ostrel/write_layer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "graders/programs/ostrel/folder_usage.h"
#include "graders/programs/ostrel/java_process.h"
#include "platform/process/process.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace ostrel {
namespace {

namespace sfs = std::filesystem;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

// The folder (".") and every entry below it, links not followed: its kind,
// its rights and a file's bytes.
std::map<std::string, std::string> Tree(const sfs::path& folder) {
  std::map<std::string, std::string> entries;
  const auto describe = [](const sfs::path& path, const sfs::file_status& status) {
    const int rights = static_cast<int>(status.permissions() & sfs::perms::all);
    std::string text = sfs::is_directory(status) ? "folder " : sfs::is_regular_file(status) ? "file " : "other ";
    text += std::to_string(rights >> 6) + std::to_string((rights >> 3) & 7) + std::to_string(rights & 7);
    if (sfs::is_regular_file(status)) text += " " + ReadFile(path);
    return text;
  };
  entries["."] = describe(folder, sfs::symlink_status(folder));
  for (const auto& entry : sfs::recursive_directory_iterator(folder))
    entries[entry.path().lexically_relative(folder).string()] = describe(entry.path(), entry.symlink_status());
  return entries;
}

// What differs between two trees, "" when nothing.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string text;
  for (const auto& [name, what] : a)
    if (!b.count(name) || b.at(name) != what) text += name + ": " + what + " / " + (b.count(name) ? b.at(name) : "none") + "; ";
  for (const auto& [name, what] : b)
    if (!a.count(name)) text += name + ": none / " + what + "; ";
  return text;
}

// A candidate's folder as the program finds it.
void Candidate(const sfs::path& folder) {
  sfs::remove_all(folder);
  WriteFile(folder / "gone.txt", "gone");
  WriteFile(folder / "rewrite.txt", "old text");
  WriteFile(folder / "append.txt", "start");
  WriteFile(folder / "keep.txt", "keep");
  WriteFile(folder / "old" / "x.txt", "x");
  WriteFile(folder / "old" / "sub" / "y.txt", "y");
}

constexpr const char* kChange =
    "import java.io.*;\nimport java.nio.file.*;\n"
    "public class Change {\n"
    "  static void remove(File f) { File[] in = f.listFiles(); if (in != null) for (File c : in) remove(c); f.delete(); }\n"
    "  static void write(File d, String name, String text) throws IOException {\n"
    "    Files.writeString(new File(d, name).toPath(), text);\n  }\n"
    "  public static void main(String[] a) throws Exception {\n"
    "    File d = new File(a[1]);\n"
    "    System.out.print(d.getTotalSpace());\n"
    "    switch (a[0]) {\n"
    "      case \"delete\": new File(d, \"gone.txt\").delete(); break;\n"
    "      case \"rewrite\": write(d, \"rewrite.txt\", \"new text\"); break;\n"
    "      case \"append\": Files.writeString(new File(d, \"append.txt\").toPath(), \" more\",\n"
    "                                        StandardOpenOption.APPEND); break;\n"
    "      case \"folder\": new File(d, \"made\").mkdir(); write(d, \"made/a.txt\", \"a\"); write(d, \"made/b.txt\", \"b\");\n"
    "        break;\n"
    "      case \"remake\": remove(new File(d, \"old\")); new File(d, \"old\").mkdir(); write(d, \"old/z.txt\", \"z\");\n"
    "        break;\n"
    "      case \"lock\": File l = new File(d, \"locked\"); l.mkdir(); write(d, \"locked/f.txt\", \"f\");\n"
    "        new File(d, \"rewrite.txt\").setReadable(false);\n"
    "        l.setReadable(false); l.setExecutable(false); l.setWritable(false); break;\n"
    "      case \"lock the folder\": write(d, \"b.txt\", \"new\");\n"
    "        d.setReadable(false); d.setWritable(false); d.setExecutable(false); break;\n"
    "      case \"folder to file\": remove(new File(d, \"old\")); write(d, \"old\", \"file now\"); break;\n"
    "      case \"file to folder\": new File(d, \"gone.txt\").delete(); new File(d, \"gone.txt\").mkdir();\n"
    "        write(d, \"gone.txt/in.txt\", \"in\"); break;\n"
    "    }\n  }\n}\n";

// Each change run through RunToEnd with the grader's options in one copy
// of the candidate's folder and with plain java in another: the trees are
// the same after the rights are given back, and the program run by the
// grader saw the layer (its folder's size is the layer's). As this user
// and, when the test runs as root, as an ordinary one too.
TEST(OstrelWriteLayer, MergesWhatAProgramDoesAsAPlainFolderTakesIt) {
  velmora::test::TempRoot root;
  const sfs::path base = root.root() / "merge", classes = base / "classes";
  WriteFile(base / "Change.java", kChange);
  ASSERT_EQ(velmora::test::Run({"javac", "-d", classes.string(), (base / "Change.java").string()}), 0);
  const char* const changes[] = {"delete", "rewrite", "append",         "folder",         "remake",
                                 "lock",   "lock the folder", "folder to file", "file to folder"};
  const auto compare = [&] {
    std::string failed;
    for (const char* change : changes) {
      const sfs::path layered = base / "layered", plain = base / "plain", out = base / "out.txt";
      Candidate(layered);
      Candidate(plain);
      std::vector<std::string> argv = {"java"};
      for (std::string& o : JvmOptions(false)) argv.push_back(std::move(o));
      for (const std::string& o : {std::string("-cp"), classes.string(), std::string("Change"), std::string(change)})
        argv.push_back(o);
      std::vector<std::string> plainArgv = argv;
      argv.push_back(layered.string());
      plainArgv.push_back(plain.string());
      platform::process::StartOptions options = Confined(layered.string());
      options.stdoutPath = out.string();
      int exitCode = -1;
      if (RunToEnd(argv, options, 60, &exitCode) != RunEnd::kEnded || exitCode != 0) {
        failed += std::string(change) + ": did not end well; ";
        continue;
      }
      const uint64_t seen = std::stoull("0" + ReadFile(out));
      std::string printed;
      if (velmora::test::Run(plainArgv, &printed) != 0 || !RestoreRights(plain)) {
        failed += std::string(change) + ": the plain run failed; ";
        continue;
      }
      if (seen == 0 || seen > kFolderGrowth) failed += std::string(change) + ": no layer, " + std::to_string(seen) + "; ";
      if (std::stoull("0" + printed) <= kFolderGrowth) failed += std::string(change) + ": a small disk; ";
      const std::string differences = Differences(Tree(layered), Tree(plain));
      if (!differences.empty()) failed += std::string(change) + ": " + differences;
    }
    return failed;
  };
  EXPECT_EQ(compare(), "");
  if (geteuid() == 0) {
  EXPECT_EQ(velmora::test::AsOrdinaryUser(base, compare), "") << "as an ordinary user";
  }
}

// What a program wrote, merged after links and a second name appeared in
// the folder at its names: each is replaced, never written or removed
// through, and what they lead to keeps its bytes.
TEST(OstrelWriteLayer, NeverMergesThroughWhatAppearedInTheFolder) {
  velmora::test::TempRoot root;
  const sfs::path folder = root.root() / "answer", outside = root.root() / "outside";
  WriteFile(outside / "target.txt", "target");
  WriteFile(outside / "shared.txt", "shared");
  WriteFile(outside / "kept" / "k.txt", "k");
  WriteFile(folder / "gone" / "g.txt", "g");
  platform::process::StartOptions options;
  options.containTree = true;
  options.workDir = folder.string();
  options.writeLayerBytes = 1 << 20;
  std::optional<platform::process::Process> p =
      platform::process::Start({velmora::test::Python(), "-c",
                                "import os, shutil\n"
                                "for name in ('link.txt', 'hard.txt'): open(name, 'w').write('new')\n"
                                "os.mkdir('sub')\n"
                                "open('sub/f.txt', 'w').write('f')\n"
                                "shutil.rmtree('gone')\n"},
                               options);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  ASSERT_EQ(p->exitCode(), 0);
  ASSERT_GE(p->writeLayer(), 0);
  sfs::create_symlink(outside / "target.txt", folder / "link.txt");
  sfs::create_hard_link(outside / "shared.txt", folder / "hard.txt");
  sfs::create_directory_symlink(outside / "kept", folder / "sub");
  sfs::remove_all(folder / "gone");
  sfs::create_directory_symlink(outside / "kept", folder / "gone");
  const std::map<std::string, std::string> kept = Tree(outside / "kept");

  EXPECT_TRUE(MergeLayer(p->writeLayer(), folder, std::chrono::steady_clock::now() + std::chrono::minutes(1)));
  for (const char* name : {"link.txt", "hard.txt"}) {
    EXPECT_TRUE(sfs::is_regular_file(sfs::symlink_status(folder / name))) << name;
    EXPECT_EQ(ReadFile(folder / name), "new") << name;
  }
  EXPECT_EQ(sfs::hard_link_count(folder / "hard.txt"), 1u);
  EXPECT_TRUE(sfs::is_directory(sfs::symlink_status(folder / "sub")));
  EXPECT_EQ(ReadFile(folder / "sub" / "f.txt"), "f");
  EXPECT_FALSE(sfs::exists(sfs::symlink_status(folder / "gone")));
  EXPECT_EQ(ReadFile(outside / "target.txt"), "target");
  EXPECT_EQ(ReadFile(outside / "shared.txt"), "shared");
  EXPECT_EQ(Tree(outside / "kept"), kept);
  EXPECT_EQ(kept.at("k.txt").substr(kept.at("k.txt").size() - 2), " k");
}

// A merge whose time is up puts nothing more and says so; given the time,
// it puts all.
TEST(OstrelWriteLayer, AMergeStopsAtItsDeadline) {
  velmora::test::TempRoot root;
  const sfs::path folder = root.root() / "answer";
  sfs::create_directories(folder);
  platform::process::StartOptions options;
  options.containTree = true;
  options.workDir = folder.string();
  options.writeLayerBytes = 1 << 20;
  std::optional<platform::process::Process> p = platform::process::Start(
      {velmora::test::Python(), "-c", "import os\nopen('a.txt', 'w').write('a')\nos.mkdir('sub')\n"}, options);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  ASSERT_GE(p->writeLayer(), 0);
  EXPECT_FALSE(MergeLayer(p->writeLayer(), folder, std::chrono::steady_clock::now()));
  EXPECT_TRUE(sfs::is_empty(folder));
  EXPECT_TRUE(MergeLayer(p->writeLayer(), folder, std::chrono::steady_clock::now() + std::chrono::minutes(1)));
  EXPECT_EQ(ReadFile(folder / "a.txt"), "a");
  EXPECT_TRUE(sfs::is_directory(folder / "sub"));
}

}  // namespace
}  // namespace ostrel
