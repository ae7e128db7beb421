#include "client/examscreen/screen/hand_in.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/paper_fetch.h"
#include "grading/dispatcher/dispatcher_testutil.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;
using quillon::test::DispatcherEnv;
using quillon::test::kExamFolder;

// Records what a marking call reports through its callbacks. Attach stores this object's address
// in the call, so it must stay in place and outlive every Mark made after it.
struct Messages {
  std::vector<std::string> texts;
  std::vector<std::string> runtimeLog;
  int appsClosed = 0;
  void Attach(CMarkingCall& call) {
    call.showMessage = [this](const std::string& t, int, int) {
      texts.push_back(t);
      return 1;
    };
    call.runtimeLog = [this](const std::string& line) { runtimeLog.push_back(line); };
    call.closeQuestionApps = [this] { ++appsClosed; };
  }
};

MarkingRequest Request(unsigned size) {
  MarkingRequest r;
  r.resultsSize = size;
  r.typingMinutes = 10;
  r.typingTime = 123;
  r.examineeId = "0001";
  r.examineeName = "Test";
  r.testId = 7;
  r.chineseInputMode = ChineseInputModeArgument('x');
  r.paperKey = 0x5A;
  r.paperFolder = kExamFolder;
  r.markingKind = 2;
  r.requiredCount = 300;
  return r;
}

// The real dispatcher marks a paper written by the paper fixture; the total
// it returns is the sum of the item scores it wrote into the results.
TEST(HandInMarking, TheRealDispatcherMarksThePaper) {
  DispatcherEnv env;
  // The dispatcher with the graders it links by import, as installed.
  for (const char* name : {"Quillon", "Drassik", "Tabrel", "Hestlor", "Pravell", "Orvel", "Kelvane", "Grivel", "Lextorn", "Tirrel"}) {
    env.CopyLibrary(name, name);
  }
  env.InstallPeer("Nolvex");
  auto paper = quillon::test::Paper({quillon::test::Practical("FTP操作题", 150, "&&D&&\r\nx")});
  env.WritePaper(paper, 0x5A);
  // The screen computes the buffer size on its own, so it has to agree with the size the fixture
  // works out for the same paper.
  ASSERT_EQ(MarkResultsSize(1, 1), quillon::test::ResultSize(paper));

  CMarkingCall call;
  Messages m;
  m.Attach(call);
  MarkingRequest r = Request(MarkResultsSize(1, 1));
  r.chineseInputMode = 0;
  ASSERT_TRUE(call.Mark(r)) << (m.texts.empty() ? "" : m.texts[0]);
  EXPECT_EQ(call.total(), 5.0);
  // The results are read back independently of the returned total, so a total that does not belong
  // to the written items is noticed.
  EXPECT_DOUBLE_EQ(SumMarkResults(call.results().data(), call.results().size(), 1), call.total());
  EXPECT_EQ(env.Calls("Nolvex").size(), 1u);
  EXPECT_TRUE(m.texts.empty());
  EXPECT_TRUE(m.runtimeLog.empty());
  EXPECT_EQ(m.appsClosed, 1);
}

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.CopyLibrary("QuillonStandin", "Quillon");
    setenv("VELMORA_QUILLON_STANDIN", env_.peer().c_str(), 1);
  }
  // The first n calls fail: with 1 the retry succeeds, with 2 the retry fails as well.
  void FailTimes(int n) { test::WriteFile(env_.peer() / "fail", std::to_string(n)); }
  std::vector<std::string> Args() {
    std::vector<std::string> lines;
    std::string all = fsys::exists(env_.peer() / "args") ? test::ReadFile(env_.peer() / "args") : "";
    // Only text ended by a line feed counts as a line: "a\nb\n" gives two entries, and an
    // unfinished tail would be dropped.
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) {
      lines.push_back(all.substr(at, nl - at));
    }
    return lines;
  }
  DispatcherEnv env_;
};

