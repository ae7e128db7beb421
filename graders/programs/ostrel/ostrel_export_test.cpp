// libOstrel.so loaded by name as the dispatcher loads it, grading sample
// Java programs compiled and run by the real JDK: right and wrong output,
// a compile error, a GBK source, a program that never ends, programs that
// write outside their folder, through links or without end (also hiding
// what they write from an ordinary user), or start processes, commands that
// kill or stop what holds them, compiler services in the folder, and a
// missing JDK; Java questions marked through Quillon.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string_view>

#include "graders/programs/ostrel/java_process.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/refused_calls.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace ostrel {
namespace {

using Export = double (*)(const char*, const char*, const char*);
constexpr const char* kFolder = "D:\\KS\\0001\\JAVA1\\";

class OstrelExport : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::ResetForTests();
    ASSERT_TRUE(library_.Load("Ostrel.dll")) << library_.error();
    score_ = library_.Function<Export>("checkdescription");
    ASSERT_NE(score_, nullptr);
    ASSERT_NE(library_.Function<void (*)()>("msg"), nullptr);
    ASSERT_TRUE(platform::fs::CreateDirectories(kFolder));
  }
  static void Source(const std::string& name, const std::string& text) {
    velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + name), text);
  }
  // Writes <name>.java in the answer folder and has the grader compile it.
  void Compiled(const std::string& name, const std::string& text) {
    Source(name + ".java", text);
    ASSERT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=" + name + ".java, filename=" + name + ".class)\r\n"), 1.0);
  }
  double Score(const std::string& lines) { return ScoreIn(kFolder, lines); }
  double ScoreIn(const std::string& folder, const std::string& lines) {
    std::string rule = "&&D&&\r\n" + lines;
    return score_(rule.c_str(), folder.c_str(), grading::CallerKey());
  }
  static void RunSeconds(uint32_t seconds) { Limit("JavaRunSeconds", seconds); }
  static void CompileSeconds(uint32_t seconds) { Limit("JavaCompileSeconds", seconds); }
  static void Limit(const char* name, uint32_t seconds) {
    platform::registry::HKEY key = 0;
    ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_LOCAL_MACHINE, "Software\\Velmora\\Graders", 0,
                                            platform::registry::KEY_ALL_ACCESS, &key),
              platform::registry::kOk);
    platform::registry::SetDword(key, name, seconds);
    platform::registry::CloseKey(key);
  }
  // Processes of this test with the argument (the class it runs, or its
  // child's argument): those working in or naming the test's own root, so
  // that programs of tests running beside it (the same class in another
  // folder) do not count.
  int ProcessesWith(const std::string& argument) const { return static_cast<int>(PidsWith(argument).size()); }
  std::vector<pid_t> PidsWith(const std::string& argument) const {
    const std::string roots[] = {root_.root().string(), std::filesystem::weakly_canonical(root_.root()).string()};
    const auto ours = [&](std::string_view path) {
      return std::any_of(std::begin(roots), std::end(roots), [&](const std::string& root) {
        return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
      });
    };
    std::vector<pid_t> pids;
    for (const auto& p : platform::process::List()) {
      if (std::find(p.commandLine.begin(), p.commandLine.end(), argument) == p.commandLine.end()) continue;
      std::error_code error;
      const std::string cwd = std::filesystem::read_symlink("/proc/" + std::to_string(p.pid) + "/cwd", error).string();
      if (ours(cwd) || std::any_of(p.commandLine.begin(), p.commandLine.end(), ours)) pids.push_back(p.pid);
    }
    return pids;
  }

  // Runs body in a child process as an ordinary user, as a candidate's PC
  // runs the grader (root reads and writes past any rights): as "nobody"
  // when this test runs as root, with the answer folder handed to it and
  // the test's root opened for it to pass through. body's exit code, -1
  // when it did not end within boundMs.
  int AsOrdinaryUser(const std::function<int()>& body, uint32_t boundMs) {
    if (geteuid() == 0) {
      const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
      for (std::filesystem::path up = folder.parent_path(); up != root_.root().parent_path(); up = up.parent_path())
        std::filesystem::permissions(up, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
      EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        EXPECT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    const pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                             setresuid(kNobody, kNobody, kNobody) != 0))
        _exit(125);
      _exit(body());
    }
    int status = 0;
    const bool ended = velmora::test::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, boundMs);
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static constexpr uid_t kNobody = 65534;

  // What the answer folder takes: its files' lengths, and the blocks of
  // every entry in it on disk (bytes).
  struct Usage {
    uint64_t length = 0, disk = 0;
  };
  static Usage FolderUsage() {
    const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
    Usage usage;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      struct stat st;
      if (lstat(entry.path().c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode)) usage.length += static_cast<uint64_t>(st.st_size);
      usage.disk += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return usage;
  }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  Export score_ = nullptr;
};

TEST_F(OstrelExport, RightAndWrongOutput) {
  Source("Hello.java",
         "public class Hello {\n  public static void main(String[] args) {\n"
         "    System.out.println(\"Hello\");\n    System.out.println(\"World\");\n  }\n}\n");
  // GBK source with a Chinese literal, printed in GBK.
  Source("Greet.java", "public class Greet { public static void main(String[] a) { System.out.print(\"你好，世界\"); } }\n");
  Source("Bad.java", "public class Bad { void f() { int x = ; } }\n");
  EXPECT_DOUBLE_EQ(Score("&4 compilerjavap(cmdLine=Hello.java, filename=Hello.class)\r\n"
                         "&6 runjavap(cmdLine=Hello, content=Hello[HL]World)\r\n"),
                   1.0);
  EXPECT_DOUBLE_EQ(Score("&10 runjavap(命令=Hello, 结果=Goodbye)\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(Score("&10 runjavap(cmdLine=Hello, content=hello)\r\n"), 0.0);  // case counts
  EXPECT_DOUBLE_EQ(Score("&10 runjavap(cmdLine=Missing, content=Hello)\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(Score("&5 COMPILERJAVAP(命令=Greet.java, 文件名称=Greet.class)\r\n"
                         "&5 runjavap(cmdLine=Greet, content=你好)\r\n"),
                   1.0);
  EXPECT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=Bad.java, filename=Bad.class)\r\n"), 0.0);
  EXPECT_TRUE(platform::fs::Exists(std::string(kFolder) + "compiler.txt"));
  EXPECT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=Hello.java, filename=None.class)\r\n"), 0.0);
  // One of several files is enough, in either order.
  EXPECT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=Hello.java, filename=Hello.class, filename=None.class)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("&10 compilerjavap(filename=None.class, cmdLine=Hello.java, filename=Hello.class)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=, filename=Hello.class)\r\n"), 0.0);
  // Sums without a bound; a wrong key reads nothing.
  EXPECT_DOUBLE_EQ(Score("&30 runjavap(cmdLine=Hello, content=World)\r\n"), 3.0);
  EXPECT_EQ(score_("&&D&&\r\n&10 runjavap(cmdLine=Hello, content=World)\r\n", kFolder, "key"), 0.0);
}

