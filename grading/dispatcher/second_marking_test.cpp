// The second marking against a real MariaDB server through unixODBC and the
// MariaDB ODBC driver, checked with the mysql client. The server comes from
// the environment (VELMORA_TEST_MYSQL_*); the data source kwmysql_a is set
// up here in ODBC files of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "grading/dispatcher/dispatcher_testutil.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace quillon {
namespace {

using namespace quillon::test;
namespace fsys = std::filesystem;

constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";
// Name and mark alternate after a leading tab. The last pair is the total, which the tests expect
// to stay out of the table: two categories fill TType1 to Tmark2 and leave the third pair NULL.
// The blank in " 8.50" is expected to be gone from the stored mark.
constexpr const char* kSummary = "\t一、单选题\t10.00\t二、Word操作题\t 8.50\t总分\t18.50";
// What Rows() returns right after SetUp: the two inserted tickets with six NULL columns each.
constexpr const char* kUntouched =
    "0001\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\n0002\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\n";

// An unset variable and an empty one look the same to callers, so they need only test for empty().
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }

// scripts/test.sh starts a database and sets VELMORA_REQUIRE_DB (CI sets
// CI): there a test that cannot use the database fails instead of skipping.
bool DatabaseRequired() { return !Env("VELMORA_REQUIRE_DB").empty() || !Env("CI").empty(); }

// This has to be a macro: FAIL and GTEST_SKIP return from the function they stand in, so inside a
// helper they would leave only the helper and the test would run on. For the same reason it fits
// only functions that return void. The do/while makes it a single statement after an if.
#define VELMORA_SKIP_UNLESS_REQUIRED(why)                                                     \
  do {                                                                                        \
    if (DatabaseRequired()) FAIL() << (why) << " (the database is required: VELMORA_REQUIRE_DB or CI)"; \
    GTEST_SKIP() << (why);                                                                    \
  } while (0)

