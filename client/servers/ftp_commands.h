// The FTP control protocol's parsing and decisions as pure functions: the
// received text is cut into command lines, a line is split into command and
// argument, and the session's facts and the command give the reply and log
// line, or the action the server carries out with its files and sockets
// (whose replies depend on what it finds). No socket and no file is needed,
// so the parser runs under a fuzzer.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/servers/server_ops.h"

namespace velmora::servers {

// Takes the first line ending in LF off buffer (without its LF and a CR
// before it). kTooLong when no LF came within maxLine bytes.
LineTake TakeFtpLine(std::string& buffer, std::string& line, size_t maxLine);

struct FtpCommandLine {
  std::string command;                  // upper case
  std::optional<std::string> argument;  // absent when nothing follows the blank
};
FtpCommandLine SplitFtpCommand(std::string_view line);

// printf into the reply buffer (kReplyBufferSize, longer output is cut).
std::string FormatFtpReply(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatFtpReplyV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// What the decision needs to know of the session and the server.
struct FtpSessionFacts {
  bool loggedIn = false;
  bool anonymous = false;
  bool hasUser = false;
  uint32_t rights = 0;
  bool transferRunning = false;
  bool dataModeNone = true;
  bool renameSourceSet = false;
  uint32_t peerAddress = 0;  // network order
  std::string currentFolder = "/";
};

enum class FtpAction {
  kReply,    // only the reply and log line below
  kUser, kPass, kRein, kPort, kPasv, kList, kCwd, kMdtm, kCdup, kStatList, kAbor, kRest,
  kRetr, kStore, kSize, kDele, kRnfr, kRnto, kMkd, kRmd,
};

struct FtpDecision {
  FtpAction action = FtpAction::kReply;
  std::string reply;
  std::string log;           // the text after "stamp:USER:name"; empty: none
  bool logFirst = false;     // the log line is written before the reply
  bool endSession = false;
  std::optional<uint8_t> transferType;  // TYPE: the new type
  uint32_t portAddress = 0;  // PORT: network order
  uint16_t portPort = 0;     // PORT: host order
  int64_t restartOffset = 0; // REST
};

FtpDecision DecideFtpCommand(const FtpSessionFacts& facts, const FtpCommandLine& command);

}  // namespace velmora::servers
