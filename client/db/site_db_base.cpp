/*
 * Runs SQL statements for derived classes over a connection opened elsewhere. A derived method
 * calls RequireConnection first, builds its text with Sql and passes it to Run, RunOneRow or
 * Query. These report failure by their return value and leave the text in lastError_, while
 * unreachable_ separates a lost server from a rejected statement.
 */
#include "client/db/site_db_base.h"

#include <errmsg.h>

namespace client::db {

SiteDbBase::~SiteDbBase() {
  if (ownsConnection_ && connection_) mysql_close(connection_);
}

void SiteDbBase::AttachConnection(MYSQL* connection) {
  connection_ = connection;
  connected_ = connection != nullptr;
  ownsConnection_ = false;
}

bool SiteDbBase::Disconnect() {
  if (!connected_) {
    lastError_ = "数据库并未连接!Can't DisConnect";
    return false;
  }
  // The handle is gone after this, so the pointer and flag are reset to keep later calls from
  // using it.
  mysql_close(connection_);
  connection_ = nullptr;
  connected_ = false;
  return true;
}

bool SiteDbBase::RequireConnection() {
  unreachable_ = !connected_;
  if (connected_) return true;
  lastError_ = "数据库未连接!";
  return false;
}

std::string SiteDbBase::Sql(const char* format, std::initializer_list<SqlArg> args) {
  return FormatSql(connection_, format, args);
}

void SiteDbBase::SetLibraryError(const char* format) {
  // The library keeps only the latest error, so this must run before any other call on the
  // connection.
  const unsigned code = mysql_errno(connection_);
  lastError_ = PrintfText(format, mysql_error(connection_), static_cast<int>(code));
  unreachable_ = code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_SERVER_GONE_ERROR ||
                 code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED || code == CR_ERR_NET_READ ||
                 code == CR_ERR_NET_WRITE;
}

bool SiteDbBase::Run(const std::string& sql, const char* failure) {
  if (mysql_real_query(connection_, sql.data(), sql.size()) != 0) {
    SetLibraryError(failure);
    return false;
  }
  // Only statements without rows come here; drain any result all the same.
  if (MYSQL_RES* result = mysql_store_result(connection_)) mysql_free_result(result);
  return true;
}

bool SiteDbBase::RunOneRow(const std::string& sql, const char* failure, const char* affected) {
  if (!Run(sql, failure)) return false;
  auto rows = static_cast<long long>(mysql_affected_rows(connection_));
  // By default the server counts changed rows, so an UPDATE that writes the values already stored
  // gives 0 and fails here.
  if (rows != 1) {
    lastError_ = PrintfText(affected, static_cast<int>(rows));
    return false;
  }
  return true;
}

MYSQL_RES* SiteDbBase::Query(const std::string& sql, const char* failure, const char* read, int* count) {
  if (mysql_real_query(connection_, sql.data(), sql.size()) != 0) {
    SetLibraryError(failure);
    return nullptr;
  }
  // Storing fetches all rows at once, which makes the count complete; the caller must free the
  // result.
  MYSQL_RES* result = mysql_store_result(connection_);
  if (!result) {
    SetLibraryError(read);
    return nullptr;
  }
  *count = static_cast<int>(mysql_num_rows(result));
  return result;
}

}  // namespace client::db