// Gives each test a fresh table, the account settings and an arrangement in which second marking
// is allowed. A test first chooses its data source with UseServer or UseServerThatIsDown, then
// calls SecondMark or a whole marking, and then compares Rows() and the run-time log.
class SecondMarkingTest : public ::testing::Test {
 protected:
  // GoogleTest calls TearDown even after a skip or a fatal failure here. database_ is set only
  // once a server is configured, so an empty name tells TearDown that there is nothing to drop.
  void SetUp() override {
    if (Env("VELMORA_TEST_MYSQL_HOST").empty()) VELMORA_SKIP_UNLESS_REQUIRED("no database server configured");
    database_ = "velmora_second_" + std::to_string(getpid());
    ASSERT_TRUE(Sql("DROP DATABASE IF EXISTS " + database_ + "; CREATE DATABASE " + database_ +
                    " CHARACTER SET gbk; USE " + database_ +
                    "; CREATE TABLE twotimescoring (ExamineeID VARCHAR(64) PRIMARY KEY, TType1 VARCHAR(80),"
                    " Tmark1 VARCHAR(20), TType2 VARCHAR(80), Tmark2 VARCHAR(20), TType3 VARCHAR(80),"
                    " Tmark3 VARCHAR(20)) CHARACTER SET gbk;"
                    " INSERT INTO twotimescoring (ExamineeID) VALUES ('0001'), ('0002');"));
    namespace reg = platform::registry;
    // The account goes in before any marking runs. WithoutSettingsTheSitesStandardAccountIsUsed
    // deletes this same key to see what happens without it, so the two paths must stay equal.
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Haldenco\\Quillon\\SecondMarking", 0,
                             reg::KEY_ALL_ACCESS, &key),
              reg::kOk);
    reg::SetString(key, "UID", Env("VELMORA_TEST_MYSQL_USER"));
    reg::SetString(key, "PWD", Env("VELMORA_TEST_MYSQL_PASSWORD"));
    reg::CloseKey(key);
    // Every test starts with the three conditions met; a test that wants one unmet calls Arrange
    // again.
    Arrange(true, true, true);
  }
  void TearDown() override {
    // The command line belongs to the process and not to the fixture, so the test-mode word would
    // otherwise outlive the test.
    platform::process::SetCommandLine("velmora-test");
    if (!database_.empty()) Sql("DROP DATABASE IF EXISTS " + database_ + ";");
    std::error_code ec;
    fsys::remove_all(OdbcFolder(), ec);
  }

  // Runs SQL text through the mysql client; its rows when asked.
  bool Sql(const std::string& sql, std::string* rows = nullptr) {
    // --no-defaults must be the first option and keeps the machine's own option files out. -N
    // drops the column names and -B separates columns by tabs, which is the form the expected rows
    // are written in. With utf8mb4 the server converts the table's GBK texts, hence Utf8() around
    // expected Chinese names.
    std::vector<std::string> argv = {"mysql", "--no-defaults", "-h", Env("VELMORA_TEST_MYSQL_HOST"),
                                     "-P", Env("VELMORA_TEST_MYSQL_PORT"), "-u", Env("VELMORA_TEST_MYSQL_USER"),
                                     "--default-character-set=utf8mb4", "-N", "-B", "-e", sql};
    if (!Env("VELMORA_TEST_MYSQL_PASSWORD").empty()) argv.push_back("--password=" + Env("VELMORA_TEST_MYSQL_PASSWORD"));
    return velmora::test::Run(argv, rows) == 0;
  }

  // The table as the mysql client shows it (UTF-8, tab-separated).
  std::string Rows() {
    std::string rows;
    // The ORDER BY fixes 0001 before 0002, since the tests compare the whole output as one string.
    EXPECT_TRUE(Sql("SELECT * FROM " + database_ + ".twotimescoring ORDER BY ExamineeID;", &rows));
    return rows;
  }

  // The data source kwmysql_a on the given port. The driver manager reads
  // its files once per process and keeps what it read, so one process can
  // use one port only: false when another was set up before (ctest runs
  // every test in a process of its own).
  static fsys::path OdbcFolder() { return fsys::temp_directory_path() / ("velmora-odbc-" + std::to_string(getpid())); }

  bool UseDataSource(const std::string& port) {
    // Static, so it is shared by all fixture objects of the process. After a test has used the
    // server's port, a call with "1" returns false and that test skips or fails instead of quietly
    // reaching the wrong server.
    static std::string first;
    if (first.empty()) first = port;
    if (first != port) return false;
    const fsys::path folder = OdbcFolder();
    velmora::test::WriteFile(folder / "odbcinst.ini", std::string("[MariaDB]\nDriver=") + kDriver + "\n");
    velmora::test::WriteFile(folder / "odbc.ini", "[kwmysql_a]\nDriver=MariaDB\nServer=" +
                                                      Env("VELMORA_TEST_MYSQL_HOST") + "\nPort=" + port +
                                                      "\nDatabase=" + database_ + "\n");
    // ODBCSYSINI names the folder that holds odbcinst.ini, while ODBCINI names the odbc.ini file
    // itself. Both must be set before the first connection of the process, because the driver
    // manager does not read them again.
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
    return true;
  }
  bool UseServer() { return UseDataSource(Env("VELMORA_TEST_MYSQL_PORT")); }
  // Nothing listens on port 1.
  bool UseServerThatIsDown() { return UseDataSource("1"); }

  // The three conditions: the test-mode word, a program folder under
  // TWOTIMESCORING and the management program beside it.
  void Arrange(bool word, bool scoringFolder, bool manager) {
    // The lower-case variant differs from the test-mode word only in case, so the negative case
    // also shows that case matters.
    platform::process::SetCommandLine(word ? "Velmora.exe /x TUXBEL" : "Velmora.exe /x tuxbel");
    const fsys::path exam = env_.root().drive('c') / "Exam";
    // The negative variant merely begins with the right folder name, so a match on the beginning
    // of the name would be caught too.
    const fsys::path program = exam / (scoringFolder ? "TwoTimeScoring" : "TwoTimeScoringX") / "bin";
    fsys::create_directories(program);
    platform::fs::SetProgramFolder(program);
    // The file has to be removed explicitly, because the Arrange call in SetUp has already created
    // it.
    if (manager)
      velmora::test::WriteFile(exam / "Tessamont.exe", "MZ");
    else
      fsys::remove(exam / "Tessamont.exe");
  }

  std::string RunTimeLog() { return velmora::test::ReadFile(env_.exam() / "RunTimeLog.log"); }

  // Each call uses a new dispatcher with only the exam folder set, so nothing but the table, the
  // files and process-wide settings carries over between two calls in one test.
  void SecondMark(const std::string& ticket, const std::string& summary) {
    CMarkDispatcher d;
    d.m_ExamFolder = kExamFolder;
    fsys::create_directories(env_.exam());
    d.SecondMarking(ticket, summary);
  }

  DispatcherEnv env_;
  std::string database_;
};

