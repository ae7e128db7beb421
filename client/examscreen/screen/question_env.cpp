/*
 * Starts and stops the local FTP, web and mail servers that a question needs, configured by a text
 * script. Each start parses the script into values ordered like its key table, builds paths below
 * the question's folder and hands both to the server object. The FTP and web starts also pass the
 * script's host lines to the hosts block and refuse a script with an empty value among the first
 * five. m_WebRunning carries the web server's state from one call to the next.
 */
#include "client/examscreen/screen/question_env.h"

#include <sys/utsname.h>

#include <climits>

#include "client/examscreen/screen/hosts_block.h"
#include "client/servers/mail_account_setup.h"
#include "platform/fs/path_text.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace velmora::examscreen {
namespace {

// Leading digits as a decimal number (non-digits end it; none give 0).
int DecimalPrefix(std::string_view text) {
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // Checking after each digit caps the result at INT_MAX and keeps n far from overflowing,
    // however long the digit run is.
    if (n > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(n);
}

bool AnyEmpty(const EnvScript& script, size_t count) {
  // The second bound keeps a count larger than the key table from reading past the values.
  for (size_t i = 0; i < count && i < script.values.size(); ++i) {
    if (script.values[i].empty()) return true;
  }
  return false;
}

}  // namespace

EnvScript ParseEnvScript(std::string_view script, const std::vector<std::string_view>& keys) {
  EnvScript parsed;
  // Sized up front, so a key missing from the script leaves an empty string at its index, which
  // AnyEmpty then detects.
  parsed.values.resize(keys.size());
  // Line by line over one upper-cased copy; blank lines match no key.
  const std::string upper = platform::text::UpperAscii(script);
  // The views in rest point into upper, which must outlive the loop. Since the copy is
  // upper-cased, keys must be upper case to match, and the values come out in upper case too.
  std::string_view rest(upper);
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string line = TrimSpace(rest.substr(0, nl == std::string_view::npos ? nl : nl + 1));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.empty()) continue;
    for (size_t k = 0; k < keys.size(); ++k) {
      // The first key in table order found anywhere in the line wins, so a key contained in
      // another has to come after it. A match also means the line is at least as long as the key,
      // which keeps the substr below in range.
      if (line.find(keys[k]) == std::string::npos) continue;
      // The value is cut by length: a key that does not start its line
      // leaves part of itself in the value.
      std::string value = TrimSpace(std::string_view(line).substr(keys[k].size()));
      // Host lines accumulate, one per matching line, whereas a repeated ordinary key overwrites
      // its earlier value.
      if (keys[k] == kHostChangeKey) {
        parsed.hostLines += value + "\r\n";
      } else {
        parsed.values[k] = std::move(value);
      }
      break;
    }
  }
  return parsed;
}

std::string JoinQuestionPath(std::string_view left, std::string_view right) {
  // Only one leading backslash is dropped, so "\WEB" and "WEB" join to the same path.
  if (!right.empty() && right.front() == '\\') right.remove_prefix(1);
  return platform::fs::WithSeparator(left) + std::string(right);
}

bool CQuestionEnv::StartFtpServer(std::string script, std::string folderName, std::string paperFolder,
                                  std::string candidate) {
  const EnvScript s = ParseEnvScript(script, kFtpScriptKeys);
  if (!AddHostsBlock(s.hostLines, candidate)) return false;
  if (AnyEmpty(s, 5)) {
    m_LastError = kErrorFtpScript;
    return false;
  }
  const std::string question = JoinQuestionPath(paperFolder, folderName);
  const std::string home = JoinQuestionPath(question, s.values[0]);
  const std::string log = JoinQuestionPath(question, s.values[4]);
  // Comparing with upper-case "TRUE" is enough because the parser has already upper-cased the
  // value.
  const bool anonymous = s.values[3].find("TRUE") != std::string::npos;
  return m_FtpServer.StartServer(s.values[1], s.values[2], home, log, anonymous ? 1 : 0) == 0;
}

bool CQuestionEnv::StopFtpServer() {
  m_FtpServer.StopServer();
  return true;
}

