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

TEST(ExamSiteConnectionTest, AQueryToAServerThatStopsAnsweringFailsWithinTheReadLimit) {
  velmora::test::ExamSiteTestDb site;
  std::string why;
  if (!site.Create("velmora_cut", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
  ASSERT_TRUE(site.Sql("insert into testenvset (ExamID) values ('T1')"));
  std::optional<velmora::test::TcpRelay> relay(std::in_place, static_cast<int>(site.port()));
  ASSERT_GT(relay->port(), 0);
  ExamSiteAccount account = client::test::SiteAccount(site);
  account.port = static_cast<unsigned>(relay->port());
  ExamSiteConnection connection;
  std::string error;
  ASSERT_TRUE(connection.Open("127.0.0.1", site.database(), account, &error)) << error;
  CExamSiteDb db;
  db.AttachConnection(connection.handle());
  ASSERT_TRUE(db.CheckTestEnvSet());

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
