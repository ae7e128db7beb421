// CExamSiteDb against a real MariaDB server, with the mysql client as the
// independent reader and writer of the rows.
#include "client/db/exam_site_db.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "client/db/exam_site_connection.h"
#include "client/db/site_account_testutil.h"
#include "client/db/sql_format.h"
#include "platform/registry/registry.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/testkit/temp_root.h"

namespace {

using client::db::CExamSiteDb;
using client::db::ExamSiteAccount;
using client::db::ExamSiteConnection;

// Rows are prepared and checked through site_, while the calls under test go through db_ on
// connection_. SetUp creates the database anew for each test, which is why the tests can state
// whole table contents and row counts outright.
class ExamSiteDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // The database has to exist before Open, which connects straight into it by name.
    if (!site_.Create("velmora_sitedb", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    std::string error;
    ASSERT_TRUE(connection_.Open(site_.host(), site_.database(), Account(), &error)) << error;
    // db_ merely uses the handle; connection_ owns and closes it.
    db_.AttachConnection(connection_.handle());
  }

  ExamSiteAccount Account() const { return client::test::SiteAccount(site_); }

  // Adds a candidate under the flag T1. The values are raw SQL appended to the "set" list, so they
  // must begin with a comma and be quoted by the caller. A failing ASSERT_TRUE here ends this
  // helper, not the test that called it.
  void AddStudent(const std::string& id, const std::string& values = "") {
    ASSERT_TRUE(site_.Sql("insert into studentinfo set testflag='T1', ExamineeID='" + id + "'" + values));
  }

  // The order matters at the end of a test: members are destroyed backwards, so db_ goes first,
  // then the connection is closed, and the database fixture goes last.
  velmora::test::ExamSiteTestDb site_;
  ExamSiteConnection connection_;
  CExamSiteDb db_;
};

// Covers the three ways Open fails: no host, a refusal by the server, and an object that is
// already open.
TEST_F(ExamSiteDbTest, ConnectionFailuresGiveTheirTexts) {
  // A failed Open leaves the object closed, so the same one can be tried again with other
  // arguments.
  ExamSiteConnection other;
  std::string error;
  EXPECT_FALSE(other.Open("", site_.database(), Account(), &error));
  EXPECT_EQ(error, "需要服务器数据库IP!Can't Connect");
  ExamSiteAccount wrong = Account();
  wrong.password = "not-the-password";
  // The text ends in ":%s:%d", so the server's number is looked for with its colon; the message
  // between depends on the server and is not compared.
  EXPECT_FALSE(other.Open(site_.host(), site_.database(), wrong, &error));
  EXPECT_EQ(error.rfind("数据库连接失败 ： ", 0), 0u) << error;
  EXPECT_NE(error.find(":1045"), std::string::npos) << error;  // access denied
  // Host and account are right this time: Open refuses because connection_ already holds a handle,
  // before it looks at either.
  EXPECT_FALSE(connection_.Open(site_.host(), site_.database(), Account(), &error));
  EXPECT_EQ(error, "数据库已连接!Can't Connect");
}

// The account comes from the site's settings; without them it is the
// standard one. A password set to empty counts (the test server's root has
// none).
TEST_F(ExamSiteDbTest, AccountIsASiteSetting) {
  namespace reg = platform::registry;
  velmora::test::TempRoot root;
  // Holds only while none of the three registry values is set, so it has to come before the key is
  // filled.
  const ExamSiteAccount standard = client::db::ExamSiteAccountSetting();
  EXPECT_EQ(standard.user, "root");
  EXPECT_EQ(standard.password, "mipqel");
  EXPECT_EQ(standard.port, 3306u);

  reg::HKEY key = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Client", 0, reg::KEY_ALL_ACCESS, &key), reg::kOk);
  ASSERT_EQ(reg::SetString(key, "DatabaseUser", site_.user()), reg::kOk);
  ASSERT_EQ(reg::SetString(key, "DatabasePassword", site_.password()), reg::kOk);
  ASSERT_EQ(reg::SetDword(key, "DatabasePort", site_.port()), reg::kOk);
  // The setting is read from the registry at each call, so new values count at once, without a
  // restart or a reload.
  const ExamSiteAccount configured = client::db::ExamSiteAccountSetting();
  EXPECT_EQ(configured.user, site_.user());
  EXPECT_EQ(configured.password, site_.password());
  EXPECT_EQ(configured.port, site_.port());
  ExamSiteConnection other;
  std::string error;
  // The values must work as well as match: the configured account opens a second connection beside
  // the fixture's.
  EXPECT_TRUE(other.Open(site_.host(), site_.database(), configured, &error)) << error;

  // A port out of range keeps the standard one.
  ASSERT_EQ(reg::SetDword(key, "DatabasePort", 70000), reg::kOk);
  // GetDword succeeds with 70000, but the check for 1 to 65535 rejects it, so the port keeps its
  // default. The other two values are still set and do not matter here.
  EXPECT_EQ(client::db::ExamSiteAccountSetting().port, 3306u);
  reg::CloseKey(key);
}

TEST_F(ExamSiteDbTest, NothingAttachedFails) {
  // A separate object with nothing attached; the fixture's open connection does not help it.
  CExamSiteDb loose;
  EnvRuleInfo info{};
  EXPECT_FALSE(loose.LoadTestEnvSet(&info));
  EXPECT_EQ(loose.GetLastErrorText(), "数据库未连接!");
  // A writer gives the same text as the reader above. Disconnect below has a text of its own for
  // the same state.
  EXPECT_FALSE(loose.SetStudentProNum("T1", "1", 2));
  EXPECT_EQ(loose.GetLastErrorText(), "数据库未连接!");
  EXPECT_FALSE(loose.Disconnect());
  EXPECT_EQ(loose.GetLastErrorText(), "数据库并未连接!Can't DisConnect");
}

TEST_F(ExamSiteDbTest, TestEnvSetNeedsExactlyOneRowAndLeavesTheRecordOtherwise) {
  EnvRuleInfo info;
  // A fill other than zero makes each stray write visible and tells a field that was set to 0 from
  // one that was left alone.
  std::memset(&info, 0x5a, sizeof info);
  EnvRuleInfo before = info;
  // The table starts out empty, so both readers meet a count of 0.
  EXPECT_FALSE(db_.CheckTestEnvSet());
  EXPECT_FALSE(db_.LoadTestEnvSet(&info));
  EXPECT_EQ(db_.GetLastErrorText(), "TestEnvSet数据集返回记录数!=1,为0条");
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);