TEST_F(StandinTest, FailuresRetriesAndTheFifteenArguments) {
  const std::string args = std::string("520|0|10|123|0001|Test|7|-1|90|") + kExamFolder + "|2|300|111";
  // Mark tries at most twice. One failure is logged and announced but still ends in success; the
  // second ends the marking with its own log line and message.
  struct Case {
    int fail;
    bool ok;
    std::vector<std::string> log;
    std::vector<std::string> texts;
    size_t calls;
  } cases[] = {
      {0, true, {}, {}, 1},
      {1, true, {kLogFailedOnce}, {kMessageMarkingRetry}, 2},
      {2, false, {kLogFailedOnce, kLogFailedTwice}, {kMessageMarkingRetry, kMessageMarkingFailed}, 2},
  };
  for (const Case& c : cases) {
    // These files outlast a case, and Args() is compared with exactly one line per call, so
    // leftovers would spoil the next case.
    fsys::remove(env_.peer() / "args");
    fsys::remove(env_.peer() / "calls");
    FailTimes(c.fail);
    CMarkingCall call;
    Messages m;
    m.Attach(call);
    EXPECT_EQ(call.Mark(Request(520)), c.ok) << c.fail;
    EXPECT_EQ(m.runtimeLog, c.log) << c.fail;
    EXPECT_EQ(m.texts, c.texts) << c.fail;
    // The question programs are closed once per Mark, not once per attempt.
    EXPECT_EQ(m.appsClosed, 1) << c.fail;
    // Every call sees zeroed buffers and a zero total, also on the retry.
    EXPECT_EQ(Args(), std::vector<std::string>(c.calls, args)) << c.fail;
    if (c.ok) {
      EXPECT_EQ(call.total(), 42.5);
      EXPECT_EQ(call.log(), "marked");
      EXPECT_EQ(call.typedCount(), "77");
    }
  }
}

TEST_F(StandinTest, MissingLibraryOrExport) {
  env_.RemoveLibrary("Quillon");
  // One call object serves both failures, so a failed load must not keep the next Mark from
  // looking for the library again. Neither failure is retried or logged, and the question programs
  // stay open.
  CMarkingCall call;
  Messages m;
  m.Attach(call);
  EXPECT_FALSE(call.Mark(Request(52)));
  env_.InstallPeer("Quillon");  // a library without the export
  EXPECT_FALSE(call.Mark(Request(52)));
  EXPECT_EQ(m.texts, (std::vector<std::string>{kMessageNoQuillon, kMessageNoQuillonExport}));
  EXPECT_EQ(m.appsClosed, 0);
  EXPECT_TRUE(m.runtimeLog.empty());
}

TEST(HandInPieces, ArgumentsAndTexts) {
  EXPECT_EQ(ChineseInputModeArgument('0'), 0);
  EXPECT_EQ(ChineseInputModeArgument('2'), 2);
  EXPECT_EQ(ChineseInputModeArgument('3'), -1);
  EXPECT_EQ(ChineseInputModeArgument('x'), -1);
  // Three times 52 bytes plus ten times 100 bytes, 1156 in all.
  EXPECT_EQ(MarkResultsSize(3, 10), 3u * 52 + 1000);
  // Hour and minute are characters 8 to 11 of the 14-digit time: "0935" becomes "09:35".
  EXPECT_EQ(EndTimeFromServerTime("20261214093512"), "09:35");
  EXPECT_EQ(EndTimeFromServerTime(""), "");  // nothing to store, not ":"
  EXPECT_EQ(ScoreHeading('5', 80.04), " 80.0 /    12");
  EXPECT_EQ(ScoreHeading('6', 87.5), " 87.5");
  EXPECT_EQ(ScoreHeading('1', 87.5), "87.50");
  // The code is 300000 plus the score in hundredths: 87.5 gives 8750. The fraction is cut, not
  // rounded, so 0.999 gives 99 and not 100.
  EXPECT_EQ(PracticeCloseCode(87.5), 308750);
  EXPECT_EQ(PracticeCloseCode(0.999), 300099);
}

