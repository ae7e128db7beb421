// Practical-question grader calls: every plug-in row by its library and
// export name, the version gates, kinds 64 and 141, and libraries that are
// missing, broken or planted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grading/dispatcher/dispatcher_testutil.h"
#include "grading/support/caller_key.h"
#include "platform/registry/registry.h"

namespace quillon {
namespace {

using namespace quillon::test;
namespace fsys = std::filesystem;
namespace reg = platform::registry;

// True while a library of that file name is mapped into this process.
bool IsMapped(const std::string& fileName) {
  // The kernel puts the mapped file's path at the end of a line in this table, so the name is
  // compared with the line's tail. Lines shorter than the name are skipped first, because the
  // unsigned subtraction would otherwise wrap around.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= fileName.size() && line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0)
      return true;
  return false;
}

// Gives a test its own environment and a dispatcher already set to an exam folder. The answer
// folder exists twice over: as a host directory under env_.exam(), where tests put files, and as
// the D: path the dispatcher is given.
class GraderCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fsys::create_directories(env_.exam() / "answer");
    d_.m_ExamFolder = kExamFolder;
    d_.m_AnswerFolder = "D:\\KS\\0001\\answer";
    // The trailing parentheses zero the buffer, so Log() reads as an empty string before anything
    // has been logged.
    d_.m_pLogText.reset(new char[CMarkDispatcher::kLogTextSize]());
  }
  std::string Log() const { return d_.m_pLogText.get(); }
  void ClearLog() {
    // Text and length describe the same buffer and are reset together; clearing one alone would
    // leave them disagreeing about where the log ends.
    d_.m_pLogText[0] = 0;
    d_.m_LogTextLength = 0;
  }
  void SetClassesRoot(const std::string& key, const std::string& value) {
    reg::HKEY handle = 0;
    // A failed ASSERT in a helper returns from the helper only, so the calling test would go on
    // without the registry value.
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, key, 0, reg::KEY_WRITE, &handle), 0);
    // An empty value name addresses the key's default value, the one ReadClassesRootDefault reads.
    reg::SetString(handle, "", value);
    reg::CloseKey(handle);
  }

  // Declared before d_, so the environment is built first and destroyed last, and outlives the
  // dispatcher that works inside it.
  DispatcherEnv env_;
  CMarkDispatcher d_;
};

// Runs a row twice: first with its library absent, expecting 0 and the row's own message, then
// with a recording peer installed under that library name, checking result, arguments, log and
// unloading.
TEST_F(GraderCallsTest, PlugInRows) {
  using Routine = double (CMarkDispatcher::*)(const std::string&);
  struct Row {
    Routine routine;
    const char* library;
    const char* exportName;
    const char* missing;
    bool key;
    bool slash;  // the answer folder ends in "\"
  } rows[] = {
      {&CMarkDispatcher::GradeBrowser, "Brindlex", "Brindlex", "IE判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradeMail, "Posvelt", "OEScore", "OE判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradePictureDescription, "Ostrel", "checkphotodescription", "PhotoShop_JPG判分模块缺失\r\n",
       false, true},
      {&CMarkDispatcher::GradeAccess, "Dabrel", "AccessScore", "Access判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradeVisualBasic, "Calvone", "Calvone", "VB判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradeJava, "Ostrel", "checkdescription", "Java判分模块缺失\r\n", true, true},
      {&CMarkDispatcher::GradeWave, "Ambrel", "WaveScore", "CoolEdit判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradePremiere, "Vostrel", "PremScore", "Premiere判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradeFoxPro, "Fennick", "FoxproScore", "Foxpro判分模块缺失\r\n", false, false},
      {&CMarkDispatcher::GradeLogo, "Lorvane", "LogoScore", "LOGO判分模块缺失\r\n", false, false},
      {&CMarkDispatcher::GradeFtp, "Nolvex", "Nolvex", "Nolvex判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradeWebMail, "Brastel", "OEScore", "WEBEMAIL判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradeAuthorware, "Nuvrek", "AuthwareScore", "Nuvrek判分模块缺失\r\n", true, false},
      {&CMarkDispatcher::GradePhotoshop, "lumbrel", "Lumbrel", "PhotoShop_PSD判分模块缺失\r\n", true, false},
  };
  for (const Row& row : rows) {
    // Calls are looked up by export name, and OEScore belongs to both Posvelt and Brastel. Without
    // this wipe the Brastel row would find two calls instead of one. Removing a file that does not
    // exist yet is no error.
    fsys::remove_all(env_.peer() / "calls.txt");
    ClearLog();
    // Missing: the message and 0.
    EXPECT_EQ((d_.*row.routine)("&1 X"), 0.0) << row.library;
    EXPECT_EQ(Log(), row.missing) << row.library;

    // The peer takes the row's library name and returns the prepared 0.625, a value exactly
    // representable in binary, so plain equality is enough.
    env_.InstallPeer(row.library);
    env_.SetResults(row.exportName, "0.625\n");
    ClearLog();
    EXPECT_EQ((d_.*row.routine)("&1 X"), 0.625) << row.library;
    auto calls = env_.Calls(row.exportName);
    // Must hold before calls[0] is read. Being an ASSERT, it ends the whole test, so later rows
    // are not run after a failure here.
    ASSERT_EQ(calls.size(), 1u) << row.library;
    // The rule text does not arrive as passed in: the dispatcher puts a section D header line in
    // front, so "&1 X" becomes "&&D&&", a line break, then "&1 X".
    EXPECT_EQ(calls[0][0], "&&D&&\r\n&1 X") << row.library;
    EXPECT_EQ(calls[0][1], row.slash ? "D:\\KS\\0001\\answer\\" : "D:\\KS\\0001\\answer") << row.library;
    // Rows with a key pass it as a third argument; the others pass only rules and folder, so the
    // argument count is checked as well.
    if (row.key) {
      ASSERT_EQ(calls[0].size(), 3u) << row.library;
      EXPECT_EQ(calls[0][2], grading::CallerKey()) << row.library;
    } else {
      EXPECT_EQ(calls[0].size(), 2u) << row.library;
    }
    EXPECT_EQ(Log(), "") << row.library;
    // Loaded for the one call and freed after it.
    EXPECT_FALSE(IsMapped("lib" + std::string(row.library) + ".so")) << row.library;
    // Ostrel serves two rows. If it stayed installed after the picture row, the Java row's first
    // call would find it and the missing-library check would fail.
    env_.RemoveLibrary(row.library);
  }
}