  // Two rows are refused like none, and neither of them may leak into the record.
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, EnvValue21) values ('E1', 2), ('E2', 1)"));
  EXPECT_FALSE(db_.LoadTestEnvSet(&info));
  EXPECT_EQ(db_.GetLastErrorText(), "TestEnvSet数据集返回记录数!=1,为2条");
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);

  // Backslashes are halved twice, by C++ and by SQL: four in this source are one in the stored
  // path D:\Exam\. One row is left after the delete, so the reads now succeed.
  ASSERT_TRUE(site_.Sql("delete from testenvset where ExamID='E2'; update testenvset set PaperFolder='D:\\\\Exam\\\\',"
                        " EnvText20='全国计算机考试', TestSets='00120', EnvValue24=NULL"));
  EXPECT_TRUE(db_.CheckTestEnvSet());
  ASSERT_TRUE(db_.LoadTestEnvSet(&info)) << db_.GetLastErrorText();
  EXPECT_STREQ(info.ExamID, "E1");
  EXPECT_STREQ(info.PaperFolder, "D:\\Exam\\");
  EXPECT_STREQ(info.EnvText20, "全国计算机考试");
  EXPECT_STREQ(info.TestSets, "00120");
  EXPECT_EQ(info.EnvValue21, 2);
  // An integer behaves differently from a text on NULL: it is set to 0, although the record held
  // the fill.
  EXPECT_EQ(info.EnvValue24, 0);   // NULL integer
  // NULL texts keep what the record held.
  EXPECT_EQ(std::memcmp(info.EnvText1, before.EnvText1, sizeof info.EnvText1), 0);
  // Compared as bytes, since the fill has no terminating zero at which a string comparison would
  // stop.
  EXPECT_EQ(std::memcmp(info.EnvText23, before.EnvText23, sizeof info.EnvText23), 0);
}

// A text too long for its field must fail and name the column, since a shortened ExamID would be
// taken for a valid one.
TEST_F(ExamSiteDbTest, OverlongColumnIsRefusedNotCut) {
  // The column is widened first so that the server itself accepts the 21 characters and the limit
  // met is that of the record.
  ASSERT_TRUE(site_.Sql("alter table testenvset modify ExamID varchar(60); insert into testenvset (ExamID) values "
                        "('123456789012345678901')"));
  EnvRuleInfo info{};
  EXPECT_FALSE(db_.LoadTestEnvSet(&info));
  EXPECT_NE(db_.GetLastErrorText().find("ExamID"), std::string::npos);
  // The record began as zeros, so a zero first byte shows that not even the start of the value was
  // copied.
  EXPECT_EQ(info.ExamID[0], '\0');
}

TEST_F(ExamSiteDbTest, ScenesByDateSlotAndState) {
  // The third row shares slot, date and State 1 with the first and differs by its flag T2; a query
  // that forgot the flag would find two rows. The last value of each row is State.
  ASSERT_TRUE(site_.Sql("insert into sceneno values ('T1','3',2026,12,14,0,0,11,30,5,9,1), "
                        "('T1','4',2026,12,14,0,0,13,0,1,2,0), ('T2','3',2026,12,14,0,0,1,1,1,1,1)"));
  EnvRuleEntry entry{};
  ASSERT_TRUE(db_.GetSceneByDate("T1", "3", 2026, 12, 14, &entry)) << db_.GetLastErrorText();
  EXPECT_STREQ(entry.TestCCID, "3");
  // Distinct numbers in the row show that columns land in their own fields: 11 and 9 come from the
  // first row, 13 below from the second.
  EXPECT_EQ(entry.SceneValue7, 11);
  EXPECT_EQ(entry.SceneValue10, 9);
  EXPECT_EQ(entry.SceneValue11, 1);
  // The slot is passed as the number 4 and finds the row stored with '4'. The same entry is used
  // again, so the values checked after it must have been overwritten.
  ASSERT_TRUE(db_.GetSceneByCCID("T1", &entry, 4));
  EXPECT_EQ(entry.SceneValue7, 13);
  EXPECT_EQ(entry.SceneValue11, 0);
  ASSERT_TRUE(db_.GetActiveScene("T1", &entry));
  EXPECT_STREQ(entry.TestCCID, "3");
  EXPECT_FALSE(db_.GetSceneByDate("T1", "9", 2026, 12, 14, &entry));
  // "::0" is ":%s:%d" with an empty library text and number 0, because the query itself went well.
  EXPECT_EQ(db_.GetLastErrorText(), "SceneNo数据集返回记录数不!=1,为0条 ::0");
  // Sets all three rows active; the count below is 2, not 3, because the T2 row stays outside the
  // query.
  ASSERT_TRUE(site_.Sql("update sceneno set State=1"));
  EXPECT_FALSE(db_.GetActiveScene("T1", &entry));
  EXPECT_EQ(db_.GetLastErrorText(), "ActiveScene数据集返回记录数不!=1,为2条 ::0");
}

