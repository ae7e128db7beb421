// ExamSiteConnection: the main dialog's one connection to the exam-site
// database. Open sets the character set "gbk" and connects with
// CLIENT_FOUND_ROWS, so that an update that matches its row counts as one
// affected row even when the values were already stored. The account is a
// site setting (ExamSiteAccountSetting) whose defaults are the site's
// standard ones. Connecting, and each read and write of a query, give up
// after a few seconds without an answer: a query then fails as on a lost
// connection. A statement that finds the connection lost (closed after
// such a wait, or by the server) opens it again once, within the connect
// limit, before it fails; the handle stays the same.
// Failures leave the client's own texts:
//   "需要服务器数据库IP!Can't Connect", "数据库已连接!Can't Connect",
//   "数据库连接失败 ： %s:%d" (library error text and number).
#pragma once

#include <mysql.h>

#include <cstdint>

#include <string>

namespace client::db {

struct ExamSiteAccount {
  std::string user = "root";
  std::string password = "mipqel";
  unsigned port = 3306;
};

// The account in the registry store under HKEY_LOCAL_MACHINE
// "SOFTWARE\Velmora\Client": "DatabaseUser" and "DatabasePassword" (REG_SZ;
// a value that is present counts, also when empty) and "DatabasePort"
// (REG_DWORD, 1 to 65535). A missing or unusable value keeps its default.
ExamSiteAccount ExamSiteAccountSetting();

class ExamSiteConnection {
 public:
  static constexpr unsigned kConnectTimeoutSeconds = 5;
  static constexpr unsigned kReadWriteTimeoutSeconds = 10;

  ExamSiteConnection() = default;
  ~ExamSiteConnection() { Close(); }
  ExamSiteConnection(const ExamSiteConnection&) = delete;
  ExamSiteConnection& operator=(const ExamSiteConnection&) = delete;

  bool Open(const std::string& host, const std::string& database, const ExamSiteAccount& account,
            std::string* error);
  // mysql_close, then the client library's end; nothing when not open.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  MYSQL* handle() const { return handle_; }

 private:
  MYSQL* handle_ = nullptr;
};

}  // namespace client::db