TEST_F(GraderCallsTest, RealGraderFrameAcceptsTheCallerKey) {
  // The test grader on the real grader frame: it checks the caller key and
  // finds its rules as section D again.
  env_.CopyLibrary("TestGrader", "Nolvex");
  // The expected 0.8 is the mean weighted by the numbers after "&": (6 * 1 + 4 * 0.5) / (6 + 4) =
  // 8 / 10.
  EXPECT_DOUBLE_EQ(d_.GradeFtp("&6 SCORE 1\r\n&4 SCORE 0.5"), 0.8);
  env_.CopyLibrary("TestGrader", "lumbrel");
  // A fatal rule yields 10000 in place of a share between 0 and 1, even though the rule before it
  // scored in full.
  EXPECT_EQ(d_.GradePhotoshop("&5 SCORE 1\r\n&5 FATAL 2"), 10000.0);
}

TEST_F(GraderCallsTest, AuthorwareTellsLibraryFromExport) {
  env_.CopyLibrary("Ravelle", "Nuvrek");  // a library without AuthwareScore
  EXPECT_EQ(d_.GradeAuthorware("x"), 0.0);
  // Here the library loads but the export lookup fails, so the message names AuthScore; with the
  // library itself absent it names Nuvrek, as in PlugInRows.
  EXPECT_EQ(Log(), "AuthScore判分模块缺失\r\n");
}

TEST_F(GraderCallsTest, PhotoshopReportIsLogged) {
  env_.InstallPeer("lumbrel");
  // The report is deliberately longer than the log accepts: of 1500 characters the first 1023 are
  // kept.
  velmora::test::WriteFile(env_.peer() / "Lumbrel.report", std::string(1500, 'r'));
  // No result was prepared with SetResults, so 0.5 is what the peer returns by default.
  EXPECT_EQ(d_.GradePhotoshop("x"), 0.5);
  EXPECT_EQ(Log(), std::string(1023, 'r'));
}