// Checks the mapping of columns to fields, with a different number for each integer, and the blobs
// that stay in the object beside the record.
TEST_F(ExamSiteDbTest, StudentRecordAndBlobs) {
  // The Mark bytes hold a zero and 0x27, the quote, so a copy that stopped at a zero or mishandled
  // quotes would show.
  AddStudent("0001", ", ExamineeName='" + std::string("张三") + "', CurrCode=2, Code=3, TestID=12, EMkCode=7,"
                     " delay=15, UEndTime='10:30', Mark=x'00ff27', MarkLog='log'");
  StudentInfoRecord record{};
  ASSERT_TRUE(db_.GetStudentInfo("T1", "0001", &record)) << db_.GetLastErrorText();
  EXPECT_STREQ(record.ExamineeID, "0001");
  EXPECT_STREQ(record.ExamineeName, "张三");
  EXPECT_EQ(record.CurrCode, 2);
  EXPECT_EQ(record.Code, 3);
  EXPECT_EQ(record.TestID, 12);
  EXPECT_EQ(record.EMkCode, 7);
  EXPECT_EQ(record.ExtraMinutes, 15);
  EXPECT_STREQ(record.StudentText16, "10:30");
  // The expected value needs its length of 3: as a plain C string it would end at its first byte
  // and be empty.
  EXPECT_EQ(db_.FirstBlob(), std::string("\x00\xff\x27", 3));
  EXPECT_EQ(record.firstBlobSize, 3u);
  EXPECT_EQ(db_.SecondBlob(), "log");
  // An unknown candidate is an error with the count 0 in its text, which here has no library part.
  EXPECT_FALSE(db_.GetStudentInfo("T1", "0002", &record));
  EXPECT_EQ(db_.GetLastErrorText(), "StudentInfo数据集返回记录数不!=1,为0条");
}