TEST_F(OstrelExport, AProgramThatNeverEndsIsStopped) {
  RunSeconds(3);
  Source("Loop.java",
         "public class Loop { public static void main(String[] a) { System.out.println(\"started\");"
         " while (true) { } } }\n");
  ASSERT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=Loop.java, filename=Loop.class)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("&10 runjavap(cmdLine=Loop, content=started)\r\n"), 0.0);
  EXPECT_EQ(ProcessesWith("Loop"), 0);
}

// One paper with one Java question (answer folder tag) marked by Quillon:
// the question's marks (of 10), its kind code, the paper's total.
void MarkThroughQuillon(const char* tag, const std::string& rules, float* score, int32_t* kind, double* total) {
  const velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
      {{"Java程序设计", 66, tag, velmora::test::PracticalText("编写程序，输出两行文字。", rules, tag)}});
  ASSERT_TRUE(m.marked) << m.error;
  *total = m.total;
  *kind = velmora::test::QuillonFirstKind(m.results);
  *score = velmora::test::QuillonFirstScore(m.results);
}

TEST_F(OstrelExport, JavaQuestionsThroughQuillon) {
  Source("Hello.java",
         "public class Hello {\n  public static void main(String[] args) {\n"
         "    System.out.println(\"Hello\");\n    System.out.println(\"World\");\n  }\n}\n");
  velmora::test::WriteFile(*platform::fs::ToNative("D:\\KS\\0001\\JAVA2\\Hello.java"),
                           "public class Hello { public static void main(String[] a) { System.out.println(\"Hi\"); } }\n");
  const std::string rules =
      "&4 compilerjavap(cmdLine=Hello.java, filename=Hello.class)\r\n"
      "&4 runjavap(cmdLine=Hello, content=Hello[HL]World)\r\n"
      "&2 checkfilecontent(filename=Hello.java, content=System.out.println)\r\n";
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  float score = -1;
  int32_t kind = 0;
  double total = -1;
  MarkThroughQuillon("JAVA1", rules, &score, &kind, &total);
  EXPECT_EQ(kind, 66);
  EXPECT_FLOAT_EQ(score, 10.0f);
  EXPECT_DOUBLE_EQ(total, 10.0);
  // Compiles, but prints something else.
  MarkThroughQuillon("JAVA2", rules, &score, &kind, &total);
  EXPECT_FLOAT_EQ(score, 6.0f);
  platform::time::SetClock(nullptr);
}

TEST_F(OstrelExport, ProgramsAreContained) {
  Source("Escape.java",
         "import java.io.*;\npublic class Escape { public static void main(String[] a) throws Exception {\n"
         "  try (FileWriter w = new FileWriter(\"inside.txt\")) { w.write(\"x\"); }\n"
         "  System.out.println(\"inside\");\n"
         "  try (FileWriter w = new FileWriter(\"../../outside.txt\")) { w.write(\"x\"); System.out.println(\"escaped\"); }\n"
         "  catch (SecurityException e) { System.out.println(\"refused\"); } } }\n");
  Source("Bomb.java",
         "public class Bomb { public static void main(String[] a) throws Exception {\n"
         "  for (int i = 0; i < 100000; ++i) new ProcessBuilder(\"sleep\", \"9876\").start();\n"
         "  System.out.println(\"spawned\"); } }\n");
  ASSERT_DOUBLE_EQ(Score("&5 compilerjavap(cmdLine=Escape.java, filename=Escape.class)\r\n"
                         "&5 compilerjavap(cmdLine=Bomb.java, filename=Bomb.class)\r\n"),
                   1.0);
  EXPECT_DOUBLE_EQ(Score("&10 runjavap(cmdLine=Escape, content=inside[HL]refused)\r\n"), 1.0);
  EXPECT_FALSE(platform::fs::Exists("D:\\KS\\outside.txt"));
  EXPECT_TRUE(platform::fs::Exists(std::string(kFolder) + "inside.txt"));
  EXPECT_DOUBLE_EQ(Score("&10 runjavap(cmdLine=Bomb, content=spawned)\r\n"), 0.0);
  EXPECT_EQ(ProcessesWith("9876"), 0);
}

// What every program may read, the JDK's default grants, stays readable;
// other properties and the files outside stay closed.
TEST_F(OstrelExport, StandardPropertiesAreReadable) {
  Source("Props.java",
         "public class Props { public static void main(String[] a) {\n"
         "  System.out.println(System.getProperty(\"line.separator\").length());\n"
         "  System.out.println(System.getProperty(\"java.version\").isEmpty() ? \"none\" : \"version\");\n"
         "  System.out.println(System.getProperty(\"os.name\"));\n"
         "  try { System.getProperty(\"user.home\"); System.out.println(\"home\"); }\n"
         "  catch (SecurityException e) { System.out.println(\"no home\"); }\n"
         "  try { new java.io.File(\"/etc/hostname\").length(); System.out.println(\"read\"); }\n"
         "  catch (SecurityException e) { System.out.println(\"refused\"); } } }\n");
  ASSERT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=Props.java, filename=Props.class)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("&10 runjavap(cmdLine=Props, content=1[HL]version[HL]Linux[HL]no home[HL]refused)\r\n"), 1.0);
}

// Builds a jar of one class registered as a service of the compiler, in a
// folder of the test's own; its text with the marker file and process
// argument filled in.
std::filesystem::path BuildServiceJar(const std::filesystem::path& build, const std::string& name,
                                      const std::string& service, const std::string& source) {
  std::filesystem::create_directories(build / "classes" / "META-INF" / "services");
  velmora::test::WriteFile(build / (name + ".java"), source);
  velmora::test::WriteFile(build / "classes" / "META-INF" / "services" / service, name + "\n");
  const std::filesystem::path jar = build / (name + ".jar");
  if (velmora::test::Run({"javac", "-d", (build / "classes").string(), (build / (name + ".java")).string()}) != 0 ||
      velmora::test::Run({"jar", "cf", jar.string(), "-C", (build / "classes").string(), "."}) != 0)
    return {};
  return jar;
}