constexpr const char* kOtherProcess = "the driver manager keeps an earlier data source; run it in a process of its own";

TEST_F(SecondMarkingTest, SummaryUpdatesTheCandidatesRow) {
  if (!UseServer()) VELMORA_SKIP_UNLESS_REQUIRED(kOtherProcess);
  SecondMark("0001", kSummary);
  EXPECT_EQ(Rows(), "0001\t" + Utf8("一、单选题") + "\t10.00\t" + Utf8("二、Word操作题") +
                        "\t8.50\tNULL\tNULL\n0002\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\n");
  EXPECT_EQ(RunTimeLog(), "");
}

TEST_F(SecondMarkingTest, NothingIsWrittenUnlessAllThreeConditionsHold) {
  if (!UseServer()) VELMORA_SKIP_UNLESS_REQUIRED(kOtherProcess);
  // Each case switches off exactly one condition, so a condition that is ignored shows up under
  // its own name.
  const std::vector<std::tuple<const char*, bool, bool, bool>> cases = {
      {"no test-mode word", false, true, true},
      {"not under TWOTIMESCORING", true, false, true},
      {"no management program", true, true, false},
  };
  for (const auto& [name, word, folder, manager] : cases) {
    SCOPED_TRACE(name);
    Arrange(word, folder, manager);
    SecondMark("0001", kSummary);
    // The cases share one table without a reset. A wrong write in one case would therefore also
    // fail the cases after it; the first failing trace is the one to look at.
    EXPECT_EQ(Rows(), kUntouched);
  }
}

TEST_F(SecondMarkingTest, OutsideTextsAreStoredLiterally) {
  if (!UseServer()) VELMORA_SKIP_UNLESS_REQUIRED(kOtherProcess);
  const std::string name = "it's -- x; DROP TABLE twotimescoring; --";
  SecondMark("0001", "\t" + name + "\t1.5\t总分\t1.5");
  // Taken literally this ticket equals no ExamineeID, so no row changes. Read as part of the SQL,
  // its condition would hold for both rows.
  SecondMark("0002' OR '1'='1", "\tother\t2\t总分\t2");
  SecondMark("0002'; UPDATE twotimescoring SET Tmark3='9'; --", "\tthird\t3\t总分\t3");
  EXPECT_EQ(Rows(), "0001\t" + name + "\t1.5\tNULL\tNULL\tNULL\tNULL\n0002\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\n");
}

TEST_F(SecondMarkingTest, ADatabaseThatIsDownCostsOnlyTheSecondMarking) {
  if (!UseServerThatIsDown()) VELMORA_SKIP_UNLESS_REQUIRED(kOtherProcess);
  const auto start = std::chrono::steady_clock::now();
  SecondMark("0001", kSummary);
  // A generous upper bound: the test checks that the marking gets on without the database, not how
  // fast the connection fails.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(RunTimeLog().find("Quillon 二次阅卷无法连接数据库："), std::string::npos);
  // Rows() goes through the mysql client on the configured port and not through the data source,
  // so it still works while kwmysql_a points at port 1.
  EXPECT_EQ(Rows(), kUntouched);
}