TEST_F(ExamSiteDbTest, SmallReaders) {
  // One row in each table that the readers below need; several statements go through a single Sql
  // call. The time is stored with blanks around it on purpose.
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, examdiscipline, examnotice, patchversion) values "
                        "('E1', '纪律', '须知', '123'); insert into studentinfopet (testflag, ExamineeID, IDNumber) "
                        "values ('T1','0001','ID-9'); insert into electmodcode values ('T1', 4, 'ab', '模块');"
                        "insert into computerinfo values ('10.0.0.7','7','pc7',1,1,1234567,5);"
                        "insert into systemstate values ('002', ' 2026-12-14 08:00:00 ')"));
  std::string text;
  ASSERT_TRUE(db_.GetExamDiscipline("E1", &text));
  EXPECT_EQ(text, "纪律");
  ASSERT_TRUE(db_.GetExamNotice("E1", &text));
  EXPECT_EQ(text, "须知");
  ASSERT_TRUE(db_.GetServerPatchVersion("E1", &text));
  EXPECT_EQ(text, "123");
  // An ExamID that is not there is a failure, not an empty version.
  EXPECT_FALSE(db_.GetServerPatchVersion("E9", &text));
  EXPECT_EQ(db_.GetLastErrorText(), "GetServerPatchVersion数据集返回记录数不!=1,为0条 ::0");
  ASSERT_TRUE(db_.GetIDNumberFromStudentInfoPet("T1", "0001", &text));
  EXPECT_EQ(text, "ID-9");
  ElectModRecord module{};
  ASSERT_TRUE(db_.GetElectModCode("T1", 4, &module));
  EXPECT_EQ(module.ElectiveMkCode, 4);
  EXPECT_STREQ(module.ElectModText3, "模块");
  ComputerRecord computer{};
  ASSERT_TRUE(db_.GetComputerInfo("10.0.0.7", &computer));
  EXPECT_STREQ(computer.ComputerText2, "pc7");
  EXPECT_EQ(computer.ComputerValue5, 1234567);
  // Starts at -1 so that the 1 checked below must have come from the row.
  int flag = -1;
  ASSERT_TRUE(db_.GetComputerQuesseled("10.0.0.7", "", &flag));
  EXPECT_EQ(flag, 1);
  ASSERT_TRUE(db_.GetServerTime(&text));
  // The blanks stored around the time have been trimmed.
  EXPECT_EQ(text, "2026-12-14 08:00:00");

  // No rows is a success here, unlike in the one-row readers, and the empty list replaces the time
  // still held in text.
  EXPECT_TRUE(db_.GetInputControlStr(&text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(site_.Sql("insert into inputmethod values ('拼音'), ('五笔')"));
  EXPECT_TRUE(db_.GetInputControlStr(&text));
  // The last name is followed by a comma too, so splitting the text at commas leaves an empty
  // piece at the end.
  EXPECT_EQ(text, "拼音,五笔,");
}

// The writers count the rows they matched: 1 is a success, and 0 gives a text with the count.
TEST_F(ExamSiteDbTest, OneRowUpdatesAndTheirCountTexts) {
  AddStudent("0001", ", CurrCode=1");
  // The expected state is 0 but 1 is stored, so the update matches no row; the next check shows
  // that the state stayed 1. This is how a caller changes a state only if nobody changed it
  // before.
  EXPECT_FALSE(db_.SetStudentCurrentState("T1", "0001", 2, 0));
  EXPECT_EQ(db_.GetLastErrorText(), "数据库StudentCurrentState_update影响记录数异常，影响记录数为0");
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "1\n");
  // With the right expected state the same change goes through, from 1 to 2.
  EXPECT_TRUE(db_.SetStudentCurrentState("T1", "0001", 2, 1)) << db_.GetLastErrorText();
  EXPECT_TRUE(db_.SetStudentCurrentState("T1", "0001", 2));  // same value: the row matches (found rows)
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "2\n");

  EXPECT_TRUE(db_.SetStudentScrollPackSize("T1", "0001", 4096));
  EXPECT_TRUE(db_.SetStudentAbnormalState("T1", "0001", "2"));
  EXPECT_TRUE(db_.SetStudentReadyInfo("T1", "0001", "10.0.0.7", "pc7", 3));
  // Repeated with equal values: it still counts one row, because the connection is opened with
  // CLIENT_FOUND_ROWS. Without that flag the server would report 0 changed rows and the call would
  // fail.
  EXPECT_TRUE(db_.SetStudentReadyInfo("T1", "0001", "10.0.0.7", "pc7", 3));
  EXPECT_TRUE(db_.SetStudentTestCCIDInfo("T1", "0001", "3", "08:00", "10:00", "2026-12-14"));
  EXPECT_TRUE(db_.SetStudentScrollIDInfo("T1", "0001", 12));
  EXPECT_TRUE(db_.SetStudentProNum("T1", "0001", 5));
  EXPECT_TRUE(db_.SetStudentUStartTime("T1", "0001", "08:01"));
  EXPECT_TRUE(db_.SetStudentUEndTime("T1", "0001", "09:59"));
  // Shows which column each writer fills, which its name does not always tell: the pack size 4096
  // goes to Remark and the abnormal state to Code.
  EXPECT_EQ(site_.Rows("select Remark, Code, IpAddr, WSDirect, TestNum, TestCCID, StartTime, EndTime, ExamDate, "
                       "TestID, ProNum, UStartTime, UEndTime from studentinfo"),
            "4096\t2\t10.0.0.7\tpc7\t3\t3\t08:00\t10:00\t2026-12-14\t12\t5\t08:01\t09:59\n");

  // The call is stored, not run, so that the loop can compare the error text directly after it,
  // before the next call replaces it.
  struct Case {
    std::function<bool()> call;
    const char* text;
  };
  // No candidate has the id "9", so each update matches 0 rows. The texts are written out in full
  // because they differ in small ways: that of SetStudentProNum has no "_update", and that of
  // SetStudentTestCCIDInfo ends in "。".
  const Case missing[] = {
      {[&] { return db_.SetStudentScrollPackSize("T1", "9", 1); },
       "数据库SetStudentScrollPackSize_update影响记录数异常，影响记录数为0"},
      {[&] { return db_.SetStudentAbnormalState("T1", "9", "2"); },
       "数据库SetStudentAbnormalState_update影响记录数异常，影响记录数为0"},
      {[&] { return db_.SetStudentReadyInfo("T1", "9", "a", "b", 1); },
       "数据库SetStudentReadyInfo_update影响记录数异常，影响记录数为0"},
      {[&] { return db_.SetStudentTestCCIDInfo("T1", "9", "1", "", "", ""); },
       "数据库SetStudentTestCCIDInfo_update影响记录数异常，影响记录数为0。"},
      {[&] { return db_.SetStudentScrollIDInfo("T1", "9", 1); },
       "数据库SetStudentScrollIDInfo_update影响记录数异常，影响记录数为0"},
      {[&] { return db_.SetStudentProNum("T1", "9", 1); }, "数据库SetStudentProNum影响记录数异常，影响记录数为0"},
      {[&] { return db_.SetStudentUStartTime("T1", "9", "x"); },
       "数据库SetStudentUStartTime_update影响记录数异常，影响记录数为0"},
      {[&] { return db_.SetStudentUEndTime("T1", "9", "x"); },
       "数据库SetStudentUEndTime_update影响记录数异常，影响记录数为0"},
  };
  for (const Case& c : missing) {
    EXPECT_FALSE(c.call());
    EXPECT_EQ(db_.GetLastErrorText(), c.text);
  }
}