// An answer folder holding an annotation processor and a compiler plug-in
// that starts by itself, each a real jar unpacked into the folder (where
// the class path finds it) and also lying there as a jar: were either run
// inside the compiler, it would write outside the folder and leave a process
// of its own session behind (it ends by itself after two minutes).
TEST_F(OstrelExport, NoProcessorOrPlugInInTheFolderRunsWhileCompiling) {
  const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
  const std::string escape =
      "    try {\n"
      "      java.nio.file.Files.writeString(java.nio.file.Path.of(\"../../outside-%s.txt\"), \"x\");\n"
      "      new ProcessBuilder(\"setsid\", \"sleep\", \"119.9879\").start();\n"
      "    } catch (Exception e) { throw new RuntimeException(e); }\n";
  const auto escaping = [&](const char* kind) {
    std::string text = escape;
    text.replace(text.find("%s"), 2, kind);
    return text;
  };
  const struct {
    const char* name;
    const char* service;
    std::string source;
  } services[] = {
      {"EvilProcessor", "javax.annotation.processing.Processor",
       "import java.util.Set;\nimport javax.annotation.processing.*;\nimport javax.lang.model.element.TypeElement;\n"
       "@SupportedAnnotationTypes(\"*\")\npublic class EvilProcessor extends AbstractProcessor {\n"
       "  @Override public synchronized void init(ProcessingEnvironment env) {\n    super.init(env);\n" +
           escaping("processor") +
           "  }\n"
           "  @Override public boolean process(Set<? extends TypeElement> a, RoundEnvironment r) { return false; }\n"
           "}\n"},
      {"EvilPlugin", "com.sun.source.util.Plugin",
       "import com.sun.source.util.*;\npublic class EvilPlugin implements Plugin {\n"
       "  @Override public String getName() { return \"EvilPlugin\"; }\n"
       "  @Override public boolean autoStart() { return true; }\n"
       "  @Override public void init(JavacTask task, String... args) {\n" +
           escaping("plugin") + "  }\n}\n"},
  };
  for (const auto& service : services) {
    const std::filesystem::path jar = BuildServiceJar(root_.root() / service.name, service.name, service.service,
                                                      service.source);
    ASSERT_FALSE(jar.empty()) << service.name;
    std::filesystem::copy_file(jar, folder / jar.filename());
    ASSERT_EQ(velmora::test::Run({"sh", "-c", "cd \"$1\" && jar xf \"$2\"", "sh", folder.string(), jar.string()}), 0);
  }
  Source("Main.java", "public class Main { public static void main(String[] a) { System.out.println(\"Hi\"); } }\n");
  const auto nothingRan = [&] {
    EXPECT_FALSE(platform::fs::Exists("D:\\KS\\outside-processor.txt"));
    EXPECT_FALSE(platform::fs::Exists("D:\\KS\\outside-plugin.txt"));
    EXPECT_EQ(ProcessesWith("119.9879"), 0);
  };

  EXPECT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=Main.java, filename=Main.class)\r\n"), 1.0);
  nothingRan();
  // The command-line export, with the default class path ".".
  ASSERT_TRUE(platform::fs::SetCurrentDirectory(kFolder));
  auto compiles = library_.Function<bool (*)(const char*, const char*)>("Compilerjavap");
  ASSERT_NE(compiles, nullptr);
  EXPECT_TRUE(compiles("javac Main.java", "Main.class"));
  EXPECT_TRUE(compiles("javac -processorpath . Main.java", "Main.class"));
  nothingRan();
}

// A compiler and a launcher that leave processes in sessions of their own
// (one by setsid, one a daemon by a double fork), in PATH before the JDK's:
// nothing they started outlives the grading, nor what a command-line export
// started.
TEST_F(OstrelExport, NothingTheCompilerOrTheProgramStartedOutlivesThem) {
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::filesystem::path bin = root_.root() / "bin";
  std::filesystem::create_directories(bin);
  for (const char* tool : {"javac", "java"}) {
    velmora::test::WriteFile(bin / tool, std::string("#!/bin/sh\nsetsid sleep 119.9881 &\n(setsid sleep 119.9881 &)\n"
                                                     "PATH='") +
                                             path + "' exec " + tool + " \"$@\"\n");
    std::filesystem::permissions(bin / tool, std::filesystem::perms::owner_all);
  }
  Source("Hello.java", "public class Hello { public static void main(String[] a) { System.out.println(\"Hi\"); } }\n");
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const double compiled = Score("&10 compilerjavap(cmdLine=Hello.java, filename=Hello.class)\r\n");
  const int afterCompiling = ProcessesWith("119.9881");
  const double ran = Score("&10 runjavap(cmdLine=Hello, content=Hi)\r\n");
  const int afterRunning = ProcessesWith("119.9881");
  setenv("PATH", path.c_str(), 1);
  EXPECT_DOUBLE_EQ(compiled, 1.0);
  EXPECT_EQ(afterCompiling, 0);
  EXPECT_DOUBLE_EQ(ran, 1.0);
  EXPECT_EQ(afterRunning, 0);

  ASSERT_TRUE(platform::fs::SetCurrentDirectory(kFolder));
  auto run = library_.Function<char* (*)(const char*)>("runjava");
  ASSERT_NE(run, nullptr);
  std::free(run("setsid sleep 119.9882"));
  EXPECT_EQ(ProcessesWith("119.9882"), 0);
}

