// Shared by the login and admission tests: the exam-site database on the
// tests' MariaDB server with the client's connection open on it, and
// TestSets texts.
#pragma once

#include <map>
#include <string>

#include "client/db/exam_site_connection.h"
#include "client/db/site_account_testutil.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"

namespace client::test {

// '0' everywhere but the given positions.
inline std::string Sets(const std::map<int, char>& at) {
  std::string s(30, '0');
  for (auto [i, c] : at) s[i] = c;
  return s;
}

// Opens the client's connection on a created test database; false with the
// connection's error.
inline bool Connect(const velmora::test::ExamSiteTestDb& site, db::ExamSiteConnection& connection,
                    std::string* why) {
  return connection.Open(site.host(), site.database(), SiteAccount(site), why);
}

}  // namespace client::test
