/*
 * Answers FTP commands one at a time from a copy of the session's facts, so nothing here changes a
 * session. A caller takes lines off its receive buffer until no whole line is left, splits each
 * one, and has it decided: login is tested first, then the command name, then what that command
 * requires. The result is either a finished reply or an action whose reply is left to the caller;
 * PORT and REST give both. The caller has to apply what a decision carries, such as transferType
 * or endSession, before it builds the facts for the next command.
 */
#include "client/servers/ftp_commands.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "client/servers/ftp_server.h"
#include "platform/text/text.h"

namespace velmora::servers {
namespace {

// Clients see different 501 texts depending on the command: MDTM without an argument answers
// k501a, SIZE without one answers k501s.
constexpr const char* k501a = "501 Invalid number of arguments.\r\n";
constexpr const char* k501s = "501 Syntax error in arguments.\r\n";
constexpr const char* kDenied = "550 Permission denied.\r\n";
constexpr const char* kBusy = "425 You're already connected.\r\n";
constexpr const char* kNoData = "425 Can't open data connection.\r\n";
constexpr const char* kContactAddress = "ftpadmin@haldenmail.com";

// Leaves action at its default kReply, which tells the caller that nothing is to be done beyond
// sending and logging.
FtpDecision Reply(std::string reply, std::string log = {}, bool logFirst = false) {
  FtpDecision d;
  d.reply = std::move(reply);
  d.log = std::move(log);
  d.logFirst = logFirst;
  return d;
}

// Leaves reply and log empty, because the outcome is known only once the action has been carried
// out.
FtpDecision Act(FtpAction action) {
  FtpDecision d;
  d.action = action;
  return d;
}

}  // namespace

// On kMore and kTooLong both strings stay as they were, so the caller can append more bytes and
// call again. From "USER a\r\nPASS b\r\n" the first call gives "USER a" and leaves "PASS b\r\n". A
// bare line end gives kLine with an empty line, and only one CR is dropped.
LineTake TakeFtpLine(std::string& buffer, std::string& line, size_t maxLine) {
  size_t lf = buffer.find('\n');
  if (lf == std::string::npos) return buffer.size() >= maxLine ? LineTake::kTooLong : LineTake::kMore;
  line = buffer.substr(0, lf);
  buffer.erase(0, lf + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineTake::kLine;
}

// Cuts at the first blank only, so "stor my file.txt" gives "STOR" and "my file.txt". An argument
// that is present has at least one character: "PWD " gives none at all. DecideFtpCommand relies on
// this when it reads the first character.
FtpCommandLine SplitFtpCommand(std::string_view line) {
  FtpCommandLine c;
  size_t blank = line.find(' ');
  c.command = platform::text::UpperAscii(std::string(line.substr(0, blank)));
  if (blank != std::string_view::npos && blank + 1 < line.size()) c.argument = std::string(line.substr(blank + 1));
  return c;
}

std::string FormatFtpReplyV(const char* format, va_list args) {
  char buffer[CFtpServer::kReplyBufferSize];
  // vsnprintf returns the length the whole text would have had, not what it stored. For 5000
  // characters n is 5000 while the buffer holds 4095 and the final zero, hence the min below.
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return std::string();
  return std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

std::string FormatFtpReply(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatFtpReplyV(format, args);
  va_end(args);
  return text;
}

FtpDecision DecideFtpCommand(const FtpSessionFacts& s, const FtpCommandLine& c) {
  const std::string& cmd = c.command;
  const std::optional<std::string>& arg = c.argument;
  // Without a user the rights bits count for nothing, whatever value they hold.
  auto rights = [&](uint32_t bit) { return s.hasUser && (s.rights & bit) != 0; };

  // This comes before all name tests, so an unknown command before login also answers 530 and not
  // 500.
  if (!s.loggedIn && cmd != "QUIT" && cmd != "USER" && cmd != "PASS")
    return Reply("530 Please login with USER and PASS.\r\n");
  if (cmd == "USER") {
    // A new USER ends the login first, whatever follows.
    return Act(FtpAction::kUser);
  }
  if (cmd == "PASS") {
    // Tested before the argument, so an anonymous session may send PASS with nothing after it.
    if (s.anonymous) return Reply("230 User Logged In.\r\n");
    if (!arg) return Reply(k501a);
    return Act(FtpAction::kPass);
  }
  if (cmd == "QUIT") {
    FtpDecision d = Reply("221 Goodbye.\r\n", " " + cmd);
    d.endSession = true;
    return d;
  }
  if (cmd == "NOOP" || cmd == "ALLO") return Reply("200 NOOP Command Successful.\r\n");
  if (cmd == "HELP") return Reply("500 No Help Available.\r\n");
  if (cmd == "REIN") return Act(FtpAction::kRein);
  if (cmd == "SYST") return Reply("215 UNIX Type: L8\r\n");
  if (cmd == "STRU") {
    if (!arg) return Reply(k501a);
    if (*arg == "F") return Reply("200 STRU Command Successful.\r\n");
    return Reply("504 STRU failled. Parametre not implemented\r\n");
  }
  if (cmd == "MODE") {
    if (!arg) return Reply(k501a);
    if (*arg == "S") return Reply("200 Mode set to S.\r\n", " MODE:S");
    if (*arg == "C") return Reply("502 MODE non-implemented.\r\n");
    return Reply(FormatFtpReply("504 \"%s\": Unsupported transfer MODE.\r\n", arg->c_str()));
  }
  if (cmd == "TYPE") {
    if (!arg) return Reply(k501a);
    // Only the first character is logged, also for a type that is refused below. Indexing relies
    // on SplitFtpCommand never giving an empty argument.
    std::string log = std::string(" TYPE:") + (*arg)[0];
    // The whole argument has to match, so "A N" falls through to the 550 reply.
    if (*arg == "A") {
      FtpDecision d = Reply("200 ASCII transfer mode active.\r\n", log, true);
      d.transferType = 0;
      return d;
    }
    if (*arg == "I") {
      FtpDecision d = Reply("200 Binary transfer mode active.\r\n", log, true);
      d.transferType = 1;
      return d;
    }
    return Reply("550 Error - unknown binary mode.\r\n", log, true);
  }
  if (cmd == "PORT") {
    unsigned v[6];
    char extra;
    // The trailing %c catches anything after the sixth number: "127,0,0,1,4,1" converts 6 fields,
    // "127,0,0,1,4,1x" converts 7 and is refused.
    bool ok = arg && std::sscanf(arg->c_str(), "%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                 &extra) == 6;
    for (int i = 0; ok && i < 6; ++i) ok = v[i] <= 255;
    uint32_t address = 0;
    if (ok) {
      // Writing the bytes in the order they were sent gives network order on any host, which is
      // the form peerAddress has for the comparison below.
      auto* b = reinterpret_cast<unsigned char*>(&address);
      for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v[i]);
    }
    // The high byte comes first: 4,1 gives 4 * 256 + 1 = 1025. With both values at most 255 the
    // result is at most 65535 and fits.
    uint16_t port = ok ? static_cast<uint16_t>(v[4] * 256 + v[5]) : 0;
    // Data connections go only to the client's own address (no bounce).
    if (!ok || address == 0 || port == 0 || s.transferRunning || address != s.peerAddress) return Reply(k501s);
    FtpDecision d = Act(FtpAction::kPort);
    d.reply = "200 PORT command successful.\r\n";
    d.portAddress = address;
    d.portPort = port;
    return d;
  }
  if (cmd == "PASV") {
    if (s.transferRunning) return Reply(kBusy);
    return Act(FtpAction::kPasv);
  }
  if (cmd == "LIST" || cmd == "NLST") return Act(FtpAction::kList);
  if (cmd == "CWD" || cmd == "XCWD") return Act(FtpAction::kCwd);
  if (cmd == "FEAT") return Reply("211-Features:\r\n MDTM\r\n SIZE\r\n211 End\r\n", " FEAT:OK");
  if (cmd == "MDTM") return arg ? Act(FtpAction::kMdtm) : Reply(k501a);
  if (cmd == "PWD" || cmd == "XPWD")
    return Reply(FormatFtpReply("257 \"%s\" is current directory.\r\n", s.currentFolder.c_str()),
                 " PWD:" + s.currentFolder);
  if (cmd == "CDUP" || cmd == "XCUP") return Act(FtpAction::kCdup);
  if (cmd == "STAT") {
    // The form without an argument lists nothing, so it is answered before the list right is
    // tested.
    if (!arg) return Reply(FormatFtpReply("211 :: FtpServer / Browser FTP Server:: %s\r\n", kContactAddress), " STAT:");
    if (!rights(kFtpRightList)) return Reply(kDenied);
    return Act(FtpAction::kStatList);
  }
  if (cmd == "ABOR") return Act(FtpAction::kAbor);
  if (cmd == "REST") {
    if (!arg || s.transferRunning) return Reply(k501s);
    FtpDecision d = Reply("350 REST command successful.\r\n", " REST:OK");
    d.action = FtpAction::kRest;
    // Text that does not start with a number gives offset 0.
    d.restartOffset = std::strtoll(arg->c_str(), nullptr, 10);
    return d;
  }
  if (cmd == "RETR" || cmd == "STOR" || cmd == "APPE" || cmd == "STOU") {
    // The first failing test decides the reply: rights, then argument, then a running transfer,
    // then the missing data mode. A user without the store right thus gets 550 even when the name
    // is missing too. STOU is the one command here that may come without a name.
    const bool retr = cmd == "RETR";
    if (!rights(retr ? kFtpRightRetrieve : kFtpRightStore)) return Reply(kDenied);
    if (!arg && cmd != "STOU") return Reply(k501s);
    if (s.transferRunning) return Reply(kBusy);
    if (s.dataModeNone) return Reply(kNoData);
    return Act(retr ? FtpAction::kRetr : FtpAction::kStore);
  }
  if (cmd == "SIZE") return arg ? Act(FtpAction::kSize) : Reply(k501s);
  // Renaming is covered by the delete right, tested here at RNFR. RNTO does not test it again but
  // requires that a rename source is set.
  if (cmd == "DELE" || cmd == "RNFR") {
    if (!rights(kFtpRightDelete)) return Reply(kDenied);
    if (!arg) return Reply(k501s);
    return Act(cmd == "DELE" ? FtpAction::kDele : FtpAction::kRnfr);
  }
  if (cmd == "RNTO") {
    if (!arg) return Reply(k501s);
    if (!s.renameSourceSet) return Reply("503 Bad sequence of commands\r\n");
    return Act(FtpAction::kRnto);
  }
  if (cmd == "MKD" || cmd == "XMKD" || cmd == "RMD" || cmd == "XRMD") {
    const bool make = cmd == "MKD" || cmd == "XMKD";
    if (!rights(make ? kFtpRightMakeDir : kFtpRightRemoveDir)) return Reply(kDenied);
    if (!arg) return Reply(k501s);
    return Act(make ? FtpAction::kMkd : FtpAction::kRmd);
  }
  return Reply("500 Command not understood.\r\n");
}

}  // namespace velmora::servers