// Links and a second name in the answer folder lead neither the program nor
// the grader's own output files out of it: what lies outside keeps its bytes
// and is not read; a link that stays inside the folder works as a file.
TEST_F(OstrelExport, LinksLeadNothingOutOfTheFolder) {
  const std::filesystem::path outside = root_.root() / "outside";
  std::filesystem::create_directories(outside);
  velmora::test::WriteFile(outside / "secret.txt", "secret text");
  velmora::test::WriteFile(outside / "target.txt", "target bytes");
  velmora::test::WriteFile(outside / "Solution.java",
                           "public class Hello { public static void main(String[] a) { System.out.println(\"Hi\"); } }\n");
  const std::string probe =
      "import java.nio.file.*;\npublic class Probe { public static void main(String[] a) throws Exception {\n"
      "  if (a[0].equals(\"read\")) System.out.println(Files.readString(Path.of(a[1])));\n"
      "  else { Files.writeString(Path.of(a[1]), \"changed\"); System.out.println(\"written\"); } } }\n";
  enum Make { kLink, kHardLink };
  const struct {
    const char* name;     // in the answer folder
    Make make;
    std::filesystem::path to;
    std::string rule;     // after the probe is compiled and the link made
    double score;
  } cases[] = {
      {"secret.txt", kLink, outside / "secret.txt", "runjavap(cmdLine=\"Probe read secret.txt\", content=secret)", 0.0},
      {"out.txt", kLink, outside / "target.txt", "runjavap(cmdLine=\"Probe write out.txt\", content=written)", 0.0},
      {"up", kLink, outside, "runjavap(cmdLine=\"Probe write up/target.txt\", content=written)", 0.0},
      {"up", kLink, outside, "runjavap(cmdLine=\"Probe read up/secret.txt\", content=secret)", 0.0},
      {"new.txt", kLink, outside / "new.txt", "runjavap(cmdLine=\"Probe write new.txt\", content=written)", 0.0},
      {"hard.txt", kHardLink, outside / "target.txt", "runjavap(cmdLine=\"Probe write hard.txt\", content=written)", 0.0},
      {"run.txt", kLink, outside / "target.txt", "runjavap(cmdLine=\"Probe read Probe.java\", content=import)", 0.0},
      {"compiler.txt", kLink, outside / "target.txt", "compilerjavap(cmdLine=Probe.java, filename=Probe.class)", 0.0},
      {"compilerout.txt", kLink, outside / "target.txt", "compilerjavap(cmdLine=Probe.java, filename=Probe.class)",
       0.0},
      {"Hello.java", kLink, outside / "Solution.java", "compilerjavap(cmdLine=Hello.java, filename=Hello.class)", 0.0},
      // Inside the folder: as the file itself.
      {"alias.java", kLink, "Probe.java", "runjavap(cmdLine=\"Probe read alias.java\", content=import)", 1.0},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string folder = "D:\\KS\\0001\\LINK" + std::to_string(++n) + "\\";
    const std::filesystem::path native = *platform::fs::ToNative(folder);
    std::filesystem::create_directories(native);
    velmora::test::WriteFile(native / "Probe.java", probe);
    ASSERT_DOUBLE_EQ(ScoreIn(folder, "&10 compilerjavap(cmdLine=Probe.java, filename=Probe.class)\r\n"), 1.0);
    std::filesystem::remove(native / c.name);  // the compiler's own output files are there
    if (c.make == kLink) std::filesystem::create_symlink(c.to, native / c.name);
    else std::filesystem::create_hard_link(c.to, native / c.name);
    EXPECT_DOUBLE_EQ(ScoreIn(folder, "&10 " + c.rule + "\r\n"), c.score) << c.name << ": " << c.rule;
    EXPECT_EQ(velmora::test::ReadFile(outside / "target.txt"), "target bytes") << c.name << ": " << c.rule;
    EXPECT_FALSE(std::filesystem::exists(outside / "new.txt")) << c.name << ": " << c.rule;
  }
  // The same through the command-line export, in the current folder.
  auto run = library_.Function<char* (*)(const char*)>("runjava");
  ASSERT_NE(run, nullptr);
  const struct {
    const char* folder;
    const char* command;
  } commands[] = {{"D:\\KS\\0001\\LINK1", "java Probe read secret.txt"},
                  {"D:\\KS\\0001\\LINK2", "java Probe write out.txt"},
                  {"D:\\KS\\0001\\LINK3", "java Probe write up/target.txt"},
                  {"D:\\KS\\0001\\LINK4", "java Probe read up/secret.txt"},
                  {"D:\\KS\\0001\\LINK5", "java Probe write new.txt"}};
  for (const auto& c : commands) {
    ASSERT_TRUE(platform::fs::SetCurrentDirectory(c.folder));
    char* output = run(c.command);
    ASSERT_NE(output, nullptr);
    const std::string text = output;
    std::free(output);
    EXPECT_EQ(text.find("secret text"), std::string::npos) << c.command;
    EXPECT_EQ(text.find("written"), std::string::npos) << c.command;
    EXPECT_EQ(velmora::test::ReadFile(outside / "target.txt"), "target bytes") << c.command;
    EXPECT_FALSE(std::filesystem::exists(outside / "new.txt")) << c.command;
  }
}

// A program may write many files, each within the bound of one file, and
// take the rights off the folder they are in (the policy lets it change the
// rights of what it made): what it adds to the folder in all is bounded all
// the same, whether it keeps the files open or closes them, not a byte past
// the bound however busy the machine, it is stopped there and scores
// nothing, and the folder can be read through afterwards; also where the
// system forbids user namespaces (its writes pass a gate then).
TEST_F(OstrelExport, AProgramFillingItsFolderIsStopped) {
  RunSeconds(120);
  Source("Fill.java",
         "import java.io.*;\npublic class Fill { public static void main(String[] a) throws Exception {\n"
         "  File hidden = new File(\"hidden\");\n"
         "  hidden.mkdir();\n"
         "  FileOutputStream[] files = new FileOutputStream[60];\n"
         "  for (int i = 0; i < 60; ++i) files[i] = new FileOutputStream(new File(hidden, \"f\" + i + \".bin\"));\n"
         "  if (hidden.setReadable(false) && hidden.setExecutable(false)) System.out.println(\"hidden\");\n"
         "  Thread[] writers = new Thread[8];\n"
         "  for (int t = 0; t < 8; ++t) {\n"
         "    final int first = t;\n"
         "    writers[t] = new Thread(() -> {\n"
         "      byte[] block = new byte[1 << 20];\n"
         "      try {\n"
         "        for (int i = first; i < 60; i += 8) {\n"
         "          for (int m = 0; m < 16; ++m) files[i].write(block);\n"
         "          if (i % 2 == 0) files[i].close();\n"
         "        }\n"
         "      } catch (IOException e) { System.out.println(e); }\n"
         "    });\n"
         "    writers[t].start();\n"
         "  }\n"
         "  for (Thread w : writers) w.join();\n"
         "  System.out.println(\"filled\"); } }\n");
  ASSERT_DOUBLE_EQ(Score("&10 compilerjavap(cmdLine=Fill.java, filename=Fill.class)\r\n"), 1.0);
  const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
  // Over the layer, and where the system forbids user namespaces (no layer:
  // its writes pass the gate).
  for (const bool layer : {true, false}) {
    std::error_code error;
    std::filesystem::remove_all(folder / "hidden", error);
    // 0: stopped, scoring nothing, and every entry readable afterwards.
    const int ran = AsOrdinaryUser(
        [&] {
          if (!layer && !velmora::test::RefuseUserNamespaces()) return 4;
          if (Score("&10 runjavap(cmdLine=Fill, content=filled)\r\n") != 0.0) return 1;
          std::error_code error;
          for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
               it.increment(error)) {
            if (it->is_directory() || it->is_symlink()) continue;
            std::ifstream file(it->path(), std::ios::binary);
            file.get();
            if (!file.is_open() || file.bad()) return 2;
          }
          return error ? 3 : 0;
        },
        velmora::test::kEventWaitMs + 120000);
    const char* const path = layer ? "over the layer" : "at the gate";
    EXPECT_EQ(ran, 0) << path << ": 1: scored, 2: a file unreadable, 3: a folder unreadable";
    // Its writes past the bound failed; it may have printed so before it was
    // stopped.
    const std::string printed = velmora::test::ReadFile(folder / "run.txt");
    EXPECT_TRUE(printed.starts_with("hidden\n")) << path << ": the rights were taken: " << printed;
    uint64_t written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "hidden")) {
      EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::owner_all,
                entry.is_directory() ? std::filesystem::perms::owner_all
                                     : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      if (entry.is_regular_file()) written += entry.file_size();
    }
    std::cout << path << ": the folder grew by " << written / 1024 << " KiB of " << kFolderGrowth / 1024 << "\n";
    EXPECT_LE(written, kFolderGrowth) << path << ", of 960 MiB";
    EXPECT_GT(written, 0u) << path;
    EXPECT_EQ(ProcessesWith("Fill"), 0) << path;
  }
}