TEST_F(GraderCallsTest, NotALibraryOrAPlantedOne) {
  // A file that is no shared object under the real name.
  velmora::test::WriteFile(env_.program() / "libDabrel.so", "MZ this is not a library");
  EXPECT_EQ(d_.GradeAccess("x"), 0.0);
  EXPECT_EQ(Log(), "Access判分模块缺失\r\n");
  // A library in the answer folder (the current folder while grading) is
  // never loaded.
  ClearLog();
  // Planted under both the .so and the .dll spelling, so a search of the current folder by either
  // name would find a loadable library.
  fsys::copy_file(velmora::test::BinDir() / "libDispatcherPeer.so", env_.exam() / "answer" / "libNolvex.so");
  fsys::copy_file(velmora::test::BinDir() / "libDispatcherPeer.so", env_.exam() / "answer" / "Nolvex.dll");
  // Makes the planted copies reachable through the current folder; without this step the test
  // would pass even if that folder were searched.
  platform::fs::SetCurrentDirectory(d_.m_AnswerFolder);
  EXPECT_EQ(d_.GradeFtp("x"), 0.0);
  EXPECT_EQ(Log(), "Nolvex判分模块缺失\r\n");
  // Zero alone could also come from a grader that ran, so the empty call record is what shows the
  // planted peer was not entered.
  EXPECT_TRUE(env_.Calls("Nolvex").empty());
}

TEST_F(GraderCallsTest, ResultsPassUnchanged) {
  env_.InstallPeer("Nolvex");
  // One line is used up per call, in order, so the three calls below receive nan, 10000 and -3.
  // They show that this routine neither clamps nor scales, unlike GradeCProgram.
  env_.SetResults("Nolvex", "nan\n10000\n-3\n");
  // NaN is unequal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(d_.GradeFtp("x")));
  EXPECT_EQ(d_.GradeFtp("x"), 10000.0);
  EXPECT_EQ(d_.GradeFtp("x"), -3.0);
}

