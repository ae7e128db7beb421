// CTraceInfoDb against a real MariaDB server (rows checked with the mysql
// client) and a paper folder written by the paper fixture.
#include "client/db/trace_info_db.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/db/exam_site_connection.h"
#include "client/db/site_account_testutil.h"
#include "platform/time/clock.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace {

using client::db::CTraceInfoDb;
using velmora::test::PaperDescription;
using velmora::test::PaperQuestion;

// The fixture writes the paper with this key and UpdateTraceInfo reads it with the same one.
constexpr int kKey = 0x5A;
// The client's name for the folder that WritePaper fills under root_.drive('D'); the two must stay
// in step.
const std::string kFolder = "D:\\KS";

PaperQuestion Choice(const char* standard, const char* given) {
  PaperQuestion q;
  q.text = "题目";
  q.standard = standard;
  q.candidate = given;
  return q;
}

// Gives each test its own database, a fixed clock and a paper with three groups. The tests call
// UpdateTraceInfo and then read the table through site_, not through the object under test.
class TraceInfoDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_trace", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(connection_.Open(site_.host(), site_.database(), client::test::SiteAccount(site_), &why)) << why;
    trace_.AttachConnection(connection_.handle());
    clock_.SetNow({2026, 12, 14, 1, 8, 9, 10, 0});
    platform::time::SetClock(&clock_);
    WritePaper("");
    std::strcpy(student_.testflag, "T1");
    std::strcpy(student_.ExamineeID, "2010010001");
    student_.TestID = 7;
  }
  // The clock is a member of the fixture, so the process must stop pointing at it before it is
  // destroyed.
  void TearDown() override { platform::time::SetClock(nullptr); }

  // An empty secondAnswer leaves group 0 with one of two questions answered, and "C" makes it two.
  // Groups are found by position, so the order of the push_back calls has to match the index given
  // to Item.
  void WritePaper(const char* secondAnswer) {
    PaperDescription p;
    p.candidateId = "2010010001";
    p.examFlag = "0123456789012345678";
    p.paperNumber = 7;
    p.categories.push_back({"单项选择题", 0, 0, "4", {Choice("B", "B"), Choice("C", secondAnswer)}});
    p.categories.push_back({"选择填空题", 2, 0, "2", {Choice("AB", "A ")}});
    p.categories.push_back({"Word操作题", 4, 2, "", {Choice("", "")}});
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, root_.drive('D') / "KS", &error)) << error;
  }

  // The index and type are chosen freely, so a test can also describe a group the paper does not
  // hold.
  ExamQuestionItem Item(int index, int type, const char* name) {
    ExamQuestionItem item{};
    item.categoryIndex = index;
    item.categoryType = type;
    std::strcpy(item.categoryName, name);
    item.groupSize = 2;
    item.kind = type == 4 ? 2 : 0;
    return item;
  }

  // Members are destroyed in reverse order, so trace_ goes before the connection it borrows, and
  // the connection before its database.
  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  velmora::test::ExamSiteTestDb site_;
  client::db::ExamSiteConnection connection_;
  CTraceInfoDb trace_;
  StudentInfoRecord student_{};
};

// The count goes from 1 to 2 once the second answer is written. The repeated call stores the same
// 2 again and must still succeed, with one row left in the table.
TEST_F(TraceInfoDbTest, FirstUpdateInsertsLaterOnesCount) {
  ASSERT_TRUE(trace_.UpdateTraceInfo(Item(0, 0, "单项选择题"), kKey, student_, kFolder)) << trace_.GetLastErrorText();
  EXPECT_EQ(site_.Rows("select * from traceinfo"),
            "T1\t2010010001\t7\t0\t0\t单项选择题\t2\t0\t1\t2026121408:09:10\t\n");
  WritePaper("C");
  ASSERT_TRUE(trace_.UpdateTraceInfo(Item(0, 0, "单项选择题"), kKey, student_, kFolder));
  ASSERT_TRUE(trace_.UpdateTraceInfo(Item(0, 0, "单项选择题"), kKey, student_, kFolder));  // same count again
  EXPECT_EQ(site_.Rows("select count(*), AnswerNum, RecordDate from traceinfo"), "1\t2\t2026121408:09:10\n");
}

TEST_F(TraceInfoDbTest, OperationGroupsCountOneAndOtherListsWriteNothing) {
  // The count for this type 2 group comes back as -1, which ends the update before any write and
  // without an error text.
  EXPECT_FALSE(trace_.UpdateTraceInfo(Item(1, 2, "选择填空题"), kKey, student_, kFolder));
  EXPECT_EQ(trace_.GetLastErrorText(), "");
  EXPECT_EQ(site_.Rows("select count(*) from traceinfo"), "0\n");
  ASSERT_TRUE(trace_.UpdateTraceInfo(Item(2, 4, "Word操作题"), kKey, student_, kFolder));
  EXPECT_EQ(site_.Rows("select TestTypeID, TestSeq, CZTType, AnswerNum from traceinfo"), "4\t2\t2\t1\n");
}

TEST_F(TraceInfoDbTest, CategoryNameFromThePaperIsStoredLiterally) {
  // Type 9 is neither a list nor an operation group, so the paper is not opened and the count is
  // 0. The name ends in one backslash, which the row output shows as two.
  const char* name = "x'),('a'; --\\";
  ASSERT_TRUE(trace_.UpdateTraceInfo(Item(7, 9, name), kKey, student_, kFolder)) << trace_.GetLastErrorText();
  EXPECT_EQ(site_.Rows("select TestTypeName, AnswerNum, count(*) from traceinfo"), "x'),('a'; --\\\\\t0\t1\n");
}

TEST_F(TraceInfoDbTest, FailuresGiveTheirTexts) {
  CTraceInfoDb loose;
  EXPECT_FALSE(loose.UpdateTraceInfo(Item(0, 0, "a"), kKey, student_, kFolder));
  EXPECT_EQ(loose.GetLastErrorText(), "数据库未连接!");
  // Two rows with the same key values exceed the single one that UpdateTraceInfo accepts.
  ASSERT_TRUE(site_.Sql("insert into traceinfo (testflag, ExamineeID, TestID, TestTypeID, TestSeq) values "
                        "('T1','2010010001',7,0,0), ('T1','2010010001',7,0,0)"));
  EXPECT_FALSE(trace_.UpdateTraceInfo(Item(0, 0, "a"), kKey, student_, kFolder));
  EXPECT_EQ(trace_.GetLastErrorText(), "TraceInfo_count数据集返回记录数异常,为2条");
  ASSERT_TRUE(site_.Sql("drop table traceinfo"));
  EXPECT_FALSE(trace_.UpdateTraceInfo(Item(0, 0, "a"), kKey, student_, kFolder));
  EXPECT_EQ(trace_.GetLastErrorText().rfind("数据库TraceInfo_count查询失败:", 0), 0u);
  // 1146 is the server's number for a table that does not exist.
  EXPECT_NE(trace_.GetLastErrorText().find(":1146"), std::string::npos);
}

}  // namespace