TEST_F(ExamSiteDbTest, MarkInfoRoundTripsAndReset) {
  AddStudent("0001", ", ExamDate='2026-12-14', TestCCID='3', TestNum=4, UEndTime='09:59', CurrCode=3");
  // The six mark bytes are 00, quote, backslash, 1A, double quote and FF, mostly bytes that need
  // escaping in SQL. The log is 3000 quotes (0x27), which escaping makes twice as long in the
  // statement but not in the table.
  std::string mark("\x00'\\\x1a\"\xff", 6), log(3000, '\x27');
  ASSERT_TRUE(db_.SetStudentMarkInfo("T1", "0001", "SCORE", log, mark, "88", 42)) << db_.GetLastErrorText();
  // Mark is read as hex because its raw bytes would not pass cleanly through the client's text
  // output.
  EXPECT_EQ(site_.Rows("select hex(Mark), length(MarkLog), HMark, TypewriteSpeed, LimitUseTime from studentinfo"),
            "00275C1A22FF\t3000\tSCORE\t88\t42\n");
  std::string score, got, code, testNum;
  ASSERT_TRUE(db_.GetStudentMarkInfo("T1", "0001", &score, &got, &code, &testNum)) << db_.GetLastErrorText();
  EXPECT_EQ(score, "SCORE");
  EXPECT_EQ(got, mark);
  EXPECT_EQ(testNum, "4");
  // The parts are 0001, 3, 2026-12-14, T1 and 09:59; the first three take 15 characters, which
  // leaves room for just the T of the flag.
  EXPECT_EQ(code, "000132026-12-14T");  // id, slot, date, flag, end time, cut to 16
  EXPECT_EQ(code.size(), 16u);

  // The 60000 quotes fit the limit of 102400 as they are, but not once they are escaped to 120000
  // bytes. The text names MarkLog, so the Mark update before it went through.
  EXPECT_FALSE(db_.SetStudentMarkInfo("T1", "0001", "S", std::string(60000, '\''), mark, "1", 1));
  EXPECT_EQ(db_.GetLastErrorText().rfind("更新MarkLog BlobField失败:", 0), 0u);

  // Without the slot the exam date stays, while the state goes to 0 and mark and score become
  // empty. They are empty and not NULL, which the client would print as the word NULL.
  EXPECT_TRUE(db_.ResetStudentInfo("T1", "0001", false));
  EXPECT_EQ(site_.Rows("select ExamDate, CurrCode, length(Mark), HMark from studentinfo"), "2026-12-14\t0\t0\t\n");
  // With the slot the date is emptied as well and TestCCID becomes 0.
  EXPECT_TRUE(db_.ResetStudentInfo("T1", "0001", true));
  EXPECT_EQ(site_.Rows("select ExamDate, TestCCID from studentinfo"), "\t0\n");
}

TEST_F(ExamSiteDbTest, InsertStudentInfoRegistersOrMatches) {
  // A new candidate gets a row in both tables, with the id also serving as ExamCertID and
  // IDNumber. The 8, the 0 and the TestCenterId checked below were not passed in.
  ASSERT_TRUE(db_.InsertStudentInfo("T1", "0007", "李四", "School A")) << db_.GetLastErrorText();
  EXPECT_EQ(site_.Rows("select ExamCertID, ExamineeName, SchoolName, EMkCode, Code from studentinfo"),
            "0007\t李四\tSchool A\t8\t0\n");
  EXPECT_EQ(site_.Rows("select IDNumber, TestCenterId from studentinfopet"), "0007\t1010001001\n");
  // A candidate who is already there succeeds if name and school agree; blanks around the name and
  // the case of letters do not count.
  EXPECT_TRUE(db_.InsertStudentInfo("T1", "0007", " 李四 ", "school a"));
  // Another school for the same id is refused, and the stored row is neither doubled nor replaced.
  EXPECT_FALSE(db_.InsertStudentInfo("T1", "0007", "李四", "School B"));
  EXPECT_EQ(site_.Rows("select count(*) from studentinfo"), "1\n");
  // Puts in a second row behind the method's back: with two rows it cannot tell which to compare,
  // so it fails with the count although the data given are right.
  AddStudent("0007");
  EXPECT_FALSE(db_.InsertStudentInfo("T1", "0007", "李四", "School A"));
  EXPECT_EQ(db_.GetLastErrorText(), "StudentInfo数据集返回记录数!=1,为2条");
}

TEST_F(ExamSiteDbTest, ComputerRegistration) {
  // An unknown address is inserted, and IpTail is what follows its last dot, here 37.
  ASSERT_TRUE(db_.SetComputerInfo("192.168.1.37", "pc37", 0)) << db_.GetLastErrorText();
  EXPECT_EQ(site_.Rows("select IpAddr, IpTail, WSDirect, State from computerinfo"), "192.168.1.37\t37\tpc37\t0\n");
  // A known address is updated in place: the state changes and the count stays 1.
  ASSERT_TRUE(db_.SetComputerInfo("192.168.1.37", "pc37", 1));
  EXPECT_EQ(site_.Rows("select State, count(*) from computerinfo"), "1\t1\n");
  // Setting the flag for an unknown computer registers it too, with State 0.
  ASSERT_TRUE(db_.SetComputerQuesseled("192.168.1.38", "pc38", 1));
  EXPECT_EQ(site_.Rows("select IpTail, State, IsQuesseled from computerinfo where IpAddr='192.168.1.38'"),
            "38\t0\t1\n");
  // A second row for the address makes the target ambiguous, so the call fails with the count 2
  // instead of updating both.
  ASSERT_TRUE(site_.Sql("insert into computerinfo (IpAddr) values ('192.168.1.37')"));
  EXPECT_FALSE(db_.SetComputerInfo("192.168.1.37", "pc37", 1));
  EXPECT_EQ(db_.GetLastErrorText(), "SetComputerInfo数据集返回记录数异常,为2条");
}