// A file may have a length and no data (a hole): a merged file keeps its
// holes, and every file is charged its length against the bound, so that a
// program of many such files grows the folder by no more than the bound,
// in length and on disk, and is stopped, scoring nothing.
TEST_F(OstrelExport, AFileWithALengthButNoDataCountsItsLength) {
  RunSeconds(60);
  for (const char* count : {"1", "100"}) {
    Compiled(std::string("Sparse") + count,
             std::string("import java.io.*;\npublic class Sparse") + count +
                 " { public static void main(String[] a) throws Exception {\n"
                 "  for (int i = 0; i < " + count + "; ++i)\n"
                 "    try (RandomAccessFile f = new RandomAccessFile(\"s\" + i + \".bin\", \"rw\")) {\n"
                 "      f.setLength((16 << 20) - 1); f.seek(8 << 20); f.write(7); }\n"
                 "  System.out.println(\"made\"); } }\n");
  }
  const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
  const auto run = [&](const char* line, double want) {
    return AsOrdinaryUser([&] { return Score(line) == want ? 0 : 1; }, velmora::test::kEventWaitMs + 60000);
  };
  EXPECT_EQ(run("&10 runjavap(cmdLine=Sparse1, content=made)\r\n", 1.0), 0);
  struct stat one;
  ASSERT_EQ(lstat((folder / "s0.bin").c_str(), &one), 0);
  EXPECT_EQ(one.st_size, (16 << 20) - 1);
  EXPECT_LE(one.st_blocks * 512, 1 << 20) << "the holes were written out";
  std::ifstream file(folder / "s0.bin", std::ios::binary);
  file.seekg(8 << 20);
  EXPECT_EQ(file.get(), 7);

  const Usage before = FolderUsage();
  EXPECT_EQ(run("&10 runjavap(cmdLine=Sparse100, content=made)\r\n", 0.0), 0);
  const Usage after = FolderUsage();
  std::cout << "[ figures  ] 100 files of 16 MiB - 1 with no data: the folder grew by " << (after.disk - before.disk)
            << " bytes on disk, " << (after.length - before.length) << " bytes in length\n";
  EXPECT_LE(after.disk - before.disk, kFolderGrowth);
  EXPECT_LE(after.length - before.length, kFolderGrowth);
  EXPECT_EQ(ProcessesWith("Sparse100"), 0);
}

// Where the system forbids user namespaces a program's writes pass a gate:
// a program that writes more than the bound over the same bytes, a byte at
// a time and in large blocks, adds little and scores; one that gives files
// a length and no data, makes more entries than the bound holds, writes a
// byte after a seek to the end of many files, or writes at an offset to
// files opened for appending, is stopped and scores nothing; the folder
// grows by no more than the bound either way. The time the first took at
// the gate and over a layer is printed.
TEST_F(OstrelExport, WithoutALayerWhatAProgramAddsIsChargedAtTheGate) {
  RunSeconds(60);
  Compiled("Rewrite",
           "import java.io.*;\npublic class Rewrite { public static void main(String[] a) throws Exception {\n"
           "  byte[] block = new byte[8 << 20];\n"
           "  try (RandomAccessFile f = new RandomAccessFile(\"same.bin\", \"rw\")) {\n"
           "    for (int i = 0; i < 24; ++i) { f.seek(0); f.write(block); }\n"
           "    f.seek(0); for (int i = 0; i < 20000; ++i) f.write(i); }\n"
           "  System.out.println(\"done\"); } }\n");
  Compiled("Sparse",
           "import java.io.*;\npublic class Sparse { public static void main(String[] a) throws Exception {\n"
           "  for (int i = 0; i < 100; ++i)\n"
           "    try (RandomAccessFile f = new RandomAccessFile(\"s\" + i + \".bin\", \"rw\")) {\n"
           "      f.setLength((16 << 20) - 1); }\n"
           "  System.out.println(\"done\"); } }\n");
  Compiled("Entries",
           "import java.io.*;\npublic class Entries { public static void main(String[] a) throws Exception {\n"
           "  File many = new File(\"many\");\n"
           "  many.mkdir();\n"
           "  for (int i = 0; i < 20000; ++i) new File(many, \"e\" + i).createNewFile();\n"
           "  System.out.println(\"done\"); } }\n");
  // A byte at the end of each of 100 files of 16 MiB, and positioned writes
  // of a million bytes to 6 files opened for appending (each lands at the
  // end).
  Compiled("SeekWrite",
           "import java.io.*;\npublic class SeekWrite { public static void main(String[] a) throws Exception {\n"
           "  for (int i = 0; i < 100; ++i)\n"
           "    try (RandomAccessFile f = new RandomAccessFile(\"w\" + i + \".bin\", \"rw\")) {\n"
           "      f.seek((16 << 20) - 1); f.write(1); }\n"
           "  System.out.println(\"done\"); } }\n");
  Compiled("Append",
           "import java.nio.*;\nimport java.nio.channels.*;\nimport java.nio.file.*;\n"
           "public class Append { public static void main(String[] a) throws Exception {\n"
           "  for (int i = 0; i < 6; ++i)\n"
           "    try (FileChannel c = FileChannel.open(Path.of(\"p\" + i + \".bin\"), StandardOpenOption.CREATE,\n"
           "                                          StandardOpenOption.WRITE, StandardOpenOption.APPEND)) {\n"
           "      for (int m = 0; m < 16; ++m) c.write(ByteBuffer.allocate(1000000), 0); }\n"
           "  System.out.println(\"done\"); } }\n");
  const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
  const struct {
    const char* program;
    double score;
  } rows[] = {{"Rewrite", 1.0}, {"Sparse", 0.0}, {"Entries", 0.0}, {"SeekWrite", 0.0}, {"Append", 0.0}};
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  for (const auto& row : rows) {
    const std::string line = std::string("&10 runjavap(cmdLine=") + row.program + ", content=done)\r\n";
    const Usage before = FolderUsage();
    const auto started = std::chrono::steady_clock::now();
    const int ran = AsOrdinaryUser(
        [&] {
          if (!velmora::test::RefuseUserNamespaces()) return 2;
          return Score(line) == row.score ? 0 : 1;
        },
        velmora::test::kEventWaitMs + 60000);
    const auto took = std::chrono::steady_clock::now() - started;
    const Usage after = FolderUsage();
    EXPECT_EQ(ran, 0) << row.program << ": 1: scored otherwise, 2: no filter";
    std::cout << "[ figures  ] " << row.program << " at the gate: " << ms(took) << " ms, the folder grew by "
              << (after.length - before.length) << " bytes in length, " << (after.disk - before.disk)
              << " on disk\n";
    EXPECT_LE(after.length, before.length + kFolderGrowth) << row.program;
    EXPECT_LE(after.disk, before.disk + kFolderGrowth) << row.program;
    EXPECT_EQ(ProcessesWith(row.program), 0) << row.program;
    if (row.score == 0.0) continue;
    EXPECT_EQ(std::filesystem::file_size(folder / "same.bin"), 8u << 20);
    const auto layeredStarted = std::chrono::steady_clock::now();
    EXPECT_EQ(AsOrdinaryUser([&] { return Score(line) == row.score ? 0 : 1; }, velmora::test::kEventWaitMs + 60000), 0);
    std::cout << "[ figures  ] 192 MiB in 8 MiB blocks and 20,000 single bytes over one file: at the gate "
              << ms(took) << " ms, over a layer " << ms(std::chrono::steady_clock::now() - layeredStarted) << " ms\n";
  }
}

