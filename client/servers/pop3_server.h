// CPop3Server: the simulated POP3 server of the mail questions. It keeps no
// mailboxes: every reply comes from the question's response file
// (mailresponsion.dat), a text of blocks each introduced by a line
// "HALDENPOP_%04d": 1 USER reply, 2 PASS, 3 STAT, 4 first line of LIST
// (its number after "+OK " is the message count), 5 the rest of LIST,
// 2n+4 the reply line and 2n+5 the mail of RETR n. Blocks 5 and 2n+5 start
// right after their marker line, the others at their first "+OK".
//
// The operation log (pop3_oper.log) receives, coded with SwapNibbles and
// flushed, the command lines of PASS, STAT, RETR, DELE, QUIT and of a LIST
// without block 4; for every mail sent, "HALDEN_MAIL_BEGIN\r\n", its
// MailRecordLines and "HALDEN_MAIL_END\r\n". Command lines longer than
// kMaxLine bytes end the session.
#pragma once

#include <atomic>
#include <string>

#include "client/servers/session_listener.h"

namespace velmora::servers {

class CPop3Server {
 public:
  static constexpr size_t kMaxLine = 2047;

  CPop3Server() = default;
  ~CPop3Server();

  static void SetLogFile(const std::string& path);
  // 0 when listening; 1 when the port could not be bound or the thread not
  // started.
  int Start(const std::string& responseFile, int port);
  void Stop();
  int IsRunning() const { return m_Running.load(); }

  // 1 with the block's text, 0 when the file cannot be read or the block is
  // missing.
  static int ReadResponse(int block, bool skipMarkerLine, std::string& text);
  static bool DeleteResponseFile();

 private:
  void Session(int socket);

  std::atomic<int> m_Running{0};
  int m_Port = 0;
  CSessionListener m_Listener;
};

}  // namespace velmora::servers