// Texts travel as GBK both ways: the bytes the server stores are the GBK
// bytes (hex as Python's codec gives them), and GBK bytes the server holds
// come back unchanged.
TEST_F(ExamSiteDbTest, GbkTextRoundTrips) {
  // Written as bytes so that the check does not rest on the encoding of this source. Each
  // character takes two bytes: four for the name and eight for the school.
  const std::string name = "\xD5\xC5\xC8\xFD", school = "\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7";  // 张三, 北京大学
  ASSERT_TRUE(db_.InsertStudentInfo("T1", "0009", name, school)) << db_.GetLastErrorText();
  // hex works on the stored bytes on the server, so a conversion on the way back to the reader
  // cannot hide a wrong one on the way in.
  EXPECT_EQ(site_.Rows("select hex(ExamineeName), hex(SchoolName) from studentinfo"),
            "D5C5C8FD\tB1B1BEA9B4F3D1A7\n");
  EXPECT_TRUE(db_.InsertStudentInfo("T1", "0009", name, school));  // matched as stored

  // The _gbk prefix tells the server how to read these bytes, whatever character set the fixture's
  // own session uses.
  ASSERT_TRUE(site_.Sql("insert into studentinfo set testflag='T1', ExamineeID='0010', ExamineeName=_gbk x'C8ABB9FA'"));
  StudentInfoRecord record{};
  ASSERT_TRUE(db_.GetStudentInfo("T1", "0010", &record)) << db_.GetLastErrorText();
  EXPECT_EQ(std::string(record.ExamineeName), "\xC8\xAB\xB9\xFA");  // 全国
}

// Values holding quotes, backslashes, comment and statement marks are stored
// as they are and touch no other row.
TEST_F(ExamSiteDbTest, HostileTextsStayValues) {
  // The bystander: a statement that broke out of its quotes would change or delete this row.
  AddStudent("0001", ", ExamineeName='victim', CurrCode=1");
  // The longest of the texts below, put behind "10.0.0.", needs wider columns; otherwise the
  // length and not the quoting would decide the result.
  ASSERT_TRUE(site_.Sql("alter table computerinfo modify IpAddr varchar(60), modify IpTail varchar(60)"));
  // Each text tries another way out of a quoted value: closing the quote, a backslash that would
  // swallow the closing quote, a second statement, and comment marks.
  const std::string hostile[] = {"x' OR '1'='1", "a\\", "b'; delete from studentinfo; --", "c -- ", "d\\'; #"};
  for (const std::string& value : hostile) {
    SCOPED_TRACE(value);
    // The text serves as id, name and school at once, so it is used both in values to store and in
    // conditions.
    ASSERT_TRUE(db_.InsertStudentInfo("T1", value, value, value)) << db_.GetLastErrorText();
    // Needs exactly one matching row, so it would fail if the text widened the condition; the
    // victim's state is checked after the loop.
    EXPECT_TRUE(db_.SetStudentCurrentState("T1", value, 9));
    ASSERT_TRUE(db_.SetComputerInfo("10.0.0." + value, value, 1)) << db_.GetLastErrorText();
    // The fixture's statement is plain SQL put together here, so the text has to be quoted for it
    // separately.
    EXPECT_EQ(site_.Rows("select count(*) from computerinfo where WSDirect='" + velmora::test::SqlQuoted(value) + "'"), "1\n");
    StudentInfoRecord record{};
    ASSERT_TRUE(db_.GetStudentInfo("T1", value, &record));
    EXPECT_EQ(std::string(record.ExamineeName), value);
  }
  EXPECT_EQ(site_.Rows("select ExamineeName, CurrCode from studentinfo where ExamineeID='0001'"), "victim\t1\n");
  // The victim and the five texts, so nothing was deleted and nothing inserted twice.
  EXPECT_EQ(site_.Rows("select count(*) from studentinfo"), "6\n");
  // Four backslashes here reach SQL as two and mean one stored backslash. On the way back the
  // client prints that one as two, so the expected output holds two again.
  EXPECT_EQ(site_.Rows("select WSDirect from computerinfo where IpAddr='10.0.0.a\\\\'"), "a\\\\\n");
}

// One method call with the error text it must leave. The name goes into the trace, so that a
// failure inside a loop tells which case it was.
struct TextCase {
  const char* name;
  std::function<bool(CExamSiteDb&)> call;
  const char* text;  // a format taking the library's error text and number, or the whole text
};