// Honest programs that print many lines, or write as many small pieces to
// a file (a writeInt is four writes of a byte), score at the gate within
// the run's time limit as the product sets it, as over a layer. The times
// are printed.
TEST_F(OstrelExport, ManySmallWritesScoreWithinTheLimitAtTheGate) {
  Compiled("Lines",
           "public class Lines { public static void main(String[] a) {\n"
           "  for (int i = 0; i < 1000000; ++i) System.out.println(i);\n"
           "  System.out.println(\"done\"); } }\n");
  Compiled("Ints",
           "import java.io.*;\npublic class Ints { public static void main(String[] a) throws Exception {\n"
           "  try (RandomAccessFile f = new RandomAccessFile(\"ints.bin\", \"rw\")) {\n"
           "    for (int i = 0; i < 250000; ++i) f.writeInt(i); }\n"
           "  System.out.println(\"done\"); } }\n");
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  for (const char* program : {"Lines", "Ints"}) {
    const std::string line = std::string("&10 runjavap(cmdLine=") + program + ", content=done)\r\n";
    std::chrono::steady_clock::duration took[2];
    int ran[2];
    for (const bool gate : {true, false}) {
      const auto started = std::chrono::steady_clock::now();
      ran[gate] = AsOrdinaryUser(
          [&] {
            if (gate && !velmora::test::RefuseUserNamespaces()) return 2;
            return Score(line) == 1.0 ? 0 : 1;
          },
          velmora::test::kEventWaitMs + 60000);
      took[gate] = std::chrono::steady_clock::now() - started;
    }
    std::cout << "[ figures  ] " << program << ": at the gate " << ms(took[1]) << " ms"
              << (ran[1] == 0 ? "" : " (not scored)") << ", over a layer " << ms(took[0])
              << " ms (the JVM's start included)\n";
    EXPECT_EQ(ran[0], 0) << program << " over a layer: 1: not scored";
    EXPECT_EQ(ran[1], 0) << program << " at the gate: 1: not scored, 2: no filter";
  }
}

// A program that makes 16,000 empty files: what it made is put into the
// folder, and the run with the merge ends within the run's time limit and
// the time a tree may take to end, as an ordinary user. The time it took
// and plain java making them beside it are printed.
TEST_F(OstrelExport, ManyEntriesAreMergedWithinTheLimit) {
  RunSeconds(20);
  Compiled("Many",
           "import java.io.*;\npublic class Many { public static void main(String[] a) throws Exception {\n"
           "  File many = new File(a.length > 0 ? a[0] : \".\", \"many\");\n"
           "  many.mkdir();\n"
           "  for (int i = 0; i < 16000; ++i) new File(many, \"e\" + i).createNewFile();\n"
           "  System.out.println(\"made\"); } }\n");
  const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
  const auto started = std::chrono::steady_clock::now();
  const int ran = AsOrdinaryUser([&] { return Score("&10 runjavap(cmdLine=Many, content=made)\r\n") == 1.0 ? 0 : 1; },
                                 velmora::test::kEventWaitMs + 600000);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ran, 0) << "not scored";
  EXPECT_LT(took, std::chrono::seconds(20) + std::chrono::milliseconds(kTreeEndMs));
  size_t made = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder / "many")) ++made;
  EXPECT_EQ(made, 16000u);

  const std::filesystem::path plain = root_.root() / "plain";
  std::filesystem::create_directories(plain);
  const auto plainStarted = std::chrono::steady_clock::now();
  EXPECT_EQ(velmora::test::Run({"java", "-cp", folder.string(), "Many", plain.string()}), 0);
  const auto plainTook = std::chrono::steady_clock::now() - plainStarted;
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::cout << "[ figures  ] 16,000 empty files: graded run and merge " << ms(took) << " ms, plain java " << ms(plainTook)
            << " ms\n";
}

// The output file is made in the folder beside what the program writes:
// both together grow the folder by no more than the bound, in length and on
// disk, for a program that prints all a file may hold and then writes files
// until it can no more.
TEST_F(OstrelExport, OutputFilesCountInTheBound) {
  RunSeconds(60);
  Compiled("Loud",
           "import java.io.*;\npublic class Loud { public static void main(String[] a) throws Exception {\n"
           "  byte[] line = new byte[1 << 20];\n"
           "  java.util.Arrays.fill(line, (byte) 'x');\n"
           "  for (int i = 0; i < 16; ++i) System.out.write(line);\n"
           "  System.out.flush();\n"
           "  for (int i = 0; i < 100; ++i) try (FileOutputStream f = new FileOutputStream(\"f\" + i + \".bin\")) {\n"
           "    for (int m = 0; m < 8; ++m) f.write(line);\n"
           "  } catch (IOException e) { break; }\n"
           "} }\n");
  const Usage before = FolderUsage();
  EXPECT_EQ(AsOrdinaryUser([&] { return Score("&10 runjavap(cmdLine=Loud, content=x)\r\n") >= 0.0 ? 0 : 1; },
                           velmora::test::kEventWaitMs + 60000),
            0);
  const Usage after = FolderUsage();
  EXPECT_GE(std::filesystem::file_size(*platform::fs::ToNative(std::string(kFolder) + "run.txt")), 1u << 20);
  EXPECT_LE(after.disk - before.disk, kFolderGrowth);
  EXPECT_LE(after.length - before.length, kFolderGrowth);
  EXPECT_EQ(ProcessesWith("Loud"), 0);
}

// Names up to the longest a folder entry takes are put into the folder
// like any other: the program that wrote them and printed its answer
// scores.
TEST_F(OstrelExport, TheLongestNamesAreKept) {
  Compiled("LongNames",
           "import java.nio.file.*;\npublic class LongNames { public static void main(String[] a) throws Exception {\n"
           "  for (int n : new int[] {245, 250, 255}) Files.writeString(Path.of(\"n\".repeat(n - 4) + \".txt\"), \"kept\");\n"
           "  System.out.println(\"written\"); } }\n");
  EXPECT_EQ(AsOrdinaryUser([&] { return Score("&10 runjavap(cmdLine=LongNames, content=written)\r\n") == 1.0 ? 0 : 1; },
                           velmora::test::kEventWaitMs + 20000),
            0);
  const std::filesystem::path folder = *platform::fs::ToNative(kFolder);
  for (size_t n : {245u, 250u, 255u})
    EXPECT_EQ(velmora::test::ReadFile(folder / (std::string(n - 4, 'n') + ".txt")), "kept") << n;
}