// The candidate owns the answer folder: a named pipe there under an answer
// file's name is refused as a file that cannot be opened, by a grader of
// every family, and nothing waits for a writer that never comes.
TEST_F(GraderCallsTest, NamedPipesInTheAnswerFolderAreNotWaitedFor) {
  // Opening a named pipe for reading normally blocks until some process opens it for writing, and
  // no process here does.
  for (const char* name : {"answer.docx", "answer.xlsx", "fifo.txt", "index.htm", "src.wav", "out.wav"})
    ASSERT_EQ(mkfifo((env_.exam() / "answer" / name).c_str(), 0666), 0) << name;
  // Without a recognised version the Word and Excel routines would stop at the version gate and
  // return 0 before touching the pipe, which would look like a pass.
  SetClassesRoot("Word.Application\\CurVer", "Word.Application.11");
  SetClassesRoot("Excel.Application\\CurVer", "Excel.Application.11");
  // Copies in the Ambrel library itself instead of the recording peer, since the wave row needs a
  // grader that tries to open the files.
  env_.CopyLibrary("Ambrel", "Ambrel");
  struct Row {
    const char* family;
    double (CMarkDispatcher::*routine)(const std::string&);
    const char* rules;
    double result;  // the web-page grader's "exists but cannot be opened"
  } rows[] = {
      {"Word", &CMarkDispatcher::GradeWord, "&5 OPENFILE answer.docx\r\n&5 PageSetup(纸张方向=1)", 0},
      {"spreadsheet", &CMarkDispatcher::GradeExcel, "&5 OPENFILE answer.xlsx\r\n&5 Range::Sheet(Index=1)", 0},
      {"Windows", &CMarkDispatcher::GradeWindows, "&5 ExistFile(fifo.txt, CRC=0)\r\n&5 FileContent(F=fifo.txt, Text=a)",
       0},
      {"web page", &CMarkDispatcher::GradeWebPage, "打开(index.htm)\r\n&1 R::表格() 表格(行数=1)", 10000},
      {"media", &CMarkDispatcher::GradeWave, "&5 WaveSeting(SrcFile=src.wav, DescFile=out.wav, Mode=1, Channel=2)", 0},
  };
  for (const Row& row : rows) {
    // In a child with a time limit, so that a grader that waits fails the
    // test instead of hanging it.
    pid_t pid = fork();
    if (pid == 0) {
      // SIGALRM is not handled here, so its default action kills the child after 60 seconds. The
      // parent then sees a child that was signalled and did not exit.
      alarm(60);
      const double r = (d_.*row.routine)(row.rules);
      if (r != row.result) std::fprintf(stderr, "%s: %g\n%s\n", row.family, r, Log().c_str());
      // Leaves without running destructors or the rest of the test program, which belong to the
      // parent; the child's copy of env_ must not clean up what later rows still use.
      _exit(r == row.result ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << row.family << " grader still waited after 60 s";
    // WEXITSTATUS has meaning only after a normal exit, so a killed child is mapped to -1, which
    // fails this check too.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << row.family << " grader graded the pipe";
  }
}

TEST_F(GraderCallsTest, OfficeVersionGates) {
  struct Case {
    const char* key;
    const char* value;
    int version;
  } cases[] = {
      {"Word.Application\\CurVer", "Word.Application.11", 11},
      {"Word.Application\\CurVer", "Word.Application.8", 8},
      {"Excel.Application\\CurVer", "Excel.Application.9", 9},
      {"PowerPoint.Application\\CurVer", "PowerPoint.Application.12", 12},
      {"PowerPoint.Application\\CurVer", "Power", 0},
  };
  // Must come before the loop, while no CurVer key has been written: an absent key reads as an
  // empty string and as version 0.
  EXPECT_EQ(d_.GetWordVersion(), 0);
  EXPECT_EQ(d_.ReadClassesRootDefault("Word.Application\\CurVer"), "");
  for (const Case& c : cases) {
    SetClassesRoot(c.key, c.value);
    std::string key = c.key;
    // The key's first letter picks the reader. The version is the number after the last dot, so
    // "Word.Application.11" gives 11, while "Power" has none and gives 0.
    int got = key[0] == 'W' ? d_.GetWordVersion() : key[0] == 'E' ? d_.GetExcelVersion() : d_.GetPowerPointVersion();
    EXPECT_EQ(got, c.version) << c.value;
  }

  struct Gate {
    double (CMarkDispatcher::*routine)(const std::string&);
    const char* key;
    const char* value;
    const char* log;
    // Number of message boxes expected besides the log text; of these rows only the refused
    // PowerPoint version shows one.
    size_t boxes;
  } gates[] = {
      {&CMarkDispatcher::GradeWord, "Word.Application\\CurVer", "Word.Application.10",
       "\r\n 无法识别的Office Word版本。\r\n", 0},
      {&CMarkDispatcher::GradeExcel, "Excel.Application\\CurVer", "", "\r\n 无法识别的Office Excel版本。\r\n", 0},
      {&CMarkDispatcher::GradePowerPoint, "PowerPoint.Application\\CurVer", "PowerPoint.Application.10",
       "\r\n 无法识别的Office PowerPoint版本。\r\n", 1},
      // Known versions whose grader is not part of this build (Word 97's Orvet).
      {&CMarkDispatcher::GradeWord, "Word.Application\\CurVer", "Word.Application.8", "Word判分模块缺失\r\n", 0},
      // Word 2003 is graded by Orvel: a rule text without a known item scores 0 and logs nothing.
      {&CMarkDispatcher::GradeWord, "Word.Application\\CurVer", "Word.Application.11", "", 0},
      // A known spreadsheet version is graded by the linked Tabrel: the rule
      // "x" is no rule it knows, and its log is the (empty) report.
      {&CMarkDispatcher::GradeExcel, "Excel.Application\\CurVer", "Excel.Application.15", "", 0},
  };
  // The gate accepts particular versions, not a range: Word 8 and 11 get past it, while 10, lying
  // between them, is refused. The score is 0 in all rows, so log and box count are what tell the
  // outcomes apart.
  for (const Gate& g : gates) {
    SetClassesRoot(g.key, g.value);
    ClearLog();
    // Boxes pile up in the sink, so it is emptied to count those of the current row only.
    env_.sink().Clear();
    EXPECT_EQ((d_.*g.routine)("x"), 0.0);
    EXPECT_EQ(Log(), g.log) << g.value;
    auto boxes = env_.sink().boxes();
    ASSERT_EQ(boxes.size(), g.boxes) << g.value;
    if (g.boxes) {
      EXPECT_EQ(boxes[0].text, "无法识别的Office PowerPoint版本");
    }
  }
}

// Adds what the C program question needs: rule sections set directly on the dispatcher, and a
// compiler registered in three possible states.
class CProgramTest : public GraderCallsTest {
 protected:
  void Sections(const std::string& text) { d_.m_Sections.SetRuleText(text.c_str()); }
  void SetCompiler(bool key, bool value) {
    // Starts from nothing, so a value from an earlier call cannot survive. (false, any) leaves no
    // key, (true, false) a key without a path, (true, true) a complete entry.
    reg::DeleteTree(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\HaldenC");
    if (!key) return;
    reg::HKEY handle = 0;
    reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\HaldenC", 0, reg::KEY_WRITE, &handle);
    if (value) reg::SetString(handle, "path", "C:\\TC\\TCC.EXE");
    reg::CloseKey(handle);
  }
  fsys::path Dat(const char* name) const { return env_.exam() / "answer" / "dat" / name; }
};

TEST_F(CProgramTest, WritesItsDataFilesAndScales) {
  env_.InstallPeer("Corbenish");
  SetCompiler(true, true);
  Sections("&&B&&\r\nbad source\r\n&&K&&\r\nkey\r\n&&I&&\r\n1 2\r\n&&D&&\r\ndiff\r\n&&R&&\r\n3\r\n");
  struct Case {
    const char* result;
    double r;
  } cases[] = {{"45", 0.45}, {"150", 1.0}, {"-5", 0.0}, {"nan", 0.0}};
  // The grader answers in percent and the routine returns a share held within 0 and 1: 45 gives
  // 0.45, 150 is cut to 1, and both -5 and nan become 0.
  for (const Case& c : cases) {
    // Wiped in each round, so the single call checked after the loop is the last one.
    fsys::remove_all(env_.peer() / "calls.txt");
    env_.SetResults("CPDScore", c.result);
    EXPECT_DOUBLE_EQ(d_.GradeCProgram(), c.r) << c.result;
  }
  EXPECT_EQ(velmora::test::ReadFile(Dat("bad1000")), "bad source\r\n");
  EXPECT_EQ(velmora::test::ReadFile(Dat("key1000")), "key\r\n");
  EXPECT_EQ(velmora::test::ReadFile(Dat("inp1000")), "1 2\r\n");
  EXPECT_EQ(velmora::test::ReadFile(Dat("dif1000")), "diff\r\n");
  EXPECT_TRUE(fsys::is_directory(env_.exam() / "answer" / "src"));
  auto calls = env_.Calls("CPDScore");
  ASSERT_EQ(calls.size(), 1u);
  // compiler, 1000, 100, weight of the run (70), weight of the source (30), 1000, folder
  EXPECT_EQ(calls[0], (std::vector<std::string>{"C:\\TC\\TCC.EXE", "1000", "100", "70", "30", "1000",
                                                "D:\\KS\\0001\\answer"}));
}

// Compiler and library are both in place, so a refusal can only come from the sections: R outside
// 0 to 10, or B, K or D absent. Such a question scores 0 without a log entry.
TEST_F(CProgramTest, RefusesWithoutLoadingTheLibrary) {
  env_.InstallPeer("Corbenish");
  SetCompiler(true, true);
  struct Case {
    const char* sections;
    const char* log;
  } cases[] = {
      {"&&B&&\r\nb\r\n&&K&&\r\nk\r\n&&D&&\r\nd\r\n&&R&&\r\n11\r\n", ""},
      {"&&B&&\r\nb\r\n&&K&&\r\nk\r\n&&D&&\r\nd\r\n&&R&&\r\n-1\r\n", ""},
      {"&&K&&\r\nk\r\n&&D&&\r\nd\r\n&&R&&\r\n3\r\n", ""},
      {"&&B&&\r\nb\r\n&&D&&\r\nd\r\n", ""},
      {"&&B&&\r\nb\r\n&&K&&\r\nk\r\n", ""},
  };
  for (const Case& c : cases) {
    ClearLog();
    Sections(c.sections);
    EXPECT_EQ(d_.GradeCProgram(), 0.0) << c.sections;
    EXPECT_EQ(Log(), c.log) << c.sections;
  }
  // The call record is not wiped between rows, so this one check covers the whole loop.
  EXPECT_TRUE(env_.Calls("CPDScore").empty());
}

TEST_F(CProgramTest, CompilerAndGraderMissing) {
  Sections("&&B&&\r\nb\r\n&&K&&\r\nk\r\n&&D&&\r\nd\r\n");
  SetCompiler(false, false);
  // The three stages follow the order of the checks: registry key, then its path value, then the
  // grader library. Each stage repairs the previous failure to reach the next.
  EXPECT_EQ(d_.GradeCProgram(), 0.0);
  EXPECT_EQ(Log(), "未发现C语言编译器(读注册表失败)");
  ClearLog();
  SetCompiler(true, false);
  EXPECT_EQ(d_.GradeCProgram(), 0.0);
  EXPECT_EQ(Log(), "未发现C语言编译器(读键值失败)");
  ClearLog();
  SetCompiler(true, true);
  EXPECT_EQ(d_.GradeCProgram(), 0.0);
  EXPECT_EQ(Log(), "C语言判分模块缺失\r\n");
}

TEST_F(GraderCallsTest, NetworkSettingsReadSimRule) {
  env_.InstallPeer("Pontrax");
  env_.SetResults("DllPontraxMark", "0.25\n");
  // Ends in a backslash on purpose: the folder text passed to the grader below must come without
  // it.
  d_.m_AnswerFolder = "D:\\KS\\0001\\answer\\";
  EXPECT_EQ(d_.GradeNetworkSettings(), 0.0);  // no SimRule.DAT
  velmora::test::WriteFile(env_.exam() / "answer" / "SimRule.DAT", "");
  EXPECT_EQ(d_.GradeNetworkSettings(), 0.0);  // empty
  // A missing and an empty rule file both end in a silent 0 before the grader is called, although
  // the library is installed.
  EXPECT_TRUE(env_.Calls("DllPontraxMark").empty());
  EXPECT_EQ(Log(), "");

  velmora::test::WriteFile(env_.exam() / "answer" / "SimRule.DAT", "IP=1.2.3.4\r\n");
  EXPECT_EQ(d_.GradeNetworkSettings(), 0.25);
  auto calls = env_.Calls("DllPontraxMark");
  ASSERT_EQ(calls.size(), 1u);
  // The grader receives the file's content, then the folder definitions, then a path whose %...%
  // name is passed on unexpanded.
  EXPECT_EQ(calls[0], (std::vector<std::string>{"IP=1.2.3.4\r\n",
                                                "考试目录=D:\\KS\\0001\\answer;考试信息目录=D:\\KS\\0001\\answer",
                                                "%考试信息目录%\\SimRun.DAT"}));
  // SimRule.DAT is still there with content, so the routine gets past the file check and reports
  // the missing library. The log was not cleared, which also shows that the successful call wrote
  // nothing.
  env_.RemoveLibrary("Pontrax");
  EXPECT_EQ(d_.GradeNetworkSettings(), 0.0);
  EXPECT_EQ(Log(), "网络设置判分模块缺失\r\n");
}

TEST_F(GraderCallsTest, FindAppFile) {
  reg::HKEY handle = 0;
  reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Apps", 0, reg::KEY_WRITE, &handle);
  // The blanks around this path and the semicolon ending the next value are there to be stripped
  // by the lookup.
  reg::SetString(handle, "ie", " C:\\Program Files\\Internet Explorer\\iexplore.exe ");
  reg::SetString(handle, "ie2", "C:\\Program Files\\Internet Explorer;");
  reg::SetString(handle, "oe", "%ProgramFiles%\\Outlook Express");
  reg::SetString(handle, "flash", "C:\\Flash\\flash.exe");
  reg::CloseKey(handle);
  fsys::create_directories(env_.root().drive('c') / "Program Files" / "Internet Explorer");
  velmora::test::WriteFile(env_.root().drive('c') / "Program Files" / "Internet Explorer" / "IEXPLORE.EXE", "x");
  velmora::test::WriteFile(env_.root().drive('c') / "Flash" / "flash.exe", "x");
  // Keeps the host's environment from supplying a value, so the expected C:\Program Files must
  // come from the lookup's own fallback.
  unsetenv("ProgramFiles");
  std::string path;
  uint32_t type = 0;
  EXPECT_TRUE(d_.FindAppFile(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Apps", "ie", &type, "IEXPLORE.EXE", path));
  // The value already names a file; the requested name takes its place and is not appended, and
  // the result carries the caller's spelling.
  EXPECT_EQ(path, "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE");
  EXPECT_EQ(type, reg::REG_SZ);
  EXPECT_TRUE(d_.FindAppFile(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Apps", "ie2", &type, "\\iexplore.exe", path) ==
              false);
  EXPECT_TRUE(d_.FindAppFile(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Apps", "ie2", &type, "IEXPLORE.EXE", path));
  // No msimn.exe was created, so the lookup fails, yet path still holds the expanded candidate.
  // Callers must go by the return value, not by whether path is filled.
  EXPECT_FALSE(d_.FindAppFile(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Apps", "oe", &type, "msimn.exe", path));
  EXPECT_EQ(path, "C:\\Program Files\\Outlook Express\\msimn.exe");
  // With no file name requested, the registry value itself is taken as the full path of the file.
  EXPECT_TRUE(d_.FindAppFile(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Apps", "flash", &type, "", path));
  EXPECT_EQ(path, "C:\\Flash\\flash.exe");
  EXPECT_FALSE(d_.FindAppFile(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", "x", &type, "", path));
}

}  // namespace
}  // namespace quillon
