#include "client/db/exam_site_connection.h"

#include "client/db/sql_format.h"
#include "platform/registry/registry.h"

namespace client::db {

ExamSiteAccount ExamSiteAccountSetting() {
  namespace reg = platform::registry;
  constexpr const char* kKey = "SOFTWARE\\Velmora\\Client";
  ExamSiteAccount account;
  std::string text;
  if (reg::GetString(reg::HKEY_LOCAL_MACHINE, kKey, "DatabaseUser", &text) == reg::kOk) account.user = text;
  if (reg::GetString(reg::HKEY_LOCAL_MACHINE, kKey, "DatabasePassword", &text) == reg::kOk) account.password = text;
  uint32_t port = 0;
  if (reg::GetDword(reg::HKEY_LOCAL_MACHINE, kKey, "DatabasePort", &port) == reg::kOk && port >= 1 && port <= 65535)
    account.port = port;
  return account;
}

bool ExamSiteConnection::Open(const std::string& host, const std::string& database,
                              const ExamSiteAccount& account, std::string* error) {
  if (handle_) {
    *error = "数据库已连接!Can't Connect";
    return false;
  }
  if (host.empty()) {
    *error = "需要服务器数据库IP!Can't Connect";
    return false;
  }
  MYSQL* handle = mysql_init(nullptr);
  if (!handle) {
    *error = PrintfText("数据库连接失败 ： %s:%d", "out of memory", 0);
    return false;
  }
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "gbk");
  // A server that has gone (its cable pulled, rebooting) answers nothing:
  // the window that waits for it must not wait for the system's minutes.
  unsigned connectSeconds = kConnectTimeoutSeconds, ioSeconds = kReadWriteTimeoutSeconds;
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectSeconds);
  mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &ioSeconds);
  mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &ioSeconds);
  // A statement that gave up on its answer leaves the connection closed:
  // the next one (also through the same handle, attached elsewhere) opens
  // it again itself, once and within the connect limit, with this
  // handle's character set, flags and database. A statement is never sent
  // twice: one that may have reached the server only fails.
  my_bool reconnect = 1;
  mysql_options(handle, MYSQL_OPT_RECONNECT, &reconnect);
  if (!mysql_real_connect(handle, host.c_str(), account.user.c_str(), account.password.c_str(), database.c_str(),
                          account.port, nullptr, CLIENT_FOUND_ROWS)) {
    *error = PrintfText("数据库连接失败 ： %s:%d", mysql_error(handle), static_cast<int>(mysql_errno(handle)));
    mysql_close(handle);
    return false;
  }
  handle_ = handle;
  return true;
}

void ExamSiteConnection::Close() {
  if (!handle_) return;
  mysql_close(handle_);
  handle_ = nullptr;
  mysql_library_end();
}

}  // namespace client::db
