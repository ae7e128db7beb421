// The exam-site connection when the server stops answering, as when its
// cable is pulled or it reboots: the tests' MariaDB server behind a relay
// whose cable the test pulls (tests/testkit/tcp_relay.h), and a port that
// answers no connection attempt. Each wait ends within its limit, where the
// system alone would wait two minutes to connect and a quarter of an hour
// for an answer.
#include "client/db/exam_site_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "client/db/exam_site_db.h"
#include "client/db/site_account_testutil.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/testkit/held_port.h"
#include "tests/testkit/tcp_relay.h"

namespace {

using client::db::CExamSiteDb;
using client::db::ExamSiteAccount;
using client::db::ExamSiteConnection;
using Clock = std::chrono::steady_clock;

// The longest a test lets a call run before it frees it itself.
constexpr auto kGuard = std::chrono::seconds(60);

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The test's database behind a relay of the test's own, and the client's
// connection to it through the relay, a first statement through.
struct RelayedSite {
  velmora::test::ExamSiteTestDb site;
  std::optional<velmora::test::TcpRelay> relay;
  ExamSiteConnection connection;
  CExamSiteDb db;
};

void Connect(RelayedSite& s, const char* prefix) {
  std::string why;
  if (!s.site.Create(prefix, &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
  ASSERT_TRUE(s.site.Sql("insert into testenvset (ExamID) values ('T1')"));
  s.relay.emplace(static_cast<int>(s.site.port()));
  ASSERT_GT(s.relay->port(), 0);
  ExamSiteAccount account = client::test::SiteAccount(s.site);
  account.port = static_cast<unsigned>(s.relay->port());
  std::string error;
  ASSERT_TRUE(s.connection.Open("127.0.0.1", s.site.database(), account, &error)) << error;
  s.db.AttachConnection(s.connection.handle());
  ASSERT_TRUE(s.db.CheckTestEnvSet());
}

TEST(ExamSiteConnectionTest, AQueryToAServerThatStopsAnsweringFailsWithinTheReadLimit) {
  RelayedSite s;
  ASSERT_NO_FATAL_FAILURE(Connect(s, "velmora_cut"));
  if (IsSkipped()) return;
  std::optional<velmora::test::TcpRelay>& relay = s.relay;
  CExamSiteDb& db = s.db;

  relay->Cut();
  const Clock::time_point start = Clock::now();
  auto query = std::async(std::launch::async, [&] { return db.CheckTestEnvSet(); });
  const bool ended = query.wait_for(kGuard) == std::future_status::ready;
  const int64_t took = MsSince(start);
  if (!ended) relay.reset();  // the relay's end closes the connection
  EXPECT_TRUE(ended) << "the query still waits after " << took << " ms";
  EXPECT_FALSE(query.get());
  EXPECT_LE(took, 12000);  // 10 s without an answer, and slack
}

// The cable is pulled past the read limit and put back while the client
// keeps its connection object: the statement that gave up left the
// connection closed; one made while the server still answers nothing
// tries to open it again within the connect limit and fails as not
// reached; once the server answers, the next statement opens it again on
// the same handle, with its character set, and goes through.
TEST(ExamSiteConnectionTest, AConnectionLostPastTheReadLimitOpensAgainOnceTheServerAnswers) {
  RelayedSite s;
  ASSERT_NO_FATAL_FAILURE(Connect(s, "velmora_back"));
  if (IsSkipped()) return;
  std::optional<velmora::test::TcpRelay>& relay = s.relay;
  CExamSiteDb& db = s.db;
  MYSQL* const handle = s.connection.handle();
  EXPECT_FALSE(db.Unreachable());

  relay->Cut();
  auto timed = [&](int64_t* took) {
    const Clock::time_point start = Clock::now();
    auto query = std::async(std::launch::async, [&] { return db.CheckTestEnvSet(); });
    const bool ended = query.wait_for(kGuard) == std::future_status::ready;
    *took = MsSince(start);
    if (!ended) relay.reset();  // the relay's end closes the connection
    return ended && query.get();
  };
  int64_t took = 0;
  EXPECT_FALSE(timed(&took));
  EXPECT_TRUE(db.Unreachable()) << db.GetLastErrorText();
  EXPECT_EQ(db.GetLastErrorText().rfind("数据库TestEnvSet查询失败:", 0), 0u) << db.GetLastErrorText();
  EXPECT_LE(took, 12000);  // 10 s without an answer, and slack
  EXPECT_FALSE(timed(&took));
  EXPECT_TRUE(db.Unreachable()) << db.GetLastErrorText();
  EXPECT_LE(took, 7000);  // one attempt to connect: 5 s, and slack
  ASSERT_TRUE(relay);

  ASSERT_TRUE(relay->Mend());
  EXPECT_TRUE(timed(&took)) << db.GetLastErrorText();
  EXPECT_FALSE(db.Unreachable());
  EXPECT_EQ(s.connection.handle(), handle);
  ASSERT_EQ(mysql_query(handle, "select @@character_set_client"), 0) << mysql_error(handle);
  MYSQL_RES* result = mysql_store_result(handle);
  ASSERT_NE(result, nullptr);
  MYSQL_ROW row = mysql_fetch_row(result);
  EXPECT_STREQ(row ? row[0] : nullptr, "gbk");
  mysql_free_result(result);
}

// A statement refused by the server (a table that is not there) is no
// database out of reach.
TEST(ExamSiteConnectionTest, AStatementTheServerRefusesIsNotUnreachable) {
  velmora::test::ExamSiteTestDb site;
  std::string why;
  if (!site.Create("velmora_refuse", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
  ASSERT_TRUE(site.Sql("drop table testenvset"));
  ExamSiteConnection connection;
  std::string error;
  ASSERT_TRUE(connection.Open(site.host(), site.database(), client::test::SiteAccount(site), &error)) << error;
  CExamSiteDb db;
  EXPECT_FALSE(db.CheckTestEnvSet());
  EXPECT_TRUE(db.Unreachable()) << "nothing attached";
  db.AttachConnection(connection.handle());
  EXPECT_FALSE(db.CheckTestEnvSet());
  EXPECT_FALSE(db.Unreachable()) << db.GetLastErrorText();
}

TEST(ExamSiteConnectionTest, ConnectingToAServerThatAnswersNothingFailsWithinTheConnectLimit) {
  std::optional<velmora::test::SilentTcpPort> silent(std::in_place);
  ASSERT_GT(silent->port(), 0);
  ExamSiteAccount account;
  account.port = static_cast<unsigned>(silent->port());
  ExamSiteConnection connection;
  std::string error;
  const Clock::time_point start = Clock::now();
  auto open = std::async(std::launch::async, [&] { return connection.Open("127.0.0.1", "site", account, &error); });
  const bool ended = open.wait_for(kGuard) == std::future_status::ready;
  const int64_t took = MsSince(start);
  if (!ended) silent.reset();  // refused from then on
  EXPECT_TRUE(ended) << "still connecting after " << took << " ms";
  EXPECT_FALSE(open.get());
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(error.rfind("数据库连接失败 ： ", 0), 0u) << error;
  EXPECT_LE(took, 7000);  // 5 s to connect, and slack
}

}  // namespace
