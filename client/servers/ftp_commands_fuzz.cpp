// Fuzz target: the FTP control channel's parser and command decisions. The
// first two bytes give the session's facts (logged in, anonymous, a user and
// its six rights, a transfer running, a data mode, a rename source); the
// rest is the text a client sends, cut into lines as the server cuts it.
#include <cstdint>
#include <string>

#include "client/servers/ftp_commands.h"
#include "client/servers/ftp_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::servers;
  if (size < 2) return 0;
  FtpSessionFacts facts;
  facts.loggedIn = data[0] & 1;
  facts.anonymous = data[0] & 2;
  facts.hasUser = data[0] & 4;
  facts.transferRunning = data[0] & 8;
  facts.dataModeNone = data[0] & 16;
  facts.renameSourceSet = data[0] & 32;
  facts.rights = data[1] & kFtpRightsAll;
  facts.peerAddress = 0x0100007F;
  std::string buffer(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string line;
  while (TakeFtpLine(buffer, line, CFtpServer::kMaxCommandLine) == LineTake::kLine) {
    const FtpCommandLine command = SplitFtpCommand(line);
    const FtpDecision d = DecideFtpCommand(facts, command);
    // Every command the decision answers alone gets a whole reply line.
    const bool answered = d.action == FtpAction::kReply || d.action == FtpAction::kRest || d.action == FtpAction::kPort;
    if (answered && (d.reply.size() < 5 || d.reply.compare(d.reply.size() - 2, 2, "\r\n") != 0)) __builtin_trap();
    if (d.reply.size() >= CFtpServer::kReplyBufferSize) __builtin_trap();
    // Actions that read an argument are only chosen with one.
    const bool needsArgument = d.action == FtpAction::kPass || d.action == FtpAction::kMdtm ||
                               d.action == FtpAction::kStatList || d.action == FtpAction::kSize ||
                               d.action == FtpAction::kDele || d.action == FtpAction::kRnfr ||
                               d.action == FtpAction::kRnto || d.action == FtpAction::kMkd || d.action == FtpAction::kRmd ||
                               d.action == FtpAction::kRetr;
    if (needsArgument && !command.argument) __builtin_trap();
    if (!facts.loggedIn && d.action != FtpAction::kReply && d.action != FtpAction::kUser &&
        d.action != FtpAction::kPass)
      __builtin_trap();
    // The session's facts follow the decisions that change them.
    if (d.action == FtpAction::kPort) facts.dataModeNone = false;
  }
  return 0;
}