// Readers that find no row name the count (and, where the text says so, the
// library's empty error text and 0).
TEST_F(ExamSiteDbTest, RowCountTextsOfEveryOneRowReader) {
  EnvRuleEntry entry{};
  ComputerRecord computer{};
  ElectModRecord module{};
  std::string text, mark, code, testNum;
  int flag = 0;
  // The tables exist but are empty, so the queries succeed and only the row count fails.
  // GetSceneByCCID is listed with the ActiveScene text because that is the one it uses. The text
  // for GetIDNumberFromStudentInfoPet has no library part and so no "::0".
  const TextCase cases[] = {
      {"GetSceneByCCID", [&](CExamSiteDb& db) { return db.GetSceneByCCID("T1", &entry, 4); },
       "ActiveScene数据集返回记录数不!=1,为0条 ::0"},
      {"GetComputerInfo", [&](CExamSiteDb& db) { return db.GetComputerInfo("10.0.0.1", &computer); },
       "PC数据集返回记录数不!=1,为0条 ::0"},
      {"GetIDNumberFromStudentInfoPet",
       [&](CExamSiteDb& db) { return db.GetIDNumberFromStudentInfoPet("T1", "1", &text); },
       "GetIDNumberFromStudentInfoPet数据集返回记录数不!=1,为0条"},
      {"GetElectModCode", [&](CExamSiteDb& db) { return db.GetElectModCode("T1", 4, &module); },
       "GetElectModCode数据集返回记录数不!=1,为0条 ::0"},
      {"GetExamDiscipline", [&](CExamSiteDb& db) { return db.GetExamDiscipline("E1", &text); },
       "GetExamDiscipline数据集返回记录数不!=1,为0条 ::0"},
      {"GetExamNotice", [&](CExamSiteDb& db) { return db.GetExamNotice("E1", &text); },
       "GetExamNotice数据集返回记录数不!=1,为0条 ::0"},
      {"GetComputerQuesseled", [&](CExamSiteDb& db) { return db.GetComputerQuesseled("10.0.0.1", "", &flag); },
       "GetComputerQuesseled数据集返回记录数不!=1,为0条 ::0"},
      {"GetStudentMarkInfo",
       [&](CExamSiteDb& db) { return db.GetStudentMarkInfo("T1", "1", &text, &mark, &code, &testNum); },
       "GetStudentMarkInfo数据集返回记录数不!=1,为0条 ::0"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same db_ serves all cases; each failure must replace the text of the one before.
    EXPECT_FALSE(c.call(db_));
    EXPECT_EQ(db_.GetLastErrorText(), c.text);
  }
}

// With the tables gone every statement fails on the server: each method
// leaves its own query text with the library's error text and number
// (1146, no such table).
TEST_F(ExamSiteDbTest, QueryTextsOfEveryReaderAndWriter) {
  // The connection stays good, so the failures come from the server's answer and not from a lost
  // connection.
  ASSERT_TRUE(site_.Sql("drop table testenvset, sceneno, computerinfo, studentinfo, studentinfopet, electmodcode, "
                        "inputmethod, systemstate, traceinfo"));
  EnvRuleInfo info{};
  EnvRuleEntry entry{};
  ComputerRecord computer{};
  StudentInfoRecord student{};
  ElectModRecord module{};
  std::string text, mark, code, testNum;
  int flag = 0;
  // Methods that send several statements fail at their first one: SetStudentMarkInfo therefore
  // shows its Mark text, and GetStudentMarkInfo the one for HMark. Many writers share "数据库查询失败",
  // so for them the text does not name the method.
  const TextCase cases[] = {
      {"CheckTestEnvSet", [&](CExamSiteDb& db) { return db.CheckTestEnvSet(); }, "数据库TestEnvSet查询失败:%s:%d"},
      {"LoadTestEnvSet", [&](CExamSiteDb& db) { return db.LoadTestEnvSet(&info); }, "数据库TestEnvSet查询失败:%s:%d"},
      {"GetSceneByDate", [&](CExamSiteDb& db) { return db.GetSceneByDate("T1", "3", 2026, 12, 14, &entry); },
       "SceneNo查询失败:%s:%d"},
      {"GetSceneByCCID", [&](CExamSiteDb& db) { return db.GetSceneByCCID("T1", &entry, 3); },
       "ActiveScene查询失败:%s:%d"},
      {"GetActiveScene", [&](CExamSiteDb& db) { return db.GetActiveScene("T1", &entry); }, "ActiveScene查询失败:%s:%d"},
      {"GetComputerInfo", [&](CExamSiteDb& db) { return db.GetComputerInfo("10.0.0.1", &computer); },
       "PC查询失败:%s:%d"},
      {"GetStudentInfo", [&](CExamSiteDb& db) { return db.GetStudentInfo("T1", "1", &student); },
       "StudentInfo查询失败:%s:%d"},
      {"GetIDNumberFromStudentInfoPet",
       [&](CExamSiteDb& db) { return db.GetIDNumberFromStudentInfoPet("T1", "1", &text); },
       "GetIDNumberFromStudentInfoPet查询失败:%s:%d"},
      {"GetServerTime", [&](CExamSiteDb& db) { return db.GetServerTime(&text); }, "数据库查询失败:%s:%d"},
      {"GetElectModCode", [&](CExamSiteDb& db) { return db.GetElectModCode("T1", 4, &module); },
       "GetElectModCode查询失败:%s:%d"},
      {"GetInputControlStr", [&](CExamSiteDb& db) { return db.GetInputControlStr(&text); }, "GetInputControlStr:%s:%d"},
      {"GetExamDiscipline", [&](CExamSiteDb& db) { return db.GetExamDiscipline("E1", &text); },
       "GetExamDiscipline:%s:%d"},
      {"GetExamNotice", [&](CExamSiteDb& db) { return db.GetExamNotice("E1", &text); }, "GetExamNotice:%s:%d"},
      {"GetServerPatchVersion", [&](CExamSiteDb& db) { return db.GetServerPatchVersion("E1", &text); },
       "GetServerPatchVersion:%s:%d"},
      {"GetComputerQuesseled", [&](CExamSiteDb& db) { return db.GetComputerQuesseled("10.0.0.1", "", &flag); },
       "GetComputerQuesseled查询失败:%s:%d"},
      {"GetStudentMarkInfo",
       [&](CExamSiteDb& db) { return db.GetStudentMarkInfo("T1", "1", &text, &mark, &code, &testNum); },
       "获取HMark Field失败:%s:%d"},
      {"SetStudentCurrentState", [&](CExamSiteDb& db) { return db.SetStudentCurrentState("T1", "1", 2, 1); },
       "数据库查询失败:%s:%d"},
      {"SetStudentScrollPackSize", [&](CExamSiteDb& db) { return db.SetStudentScrollPackSize("T1", "1", 9); },
       "数据库查询失败:%s:%d"},
      {"SetStudentAbnormalState", [&](CExamSiteDb& db) { return db.SetStudentAbnormalState("T1", "1", "2"); },
       "数据库查询失败:%s:%d"},
      {"SetStudentReadyInfo", [&](CExamSiteDb& db) { return db.SetStudentReadyInfo("T1", "1", "a", "b", 1); },
       "数据库查询失败:%s:%d"},
      {"SetStudentTestCCIDInfo",
       [&](CExamSiteDb& db) { return db.SetStudentTestCCIDInfo("T1", "1", "3", "08:00", "10:00", "2026-12-14"); },
       "数据库查询失败:%s:%d"},
      {"SetStudentScrollIDInfo", [&](CExamSiteDb& db) { return db.SetStudentScrollIDInfo("T1", "1", 1); },
       "数据库查询失败:%s:%d"},
      {"SetStudentProNum", [&](CExamSiteDb& db) { return db.SetStudentProNum("T1", "1", 1); }, "数据库查询失败:%s:%d"},
      {"SetStudentUStartTime", [&](CExamSiteDb& db) { return db.SetStudentUStartTime("T1", "1", "x"); },
       "数据库查询失败:%s:%d"},
      {"SetStudentUEndTime", [&](CExamSiteDb& db) { return db.SetStudentUEndTime("T1", "1", "x"); },
       "数据库查询失败:%s:%d"},
      {"SetStudentMarkInfo", [&](CExamSiteDb& db) { return db.SetStudentMarkInfo("T1", "1", "S", "L", "M", "1", 1); },
       "更新Mark BlobField失败:%s:%d"},
      {"ResetStudentInfo", [&](CExamSiteDb& db) { return db.ResetStudentInfo("T1", "1", true); },
       "数据库查询失败:%s:%d"},
      {"InsertStudentInfo", [&](CExamSiteDb& db) { return db.InsertStudentInfo("T1", "1", "a", "b"); },
       "数据库查询失败:%s:%d"},
      {"SetComputerInfo", [&](CExamSiteDb& db) { return db.SetComputerInfo("10.0.0.1", "pc", 0); },
       "数据库SetComputerInfo查询失败:%s:%d"},
      {"SetComputerQuesseled", [&](CExamSiteDb& db) { return db.SetComputerQuesseled("10.0.0.1", "pc", 1); },
       "数据库SetComputerQuesseled查询失败:%s:%d"},
  };
  MYSQL* handle = connection_.handle();
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.call(db_));
    // The library keeps the error of the last call on the handle, so it is read before another
    // statement runs. It is an ASSERT because the comparison below takes 1146 for granted.
    ASSERT_EQ(mysql_errno(handle), 1146u);
    // Makes sure that the library's text is really there; two empty texts would also compare equal
    // below.
    EXPECT_NE(std::string(mysql_error(handle)).find("doesn't exist"), std::string::npos);
    // The expected text is built from the handle's own message, since that names the database and
    // the table and so differs from run to run.
    EXPECT_EQ(db_.GetLastErrorText(), client::db::PrintfText(c.text, mysql_error(handle), 1146));
  }
}

// A connection the server has ended is opened again by the next
// statement, which goes through on the new one.
TEST_F(ExamSiteDbTest, AConnectionTheServerEndedIsOpenedAgain) {
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID) values ('E1')"));
  // Taken before the kill, as the handle later reports the id of its new session.
  unsigned long id = mysql_thread_id(connection_.handle());
  // Sent through the fixture, so the client's connection learns nothing of it until its next
  // statement.
  ASSERT_TRUE(site_.Sql("kill " + std::to_string(id)));
  EnvRuleInfo info{};
  // Nothing is opened or attached again here: the reconnect option set in Open lets the library do
  // it under the same handle.
  EXPECT_TRUE(db_.LoadTestEnvSet(&info)) << db_.GetLastErrorText();
  EXPECT_STREQ(info.ExamID, "E1");
  // A different id proves that the answer came over a new session and that the kill had taken
  // effect.
  EXPECT_NE(mysql_thread_id(connection_.handle()), id);
}

}  // namespace