bool CQuestionEnv::StartWebServer(std::string script, std::string folderName, std::string paperFolder,
                                  std::string candidate) {
  // Checked before the script is parsed, so a refused second start leaves the hosts block and the
  // running server as they were.
  if (m_WebRunning) {
    platform::ui::MessageBox(kMessageWebRunning);
    return false;
  }
  const EnvScript s = ParseEnvScript(script, kWebScriptKeys);
  if (!AddHostsBlock(s.hostLines, candidate)) {
    platform::ui::MessageBox(kMessageHostsFile);
    return false;
  }
  if (AnyEmpty(s, 5)) {
    m_LastError = kErrorWebScript;
    platform::ui::MessageBox(m_LastError);
    return false;
  }
  const std::string question = JoinQuestionPath(paperFolder, folderName);
  const std::string root = JoinQuestionPath(question, s.values[0]);
  const std::string log = JoinQuestionPath(question, s.values[4]);
  // Nonzero counts as success here, while the FTP and mail starts take 0 as success.
  m_WebRunning = m_WebServer.StartServer(root, s.values[1], DecimalPrefix(s.values[2]), DecimalPrefix(s.values[3]),
                                         log) != 0;
  return m_WebRunning;
}

bool CQuestionEnv::StopWebServer() {
  if (m_WebServer.IsRunning()) m_WebServer.Shutdown();
  // Cleared even when the server was not running, so that the next StartWebServer is not refused.
  m_WebRunning = false;
  return true;
}

bool CQuestionEnv::StartMailServer(std::string script, std::string folderName, std::string paperFolder) {
  const EnvScript s = ParseEnvScript(script, kMailScriptKeys);
  const std::string mailFolder = platform::fs::WithSeparator(JoinQuestionPath(paperFolder, folderName));
  std::string_view store = s.values[0];
  if (!store.empty() && store.front() == '\\') store.remove_prefix(1);
  servers::CMailAccountSetup setup;
  // The account setup runs before either server is started, so its failure leaves nothing to undo
  // here.
  if (setup.Setup(mailFolder + std::string(store)) != 0) return false;
  servers::CPop3Server::SetLogFile(mailFolder + "pop3_oper.log");
  // Remembers whether this call is the one starting POP3: a server that was already running is
  // kept, and is not stopped if SMTP then fails.
  const bool pop3Started = !m_Pop3Server.IsRunning();
  if (pop3Started && m_Pop3Server.Start(mailFolder + "mailresponsion.dat", m_Pop3Port) != 0) return false;
  m_SmtpServer.SetServerName(kSmtpServerName);
  servers::CSmtpServer::SetLogFile(mailFolder + "smtp_oper.log");
  if (!m_SmtpServer.IsRunning() && m_SmtpServer.Start("NULL", m_SmtpPort, m_SmtpPort) != 0) {
    // Both servers or neither: a POP3 server left alone would hold its
    // port for a question that never started.
    if (pop3Started) m_Pop3Server.Stop();
    return false;
  }
  return true;
}

bool CQuestionEnv::StopMailServer() {
  if (m_Pop3Server.IsRunning()) m_Pop3Server.Stop();
  if (m_SmtpServer.IsRunning()) m_SmtpServer.Stop();
  return true;
}

bool CQuestionEnv::StopAllServers() {
  StopFtpServer();
  StopMailServer();
  StopWebServer();
  return true;
}

bool CQuestionEnv::AddHostsBlock(std::string hostLines, std::string candidate) {
  // The namespace qualifier is required: the member hides the free function of the same name, and
  // an unqualified call would recurse without end.
  return examscreen::AddHostsBlock(hostLines, candidate);
}

bool CQuestionEnv::RemoveHostsBlock() { return examscreen::RemoveHostsBlock(); }

std::string CQuestionEnv::GetWindowsVersionName() const {
  utsname name{};
  if (uname(&name) != 0) return "Not able to get OS information";
  return std::string(name.sysname) + " " + name.release;
}

}  // namespace velmora::examscreen
