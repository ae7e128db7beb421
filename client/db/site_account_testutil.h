// Shared by the tests over a real exam-site database: the client's account
// on a created test database (its user, password and port).
#pragma once

#include "client/db/exam_site_connection.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"

namespace client::test {

inline db::ExamSiteAccount SiteAccount(const velmora::test::ExamSiteTestDb& site) {
  db::ExamSiteAccount account;
  account.user = site.user();
  account.password = site.password();
  account.port = site.port();
  return account;
}

}  // namespace client::test