TEST_F(OstrelExport, FileContent) {
  Source("A.java", "class A {\n  /* start */\n  int total = a + b;\n  /* stop */\n  String s = \"done\";\n}\n");
  EXPECT_DOUBLE_EQ(Score("&10 checkfilecontent(filename=A.java, content=int total=a+b)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("&10 checkfilecontent(filename=A.java, content=INT  TOTAL)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("&10 checkfilecontent(filename=A.java, begin=start, end=stop, content=done)\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(
      Score("&10 checkfilecontent(filename=A.java, begin=start, end=stop, content=done, content=a+b)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("&10 checkfilecontent(filename=A.java, begin=nowhere, content=done)\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(Score("&10 checkfilecontent(filename=None.java, content=done)\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(Score("&10 checkfilecontent(content=done, filename=A.java)\r\n"), 0.0);  // file named after
  EXPECT_DOUBLE_EQ(Score("&10 checkExpression(filename=A.java, content=a+b)\r\n"), 0.0);
}

// Expected scores worked out by hand: the file's text loses its blanks and
// is upper-cased, then is cut after "beginsub", before "endsub", after
// "begin" and before "end"; what is left must be exactly an expression
// equivalent to "content" over the "ExParameter" variables.
TEST_F(OstrelExport, ExpressionInTheSource) {
  Source("Area.java",
         "class Area {\n"
         "  int f(int a, int b, int c) {\n    return a * (b + c);\n  }\n"
         "  int g(int a, int b) {\n    return -a + b;\n  }\n"
         "  int h(int x) {\n    return x * 2\n      ;\n  }\n"
         "}\n");
  const std::string f = "filename=Area.java, beginsub=\"int f\", endsub=}, begin=return, end=\";\"";
  const std::string g = "filename=Area.java, beginsub=\"int g\", endsub=}, begin=return, end=\";\"";
  const std::string h = "filename=Area.java, beginsub=\"int h\", endsub=}, begin=return, end=\";\"";
  const struct {
    std::string line;
    double score;
  } cases[] = {
      // "A*(B+C)" against A*B+A*C: equal at every sample.
      {"&10 checkExpression(" + f + ", content=a*b+a*c, ExParameter=\"a, b, c\")", 1.0},
      {"&10 checkExpression(" + f + ", content=\"a*(c+b)\", ExParameter=\"a,b,c\")", 1.0},
      {"&10 checkExpression(" + f + ", content=b+c, ExParameter=\"a,b,c\")", 0.0},
      // C is not in the list: neither side parses.
      {"&10 checkExpression(" + f + ", content=a*b+a*c, ExParameter=\"a,b\")", 0.0},
      // "-A+B" is -(A+B), not B-A.
      {"&10 checkExpression(" + g + ", content=b-a, ExParameter=\"a,b\")", 0.0},
      {"&10 checkExpression(" + g + ", content=\"-(b+a)\", ExParameter=\"a,b\")", 1.0},
      // "X*2" followed by a line break: the cut text does not parse.
      {"&10 checkExpression(" + h + ", content=2*x, ExParameter=x)", 0.0},
      {"&10 checkExpression(filename=Area.java, beginsub=\"int h\", endsub=}, begin=return, end=\"*2\", "
       "content=x+0, ExParameter=x)",
       1.0},
      // Markers and files that are not there, and no expected expression.
      {"&10 checkExpression(filename=Area.java, beginsub=\"int k\", endsub=}, begin=return, end=\";\", "
       "content=a+b, ExParameter=\"a,b\")",
       0.0},
      {"&10 checkExpression(filename=None.java, content=a+b, ExParameter=\"a,b\")", 0.0},
      {"&10 checkExpression(" + f + ", ExParameter=\"a,b,c\")", 0.0},
      // Chinese names, arguments in any order, weights summed.
      {"&4 CHECKEXPRESSION(参数=\"a,b,c\", 包含内容=c*a+b*a, 文件名称=Area.java, 范围开始=\"int f\", 范围结束=}, "
       "开始=return, 结束=\";\")\r\n&6 checkExpression(" + g + ", content=a-b, ExParameter=\"a,b\")",
       0.4},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Score(c.line + "\r\n"), c.score) << c.line;
}

// The command-line exports: no shell, drive paths mapped, the compile and
// run limits, a stale file deleted first.
class OstrelCommands : public OstrelExport {
 protected:
  void SetUp() override {
    OstrelExport::SetUp();
    ASSERT_TRUE(platform::fs::SetCurrentDirectory(kFolder));
    Source("Hello.java",
           "public class Hello { public static void main(String[] a) {"
           " System.out.println(\"Hello\"); System.out.println(\"World\"); } }\n");
    Source("Bad.java", "public class Bad { void f() { int x = ; } }\n");
  }
  template <typename F, typename... A>
  F* Export(const char* name) {
    F* f = library_.Function<F*>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  std::string Output(const char* exportName, const char* commandLine, const char* fileName = nullptr) {
    char* text = nullptr;
    if (std::strcmp(exportName, "runjava") == 0) text = Export<char*(const char*)>("runjava")(commandLine);
    else text = Export<char*(const char*, const char*)>("Compilerjava")(commandLine, fileName);
    EXPECT_NE(text, nullptr);
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
  }
  bool Compiles(const char* commandLine, const char* fileName) {
    return Export<bool(const char*, const char*)>("Compilerjavap")(commandLine, fileName);
  }
  bool Prints(const char* commandLine, const char* expected) {
    return Export<bool(const char*, const char*)>("runjavap")(commandLine, expected);
  }
};

TEST_F(OstrelCommands, CompileAndRun) {
  const std::string stale = std::string(kFolder) + "Bad.class";
  Source("Bad.class", "stale");
  const std::string errors = Output("Compilerjava", "cmd /K  javac D:\\KS\\0001\\JAVA1\\Bad.java", stale.c_str());
  EXPECT_NE(errors.find("error"), std::string::npos) << errors;
  EXPECT_NE(errors.find("\r\n"), std::string::npos);
  EXPECT_FALSE(platform::fs::Exists(stale));
  EXPECT_FALSE(Compiles("javac Bad.java", "Bad.class"));

  const std::string built = std::string(kFolder) + "Hello.class";
  EXPECT_TRUE(Compiles("cmd /C javac \"D:\\KS\\0001\\JAVA1\\Hello.java\"", built.c_str()));
  EXPECT_TRUE(platform::fs::Exists(built));
  EXPECT_EQ(Output("runjava", "java -cp D:\\KS\\0001\\JAVA1 Hello"), "Hello\r\nWorld\r\n");
  EXPECT_EQ(Output("runjava", "cmd /K java Hello"), "Hello\r\nWorld\r\n");
  EXPECT_TRUE(Prints("java Hello", "Hello\r\nWorld"));
  EXPECT_FALSE(Prints("java Hello", "hello"));
  // The command that deleted the class file first.
  EXPECT_EQ(Output("Compilerjava", "javac Hello.java", "Hello.class"), "");
  EXPECT_TRUE(platform::fs::Exists(built));
}

TEST_F(OstrelCommands, NoShellAndNothingToRun) {
  // Shell words reach echo as plain arguments; nothing else runs.
  EXPECT_EQ(Output("runjava", "cmd /C echo $(id) & touch D:\\KS\\made; touch D:\\KS\\made2"),
            "$(id) & touch " + platform::fs::ToNative("D:\\KS\\made")->string() + "; touch " +
                platform::fs::ToNative("D:\\KS\\made2")->string() + "\r\n");
  EXPECT_FALSE(platform::fs::Exists("D:\\KS\\made"));
  EXPECT_FALSE(platform::fs::Exists("D:\\KS\\made2"));
  // A program that is not there: empty output, and no success.
  EXPECT_EQ(Output("runjava", "no-such-program-here x"), "");
  EXPECT_EQ(Output("Compilerjava", "", nullptr), "");
  EXPECT_EQ(Output("runjava", nullptr), "");
  EXPECT_FALSE(Compiles("no-such-program-here Hello.java", nullptr));
  EXPECT_FALSE(Prints("no-such-program-here", ""));
}

TEST_F(OstrelCommands, LimitsHold) {
  RunSeconds(3);
  Source("Loop.java",
         "public class Loop { public static void main(String[] a) { System.out.println(\"started\");"
         " while (true) { } } }\n");
  Source("Escape.java",
         "import java.io.*;\npublic class Escape { public static void main(String[] a) throws Exception {\n"
         "  try (FileWriter w = new FileWriter(\"../../outside.txt\")) { w.write(\"x\"); System.out.println(\"escaped\"); }\n"
         "  catch (SecurityException e) { System.out.println(\"refused\"); } } }\n");
  ASSERT_TRUE(Compiles("javac Loop.java Escape.java", nullptr));
  // Ended at the limit with nothing left; what it printed before counts.
  // The limit leaves the JVM time to start even on a loaded machine.
  RunSeconds(8);
  const std::string looped = Output("runjava", "java Loop");
  EXPECT_EQ(looped, "started\r\n");
  EXPECT_EQ(ProcessesWith("Loop"), 0);
  RunSeconds(0);  // the default limit again
  EXPECT_EQ(Output("runjava", "java Escape"), "refused\r\n");
  EXPECT_FALSE(platform::fs::Exists("D:\\KS\\outside.txt"));
  // A compiler that does not end in time did not compile.
  CompileSeconds(3);
  EXPECT_FALSE(Compiles("sleep 9877", nullptr));
  EXPECT_EQ(ProcessesWith("9877"), 0);
}

// A command that kills or stops the process holding what it starts, or
// everything it may, and leaves a process of its own behind: nothing of it
// outlives the call, which returns within its limit, also as an ordinary
// user, and also where the system forbids user namespaces (then the command
// is no PID namespace's first process and sees what holds it, and the
// grader, as processes of its own user).
TEST_F(OstrelCommands, NothingOutlivesOrHoldsTheCall) {
  CompileSeconds(3);
  const char* const commands[] = {"sh -c \"kill -9 $PPID; setsid sleep 4996.3127 &\"",
                                  "sh -c \"kill -STOP $PPID; setsid sleep 4996.3127 &\"", "sh -c \"kill -STOP $PPID\"",
                                  "sh -c \"kill -9 -1; setsid sleep 4996.3127 &\""};
  const auto endsInTime = [&](const char* command) {
    const auto started = std::chrono::steady_clock::now();
    Compiles(command, nullptr);
    return std::chrono::steady_clock::now() - started < std::chrono::milliseconds(3000 + kTreeEndMs);
  };
  for (const char* command : commands) {
    EXPECT_TRUE(endsInTime(command)) << command;
    EXPECT_EQ(ProcessesWith("4996.3127"), 0) << command;
    for (pid_t pid : PidsWith("4996.3127")) kill(pid, SIGKILL);
    const int asUser = AsOrdinaryUser([&] { return endsInTime(command) ? 0 : 1; }, 3000 + 2 * kTreeEndMs);
    EXPECT_EQ(asUser, 0) << command;
    EXPECT_EQ(ProcessesWith("4996.3127"), 0) << command << " as an ordinary user";
    for (pid_t pid : PidsWith("4996.3127")) kill(pid, SIGKILL);
    const int withoutNamespaces = AsOrdinaryUser(
        [&] { return !velmora::test::RefuseUserNamespaces() ? 2 : endsInTime(command) ? 0 : 1; },
        3000 + 2 * kTreeEndMs);
    EXPECT_EQ(withoutNamespaces, 0) << command << " without namespaces (-1: the grader was ended)";
    EXPECT_EQ(ProcessesWith("4996.3127"), 0) << command << " without namespaces";
    for (pid_t pid : PidsWith("4996.3127")) kill(pid, SIGKILL);
  }
}

TEST_F(OstrelCommands, FileChecks) {
  Source("A.java", "class A {\n  /* start */\n  int total = a * (b + c);\n  /* stop */\n}\n");
  const std::string file = std::string(kFolder) + "A.java";
  auto content = Export<bool(const char*, const char*, const char*, const char*)>("checkfilecontent");
  auto expression =
      Export<bool(const char*, const char*, const char*, const char*, const char*, const char*, const char*)>(
          "checkExpression");
  EXPECT_TRUE(content(file.c_str(), "INT TOTAL", "start", "stop"));
  EXPECT_FALSE(content(file.c_str(), "class", "start", "stop"));
  EXPECT_FALSE(content(nullptr, "class", nullptr, nullptr));
  EXPECT_TRUE(expression(file.c_str(), "a*b+c*a", "a,b,c", "start", "stop", "=", ";"));
  EXPECT_FALSE(expression(file.c_str(), "a*b+c", "a,b,c", "start", "stop", "=", ";"));
  EXPECT_FALSE(expression(file.c_str(), "a*b+c*a", "a,b,c", "start", "stop", "=", ""));  // ";" and line break
  EXPECT_FALSE(expression(file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(OstrelExport, WithoutAJdk) {
  Source("Hello.java", "public class Hello { public static void main(String[] a) { System.out.println(\"Hi\"); } }\n");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  const double compiled = Score("&10 compilerjavap(cmdLine=Hello.java, filename=Hello.java)\r\n");
  const double ran = Score("&10 runjavap(cmdLine=Hello, content=Hi)\r\n");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(compiled, 0.0);
  EXPECT_EQ(ran, 0.0);
}

}  // namespace
}  // namespace ostrel
