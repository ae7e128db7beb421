// The second marking: in a test run under the second-marking management
// program, the marking's summary goes into the candidate's row of the
// exam database's table twotimescoring.
//
// It runs only when the command line holds the test-mode word, the
// program lies in a folder ...\TWOTIMESCORING\ and Tessamont.exe stands
// beside that folder. The database is the ODBC data source kwmysql_a; its
// account and password are settings (HKEY_LOCAL_MACHINE
// SOFTWARE\Haldenco\Quillon\SecondMarking, values "UID" and "PWD"), by
// default the site's standard account. Every value goes to the server as a
// bound parameter; the column names are made here (Tmark1, TType1, ...).
// A failure costs only the second marking: it is noted in RunTimeLog.log.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "grading/dispatcher/dispatcher_text.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace quillon {

namespace {

constexpr const char* kTestModeWord = "TUXBEL";
constexpr const char* kScoringFolder = "\\TWOTIMESCORING\\";
constexpr const char* kManagementProgram = "Tessamont.exe";
constexpr const char* kDataSource = "kwmysql_a";
constexpr const char* kSettingsKey = "SOFTWARE\\Haldenco\\Quillon\\SecondMarking";
constexpr const char* kDefaultUser = "root";
constexpr const char* kDefaultPassword = "mipqel";
constexpr SQLULEN kLoginTimeoutSeconds = 10;

std::string Setting(const char* name, const char* fallback) {
  std::string value;
  if (platform::registry::GetString(platform::registry::HKEY_LOCAL_MACHINE, kSettingsKey, name, &value) ==
      platform::registry::kOk)
    return value;
  return fallback;
}

// An ODBC connection attribute value, braced so that ";" and "}" stay
// inside it.
std::string OdbcValue(const std::string& value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

// The running program's path as a Windows text.
std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return platform::fs::FromNative(platform::fs::ProgramFolder() / exe.filename());
}

// The management program's path, or "" when the program does not run
// from a TWOTIMESCORING folder.
std::string ManagementProgramPath() {
  const std::string upper = platform::text::UpperAscii(ExecutablePath());
  std::string separators = upper;
  for (char& c : separators)
    if (c == '/') c = '\\';  // never a trail byte
  const size_t at = separators.find(kScoringFolder);
  if (at == std::string::npos) return {};
  return upper.substr(0, at + 1) + kManagementProgram;
}

std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[8] = {}, message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) return "?";
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

// One ODBC connection, closed and freed with the object.
class Connection {
 public:
  Connection() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) return;
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) dbc_ = SQL_NULL_HDBC;
  }
  ~Connection() {
    if (connected_) SQLDisconnect(dbc_);
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Open(const std::string& connectString, std::string* error) {
    if (dbc_ == SQL_NULL_HDBC) {
      *error = "no ODBC environment";
      return false;
    }
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    std::vector<SQLCHAR> in(connectString.begin(), connectString.end());
    in.push_back(0);
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, in.data(), SQL_NTS, out, sizeof out, &outLength,
                                                SQL_DRIVER_NOPROMPT));
    if (!connected_) *error = Diagnostics(SQL_HANDLE_DBC, dbc_);
    return connected_;
  }

  // Runs the statement with its "?" bound to the texts in order.
  bool Execute(const std::string& statement, const std::vector<std::string>& values, std::string* error) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
      *error = Diagnostics(SQL_HANDLE_DBC, dbc_);
      return false;
    }
    std::vector<SQLCHAR> sql(statement.begin(), statement.end());
    sql.push_back(0);
    std::vector<std::vector<SQLCHAR>> buffers;
    std::vector<SQLLEN> lengths(values.size());
    bool ok = SQL_SUCCEEDED(SQLPrepare(stmt, sql.data(), SQL_NTS));
    for (size_t i = 0; ok && i < values.size(); ++i) {
      buffers.emplace_back(values[i].begin(), values[i].end());
      buffers.back().push_back(0);
      lengths[i] = static_cast<SQLLEN>(values[i].size());
      ok = SQL_SUCCEEDED(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                          SQL_VARCHAR, std::max<SQLULEN>(1, values[i].size()), 0,
                                          buffers.back().data(), static_cast<SQLLEN>(buffers.back().size()),
                                          &lengths[i]));
    }
    ok = ok && SQL_SUCCEEDED(SQLExecute(stmt));
    if (!ok) *error = Diagnostics(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

}  // namespace

bool CMarkDispatcher::IsNumberText(const std::string& text) {
  const std::string trimmed = TrimBlanks(text);
  if (trimmed.empty()) return false;
  for (char c : trimmed)
    if ((c < '0' || c > '9') && c != '.') return false;
  return true;
}

void CMarkDispatcher::SecondMarking(const std::string& ticket, const std::string& summary) {
  if (platform::process::CommandLine().find(kTestModeWord) == std::string::npos) return;
  const std::string manager = ManagementProgramPath();
  if (manager.empty() || !platform::fs::Exists(manager)) return;

  const std::string connect = std::string("DSN=") + kDataSource + ";UID=" + OdbcValue(Setting("UID", kDefaultUser)) +
                              ";PWD=" + OdbcValue(Setting("PWD", kDefaultPassword)) + ";CHARSET=gbk";
  Connection db;
  std::string error;
  if (!db.Open(connect, &error)) {
    AppendRunTimeLog("二次阅卷无法连接数据库：" + error);
    return;
  }
  int scores = 0, names = 0;
  size_t start = 0;
  while (start <= summary.size()) {
    size_t end = summary.find('\t', start);  // a tab is never a trail byte
    if (end == std::string::npos) end = summary.size();
    const std::string piece = TrimBlanks(std::string_view(summary).substr(start, end - start));
    start = end + 1;
    if (piece == "总分") break;
    if (piece.empty()) continue;
    const std::string column = IsNumberText(piece) ? "Tmark" + std::to_string(++scores) : "TType" + std::to_string(++names);
    if (!db.Execute("update twotimescoring set " + column + "=? where ExamineeID=?", {piece, ticket}, &error))
      AppendRunTimeLog("二次阅卷写入" + column + "失败：" + error);
  }
}

}  // namespace quillon