TEST(HandInPieces, ScrambleAndScoreCheck) {
  uint8_t bytes[] = {0x12, 0xF0, 0x00, 0xA5};
  // Mode 1 swaps the two halves of each byte and then applies the key: 0x12 becomes 0x21, then
  // 0x7B. Mode 0 undoes this in reverse order, and mode 2 leaves the bytes as they are.
  ScrambleBuffer(bytes, sizeof bytes, 1, 0x5A);
  EXPECT_EQ(bytes[0], 0x21 ^ 0x5A);
  EXPECT_EQ(bytes[1], 0x0F ^ 0x5A);
  EXPECT_EQ(bytes[3], 0x5A ^ 0x5A);
  ScrambleBuffer(bytes, sizeof bytes, 0, 0x5A);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[3], 0xA5);
  ScrambleBuffer(bytes, sizeof bytes, 2, 0x5A);
  EXPECT_EQ(bytes[1], 0xF0);

  // A difference of 0.005 still matches, 0.02 does not.
  EXPECT_TRUE(ScoreTextMatches("87.50", 87.505));
  EXPECT_FALSE(ScoreTextMatches("87.50", 87.52));
  EXPECT_FALSE(ScoreTextMatches("87.5a", 87.5));  // a letter fails even with a matching number
  // A minus sign is refused like a letter, even though the numbers are equal.
  EXPECT_FALSE(ScoreTextMatches("-1", -1));
}

TEST(HandInPieces, CleanFileNamesRenamesWithoutLosingFiles) {
  test::TempRoot root;
  fsys::path d = root.drive('d') / "KS" / "0001";
  fsys::create_directories(d / "sub");
  test::WriteFile(d / "a:b.txt", "1");
  test::WriteFile(d / "sub" / "c?d.doc", "2");
  // A name with a leading dot is skipped, and skipping it does not count as a failure.
  test::WriteFile(d / ".hidden:x", "3");
  EXPECT_EQ(CleanFileNames("D:\\KS\\0001"), 0);
  EXPECT_EQ(test::ReadFile(d / "ab.txt"), "1");
  EXPECT_EQ(test::ReadFile(d / "sub" / "cd.doc"), "2");
  EXPECT_TRUE(fsys::exists(d / ".hidden:x"));
  // A clean name that is taken keeps both files.
  test::WriteFile(d / "x|.txt", "new");
  test::WriteFile(d / "x.txt", "old");
  EXPECT_EQ(CleanFileNames("D:\\KS\\0001"), -3);
  EXPECT_EQ(test::ReadFile(d / "x.txt"), "old");
  EXPECT_EQ(test::ReadFile(d / "x|.txt"), "new");
  EXPECT_EQ(CleanFileNames("D:\\KS\\none"), -1);
}