TEST_F(SecondMarkingTest, WithoutSettingsTheSitesStandardAccountIsUsed) {
  if (!UseServer()) VELMORA_SKIP_UNLESS_REQUIRED(kOtherProcess);
  // The refused login can be shown only where root has a password other than the standard one.
  // With the standard password the login would succeed and the row would be written.
  if (Env("VELMORA_TEST_MYSQL_USER") != "root" || Env("VELMORA_TEST_MYSQL_PASSWORD") == "mipqel")
    GTEST_SKIP() << "the test server's account is the standard one";
  ASSERT_EQ(platform::registry::DeleteTree(platform::registry::HKEY_LOCAL_MACHINE,
                                           "SOFTWARE\\Haldenco\\Quillon\\SecondMarking"),
            platform::registry::kOk);
  SecondMark("0001", kSummary);
  EXPECT_EQ(Rows(), kUntouched);
  EXPECT_NE(RunTimeLog().find("Access denied for user 'root'"), std::string::npos) << Utf8(RunTimeLog());
}

// A whole marking of a paper of two single-choice questions.
Marking MarkChoicePaper(DispatcherEnv& env) {
  // The program folder under TWOTIMESCORING needs the typing-answer library.
  fsys::copy_file(velmora::test::BinDir() / "libRavelle.so", platform::fs::ProgramFolder() / "libRavelle.so",
                  fsys::copy_options::overwrite_existing);
  velmora::test::PaperCategory choice;
  choice.name = "一、单选题";
  choice.type = 0;
  velmora::test::PaperQuestion q;
  q.score = "5";
  q.standard = "A";
  q.candidate = "A";
  // Two equal questions of 5 marks, both answered correctly, give the total of 10.
  choice.questions = {q, q};
  const auto paper = Paper({choice});
  env.WritePaper(paper, 0x5A);
  return Mark(paper);
}

TEST_F(SecondMarkingTest, AWholeMarkingFeedsTheRow) {
  if (!UseServer()) VELMORA_SKIP_UNLESS_REQUIRED(kOtherProcess);
  Marking m = MarkChoicePaper(env_);
  ASSERT_TRUE(m.result);
  EXPECT_EQ(m.total, 10.0);
  // The row holds one entry per category, not per question: the two questions appear as a single
  // 10.00.
  EXPECT_EQ(Rows(), "0001\t" + Utf8("一、单选题") + "\t10.00\tNULL\tNULL\tNULL\tNULL\n"
                    "0002\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\n");
}

TEST_F(SecondMarkingTest, AWholeMarkingKeepsItsResultWhenTheDatabaseIsDown) {
  if (!UseServerThatIsDown()) VELMORA_SKIP_UNLESS_REQUIRED(kOtherProcess);
  Marking m = MarkChoicePaper(env_);
  ASSERT_TRUE(m.result);
  EXPECT_EQ(m.total, 10.0);
  // 52 bytes come before the items and each item takes 100, so two questions give 52 + 2 * 100 =
  // 252. The second item therefore starts at 52 + 100.
  ASSERT_EQ(m.buffer.size(), 252u);
  EXPECT_EQ(DecodeItem(m.buffer.data() + 52 + 100).Score, 5.0f);
  EXPECT_NE(m.log.find("总题数（总空数）=2  总正确数=2  总得分=10.00"), std::string::npos);
  EXPECT_NE(RunTimeLog().find("Quillon 二次阅卷无法连接数据库："), std::string::npos);
  EXPECT_EQ(Rows(), kUntouched);
}

TEST(SecondMarkingHelpers, IsNumberText) {
  CMarkDispatcher d;
  // "1.2.3" passes, so a positive answer does not mean that the text is one well-formed number. A
  // sign or an exponent makes it fail, as does a text of blanks only.
  for (const char* yes : {"12.5", "1.2.3", " 7 ", "0"}) EXPECT_TRUE(d.IsNumberText(yes)) << yes;
  for (const char* no : {"", "  ", "-1", "1e3", "一"}) EXPECT_FALSE(d.IsNumberText(no)) << no;
}

}  // namespace
}  // namespace quillon
