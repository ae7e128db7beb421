// CQuestionEnv: the machine-side environment of a practical question: the
// simulated FTP, web and mail servers started from the question's
// environment scripts and stopped again, and the candidate's block in the
// hosts file (hosts_block.h) that makes the servers' names resolve.
//
// A script is lines "KEY=value"; it is upper-cased and trimmed as a whole,
// then each line is tried against the script's keys in their order, and the
// first key found anywhere in the line takes the line's last (length − key
// length) characters, trimmed. A later line replaces an earlier value,
// except "HOSTCHANGE=" values, which are collected as host lines.
//
// The browser and image-editor side (favourites, history, cache, browser
// settings, the image editor's preferences) is the base class
// CQuestionBrowserEnv (client/examscreen/browser).
//
// The exam screen owns one instance and calls it on its own thread; the
// servers run threads of their own. Nothing here stops a server on
// destruction: the owner calls StopAllServers (the members' destructors
// close what they still hold). Texts are GBK; paths are path texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/examscreen/browser/question_browser_env.h"
#include "client/servers/ftp_server.h"
#include "client/servers/pop3_server.h"
#include "client/servers/smtp_server.h"
#include "client/servers/web_server.h"

namespace velmora::examscreen {

inline constexpr const char kHostChangeKey[] = "HOSTCHANGE=";
// Keys in the order they are tried.
inline const std::vector<std::string_view> kFtpScriptKeys = {"WORKPATH=",    "USERNAME=", "PASSWORD=",
                                                             "ANONYMOUS=",   "LOGFILENAME=", kHostChangeKey};
inline const std::vector<std::string_view> kWebScriptKeys = {"WORKPATH=",   "HOMEPAGE=",    "PORT=",
                                                             "EXTENDTIME=", "LOGFILENAME=", kHostChangeKey};
inline const std::vector<std::string_view> kMailScriptKeys = {"IDXPATH="};

inline constexpr const char kErrorFtpScript[] = "less regulate Parameter in StartFTPServer";
inline constexpr const char kErrorWebScript[] = "不规范的脚本 in StartFTPServer";
inline constexpr const char kMessageWebRunning[] = "存在一相同服务实例正在运行。请重新启动考试软件或电脑。并重试。";
inline constexpr const char kMessageHostsFile[] = "HostFile文件初始化失败。该文件可能不存在或只读或被锁定。请手动修复。";
inline constexpr const char kSmtpServerName[] = "HALDEN SERVER!";

struct EnvScript {
  std::vector<std::string> values;  // one per key, "" when absent
  std::string hostLines;            // each HOSTCHANGE= value + "\r\n"
};
EnvScript ParseEnvScript(std::string_view script, const std::vector<std::string_view>& keys);

// left + "\" (unless it ends in a separator) + right without one leading "\".
std::string JoinQuestionPath(std::string_view left, std::string_view right);

class CQuestionEnv : public CQuestionBrowserEnv {
 public:
  CQuestionEnv() = default;
  ~CQuestionEnv() override = default;
  CQuestionEnv(const CQuestionEnv&) = delete;
  CQuestionEnv& operator=(const CQuestionEnv&) = delete;

  bool StartFtpServer(std::string script, std::string folderName, std::string paperFolder, std::string candidate);
  bool StopFtpServer();
  bool StartWebServer(std::string script, std::string folderName, std::string paperFolder, std::string candidate);
  bool StopWebServer();
  // Both mail servers run afterwards, or neither that this call started.
  bool StartMailServer(std::string script, std::string folderName, std::string paperFolder);
  bool StopMailServer();
  // FTP, then mail, then web.
  bool StopAllServers();

  bool AddHostsBlock(std::string hostLines, std::string candidate);
  bool RemoveHostsBlock();
  // The name of the running system (informational: the hosts file's path
  // is a setting here, see hosts_block.h).
  std::string GetWindowsVersionName() const;

  // For the owner's tests and special set-ups.
  servers::CFtpServer& ftpServer() { return m_FtpServer; }
  servers::CWebServer& webServer() { return m_WebServer; }
  servers::CPop3Server& pop3Server() { return m_Pop3Server; }
  servers::CSmtpServer& smtpServer() { return m_SmtpServer; }
  bool webServerRunning() const { return m_WebRunning; }
  const std::string& lastError() const { return m_LastError; }
  // The mail servers' ports (110 and 25 unless a test moves them).
  void SetMailPorts(int pop3, int smtp) {
    m_Pop3Port = pop3;
    m_SmtpPort = smtp;
  }

 private:
  servers::CFtpServer m_FtpServer;
  servers::CWebServer m_WebServer;
  bool m_WebRunning = false;
  std::string m_LastError;
  servers::CPop3Server m_Pop3Server;
  servers::CSmtpServer m_SmtpServer;
  int m_Pop3Port = 110;
  int m_SmtpPort = 25;
};

}  // namespace velmora::examscreen