// The names are cleaned however deep the folders nest: 3,000 levels (paths
// past 4,096 bytes), in time.
TEST(HandInPieces, CleanFileNamesGoesAsDeepAsTheTree) {
  test::TempRoot root;
  const fsys::path d = root.drive('d') / "KS" / "0001";
  // The file is created relative to the folder's descriptor, because its full path is longer than
  // a system call accepts. The ASSERT inside leaves only the lambda; the checks on "ef.txt" below
  // would still show a missing file.
  ASSERT_TRUE(test::MakeDeepChain(d / "deep", 3000, "bottom", [](int fd, int level) {
    if (level != 3000) return;
    const int file = openat(fd, "e*f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
  }));
  // A value the cleaning is not expected to return, so a run that never stored its result cannot
  // pass as 0.
  int result = -9;
  test::EndsWithin("the name cleaning of 3,000 levels", [&] { result = CleanFileNames("D:\\KS\\0001"); });
  EXPECT_EQ(result, 0);
  int levels = 0;
  const int deepest = test::OpenDeepest(d / "deep", levels);
  ASSERT_EQ(levels, 3000);
  struct stat st {};
  EXPECT_EQ(fstatat(deepest, "ef.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_NE(fstatat(deepest, "e*f.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
  close(deepest);
  test::RemoveDeepChain(d / "deep");
}

TEST(HandInPieces, PaperOwnerCheck) {
  test::TempRoot root;
  fsys::path d = root.drive('d') / "KS" / "0001";
  fsys::create_directories(d);
  // The candidate number is read at offset 11 and the flag at 43. Blanks around them and upper or
  // lower case do not matter: " 0001A " matches "0001a", and "t1" matches "T1 ".
  uint8_t header[68] = {};
  std::memcpy(header + 11, " 0001A ", 7);
  std::memcpy(header + 43, "t1", 2);
  StudentInfoRecord c{};
  std::strcpy(c.ExamineeID, "0001a");
  std::strcpy(c.testflag, "T1 ");
  EnvRuleInfo s{};
  std::strcpy(s.EnvText16, "PAPER-9");
  EXPECT_FALSE(PaperOwnerMatches(header, c, s, "D:\\KS\\0001")) << "no Temp.TTS";
  // The paper check starts at offset 40, so the filler puts "paper-9" exactly there.
  std::string tts(40, 'z');
  tts += "paper-9  ";
  test::WriteFile(d / "Temp.TTS", tts);  // shorter than 1128 bytes
  EXPECT_TRUE(PaperOwnerMatches(header, c, s, "D:\\KS\\0001"));
  EXPECT_TRUE(PaperOwnerMatches(header, c, s, "D:\\KS\\0001\\"));
  std::strcpy(c.ExamineeID, "0002");
  EXPECT_FALSE(PaperOwnerMatches(header, c, s, "D:\\KS\\0001"));
}

// The login stamps the header with the flag's last 19 characters; the
// hand-in compares the same way, so a flag of 20 or more characters that
// passed the login passes the hand-in too.
TEST(HandInPieces, PaperOwnerCheckTakesTheFlagAsTheHeaderKeepsIt) {
  test::TempRoot root;
  fsys::path d = root.drive('d') / "KS" / "0001";
  fsys::create_directories(d);
  test::WriteFile(d / "Temp.TTS", std::string(40, 'z') + "PAPER-9");
  EnvRuleInfo s{};
  std::strcpy(s.EnvText16, "PAPER-9");
  // Blanks go before the cut to 19 characters: " 20141214EXAM0007ROOM " is 20 characters once
  // trimmed and keeps "0141214EXAM0007ROOM". Shorter flags are compared whole, so 18 characters
  // never match 19.
  const struct {
    const char* stamped;
    const char* candidate;
    bool owner;
  } cases[] = {
      {"T1", "t1", true},
      {"1234567890123456789", "1234567890123456789", true},
      {"A1234567890123456789", "A1234567890123456789", true},
      {" 20141214EXAM0007ROOM ", "20141214exam0007room", true},
      {"A1234567890123456789", "B1234567890123456780", false},
      {"A1234567890123456789", "1234567890123456789", true},  // the same last 19
      {"1234567890123456789", "123456789012345678", false},
  };
  for (const auto& c : cases) {
    const foundation::KSHEAD head = client::paper::MakeKsHead("0001", c.stamped, 7);
    uint8_t header[68] = {};
    std::memcpy(header, &head, sizeof header);
    StudentInfoRecord candidate{};
    std::strcpy(candidate.ExamineeID, "0001");
    // Copying one byte less than the field leaves its last zero in place, so the flag stays
    // terminated.
    std::strncpy(candidate.testflag, c.candidate, sizeof candidate.testflag - 1);
    EXPECT_EQ(PaperOwnerMatches(header, candidate, s, "D:\\KS\\0001"), c.owner) << c.stamped << " / " << c.candidate;
  }
}

}  // namespace
}  // namespace velmora::examscreen
