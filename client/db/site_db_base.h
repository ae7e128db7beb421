// SiteDbBase: what the exam-site statement objects share: an attached
// connection (never opened or owned here), the connected flag, the last
// error text, and running a statement with its failure text.
#pragma once

#include <mysql.h>

#include <initializer_list>
#include <string>

#include "client/db/sql_format.h"

namespace client::db {

class SiteDbBase {
 public:
  SiteDbBase() = default;
  ~SiteDbBase();
  SiteDbBase(const SiteDbBase&) = delete;
  SiteDbBase& operator=(const SiteDbBase&) = delete;

  // Points at an open connection: connected, not owned.
  void AttachConnection(MYSQL* connection);
  // Closes an attached connection; "数据库并未连接!Can't DisConnect" when none.
  bool Disconnect();
  bool IsConnected() const { return connected_; }
  std::string GetLastErrorText() const { return lastError_; }
  // The last statement failed because the database could not be reached
  // (no connection, or it was lost and could not be opened again): its
  // failure says nothing about the data.
  bool Unreachable() const { return unreachable_; }

 protected:
  // "数据库未连接!" when nothing is attached.
  bool RequireConnection();
  std::string Sql(const char* format, std::initializer_list<SqlArg> args);
  // The format takes the library's error text and number.
  void SetLibraryError(const char* format);
  // Runs a statement; the failure text on a failed query.
  bool Run(const std::string& sql, const char* failure);
  // Runs it and requires exactly one affected row (affected takes the count).
  bool RunOneRow(const std::string& sql, const char* failure, const char* affected);
  // Runs a query and keeps its result (null with the read text set); rows in *count.
  MYSQL_RES* Query(const std::string& sql, const char* failure, const char* read, int* count);

  MYSQL* connection_ = nullptr;
  bool connected_ = false;
  bool ownsConnection_ = false;
  bool unreachable_ = false;
  std::string lastError_;
};

}  // namespace client::db
