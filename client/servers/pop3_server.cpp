#include "client/servers/pop3_server.h"

#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "client/servers/mail_account_setup.h"
#include "client/servers/mail_records.h"
#include "client/servers/net_socket.h"
#include "client/servers/server_log.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace velmora::servers {
namespace {

constexpr size_t kReceiveSize = 512;

struct Paths {
  std::mutex lock;
  std::string log;
  std::string response;
};

Paths& ThePaths() {
  static Paths p;
  return p;
}

std::string ResponsePath() {
  std::lock_guard<std::mutex> lock(ThePaths().lock);
  return ThePaths().response;
}

std::string MailboxAddress() { return std::string("\"exam@") + kExamMailDomain + "\""; }

// Reads one line (through CR LF) into line; false when the client left or
// the line grew too long.
bool ReadLine(int socket, std::string& pending, std::string& line) {
  char chunk[kReceiveSize];
  size_t crlf;
  while ((crlf = pending.find("\r\n")) == std::string::npos) {
    if (pending.size() > CPop3Server::kMaxLine) return false;
    ssize_t n = recv(socket, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pending.append(chunk, static_cast<size_t>(n));
  }
  if (crlf + 2 > CPop3Server::kMaxLine) return false;
  line = pending.substr(0, crlf + 2);
  pending.erase(0, crlf + 2);
  return true;
}

long NumberAt(const std::string& line, size_t at) {
  if (at >= line.size()) return 0;
  long n = std::strtol(line.c_str() + at, nullptr, 10);
  return n;
}

}  // namespace

CPop3Server::~CPop3Server() {
  Stop();
  m_Listener.CloseSessions();
}

void CPop3Server::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(ThePaths().lock);
  ThePaths().log = path;
}

int CPop3Server::Start(const std::string& responseFile, int port) {
  if (m_Running.load() || port <= 0 || port > 65535) return 1;
  {
    std::lock_guard<std::mutex> lock(ThePaths().lock);
    ThePaths().response = responseFile;
  }
  m_Port = port;
  if (!m_Listener.Start(static_cast<uint16_t>(port), 5, [this](int s) { Session(s); })) return 1;
  m_Running = 1;
  return 0;
}

void CPop3Server::Stop() {
  m_Running = 0;
  m_Listener.Stop();
}

int CPop3Server::ReadResponse(int block, bool skipMarkerLine, std::string& text) {
  std::string data;
  if (block < 0 || block > 9999 || !platform::fs::ReadWholeFile(ResponsePath(), data)) return 0;
  char marker[24];
  std::snprintf(marker, sizeof marker, "HALDENPOP_%04d", block);
  size_t at = 0;
  for (;;) {
    at = data.find(marker, at);
    if (at == std::string::npos) return 0;
    size_t after = at + 14;
    if (after >= data.size() || !std::isdigit(static_cast<unsigned char>(data[after]))) break;
    at = after;
  }
  size_t end = data.find("HALDENPOP_", at + 14);
  if (end == std::string::npos) end = data.size();
  size_t start;
  if (skipMarkerLine) {
    start = std::min(at + 16, end);
  } else {
    start = data.find("+OK", at);
    if (start == std::string::npos || start >= end) {
      // A block without "+OK" is sent from its second line.
      size_t eol = data.find("\r\n", at);
      start = eol == std::string::npos || eol + 2 > end ? end : eol + 2;
    }
  }
  text = data.substr(start, end - start);
  return 1;
}

bool CPop3Server::DeleteResponseFile() { return platform::fs::DeleteFile(ResponsePath()); }

void CPop3Server::Session(int socket) {
  std::string pending, line;
  std::string reply = "+OK HALDEN POP3 proxy\r\n";
  // Authorization: until a USER is accepted.
  for (;;) {
    if (!net::SendAll(socket, reply) || !ReadLine(socket, pending, line)) return;
    std::string word;
    if (line.size() >= 5 && (line[4] == ' ' || line[4] == '\r' || line[4] == '\n'))
      word = platform::text::UpperAscii(line.substr(0, 4));
    if (word == "QUIT") {
      net::SendAll(socket, "+OK Have a nice day!!!\r\n");
      return;
    }
    if (word == "USER") {
      std::string head = line.substr(0, 49), name;
      size_t blank = head.find(' ');
      size_t crlf = head.find("\r\n");
      if (blank != std::string::npos && crlf != std::string::npos && crlf > blank) name = head.substr(blank + 1, crlf - blank - 1);
      if (name.empty()) reply = "-ERR Missing username argument\r\n";
      else if (name.find(' ') != std::string::npos) reply = "-ERR Cant have an username with spaces!!!!!!\r\n";
      else break;
      continue;
    }
    reply = "-ERR Unknown AUTHORIZATION state command\r\n";
  }

  // Transaction.
  std::string text;
  net::SendAll(socket, ReadResponse(1, false, text) ? text : "+OK Password required for " + MailboxAddress() + "\r\n");
  std::string logPath;
  {
    std::lock_guard<std::mutex> lock(ThePaths().lock);
    logPath = ThePaths().log;
  }
  CCodedLog log;
  if (!log.Open(logPath)) return;
  while (ReadLine(socket, pending, line)) {
    std::string_view word = std::string_view(line).substr(0, 4);
    if (word == "PASS") {
      net::SendAll(socket, ReadResponse(2, false, text) ? text
                                                         : "+OK user " + MailboxAddress() + " has 0 message(s).\r\n");
      log.Write(line);
    } else if (word == "STAT") {
      net::SendAll(socket, ReadResponse(3, false, text) ? text : "+OK 0 0\r\n");
      log.Write(line);
    } else if (word == "LIST") {
      if (ReadResponse(4, false, text)) {
        net::SendAll(socket, text);
        if (NumberAt(text, 4) != 0) {
          std::string rest;
          net::SendAll(socket, ReadResponse(5, true, rest) ? rest : "-ERR LIST_list:无此信息!\r\n");
        }
      } else {
        net::SendAll(socket, "-ERR LIST:无此信息!\r\n");
        log.Write(line);
      }
    } else if (word == "CAPA" || word == "UIDL" || word.substr(0, 3) == "TOP") {
      net::SendAll(socket, "-ERR\r\n");
    } else if (word == "DELE") {
      char answer[64];
      std::snprintf(answer, sizeof answer, "+OK message %ld deleted.\r\n", NumberAt(line, 5));
      net::SendAll(socket, answer);
      DeleteResponseFile();
      log.Write(line);
    } else if (word == "RETR") {
      long n = NumberAt(line, 4);
      log.Write(line);
      std::string mail;
      bool inRange = n >= 0 && n <= 4000;
      if (!inRange || !ReadResponse(static_cast<int>(2 * n + 4), false, text)) {
        net::SendAll(socket, "-ERR RETR:无指定文件号!\r\n");
      } else {
        net::SendAll(socket, text);
        if (!ReadResponse(static_cast<int>(2 * n + 5), true, mail)) {
          net::SendAll(socket, "-ERR RETR:无指定文件内容!\r\n");
        } else {
          net::SendAll(socket, mail);
          log.Write("HALDEN_MAIL_BEGIN\r\n");
          WriteMailRecords(mail, log);
          log.Write("HALDEN_MAIL_END\r\n");
        }
      }
    } else if (word == "QUIT") {
      net::SendAll(socket, "+OK HALDEN Server signed off.\r\n");
      log.Write(line);
      return;
    }
  }
}

}  // namespace velmora::servers
