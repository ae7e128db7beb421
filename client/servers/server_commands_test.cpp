// The protocol parsers without sockets: line cutting, FTP decisions, the
// POP3 and SMTP steps over in-memory text.
#include <gtest/gtest.h>

#include "client/servers/ftp_commands.h"
#include "client/servers/ftp_server.h"
#include "client/servers/http_request.h"
#include "client/servers/pop3_commands.h"
#include "client/servers/smtp_commands.h"

namespace velmora::servers {
namespace {

// Checks the protocol parsers on text in memory, with the session facts, states and size limits
// supplied by each test. The first test covers how received bytes are cut into lines and how an
// FTP line is split into command and argument. The FTP decisions are compared row by row with a
// table, while the POP3 and SMTP tests drive one state through a whole session, so the order of
// their steps matters. Both read the resulting operations through the helper Sends.
TEST(ServerLines, CuttingReceivedText) {
  std::string pending = "USER a\r\nPASS b\nNOO", line;
  EXPECT_EQ(TakeFtpLine(pending, line, 276), LineTake::kLine);
  EXPECT_EQ(line, "USER a");
  EXPECT_EQ(TakeFtpLine(pending, line, 276), LineTake::kLine);
  EXPECT_EQ(line, "PASS b");
  EXPECT_EQ(TakeFtpLine(pending, line, 276), LineTake::kMore);
  pending = std::string(276, 'A');
  EXPECT_EQ(TakeFtpLine(pending, line, 276), LineTake::kTooLong);

  pending = "STAT\r\nLI";
  EXPECT_EQ(TakeCrLfLine(pending, line, 2047), LineTake::kLine);
  EXPECT_EQ(line, "STAT\r\n");  // POP3 keeps the CR LF: it is logged
  EXPECT_EQ(TakeCrLfLine(pending, line, 2047), LineTake::kMore);
  pending = std::string(2046, 'A') + "\r\n";
  EXPECT_EQ(TakeCrLfLine(pending, line, 2047), LineTake::kTooLong);

  FtpCommandLine c = SplitFtpCommand("stor my file.txt");
  EXPECT_EQ(c.command, "STOR");
  EXPECT_EQ(c.argument, "my file.txt");
  EXPECT_FALSE(SplitFtpCommand("LIST ").argument);
}

// Each row gives the facts, the line and the action, reply and log text expected from it; values
// that fit no column are checked after the loop.
TEST(FtpDecisions, RepliesLogLinesAndActions) {
  FtpSessionFacts in;
  in.loggedIn = in.hasUser = true;
  // Only retrieving and listing are granted, which is why the STOR and DELE rows expect
  // "Permission denied" while "RETR x" gets as far as the missing data connection.
  in.rights = kFtpRightRetrieve | kFtpRightList;
  in.peerAddress = 0x0100007F;
  in.currentFolder = "/sub";
  FtpSessionFacts out;  // not logged in
  struct Case {
    const FtpSessionFacts* facts;
    const char* line;
    FtpAction action;
    const char* reply;
    const char* log;
  };
  const Case cases[] = {
      {&out, "PWD", FtpAction::kReply, "530 Please login with USER and PASS.\r\n", ""},
      {&out, "USER x", FtpAction::kUser, "", ""},
      {&out, "PASS", FtpAction::kReply, "501 Invalid number of arguments.\r\n", ""},
      {&out, "QUIT", FtpAction::kReply, "221 Goodbye.\r\n", " QUIT"},
      {&in, "PWD", FtpAction::kReply, "257 \"/sub\" is current directory.\r\n", " PWD:/sub"},
      // The type letter is case-sensitive.
      {&in, "type i", FtpAction::kReply, "550 Error - unknown binary mode.\r\n", " TYPE:i"},
      {&in, "TYPE I", FtpAction::kReply, "200 Binary transfer mode active.\r\n", " TYPE:I"},
      {&in, "MODE S", FtpAction::kReply, "200 Mode set to S.\r\n", " MODE:S"},
      {&in, "STOR x", FtpAction::kReply, "550 Permission denied.\r\n", ""},
      {&in, "RETR", FtpAction::kReply, "501 Syntax error in arguments.\r\n", ""},
      {&in, "RETR x", FtpAction::kReply, "425 Can't open data connection.\r\n", ""},
      {&in, "PORT 127,0,0,1,4,1", FtpAction::kPort, "200 PORT command successful.\r\n", ""},
      {&in, "PORT 127,0,0,2,4,1", FtpAction::kReply, "501 Syntax error in arguments.\r\n", ""},
      {&in, "PORT 127,0,0,1,4,1x", FtpAction::kReply, "501 Syntax error in arguments.\r\n", ""},
      {&in, "REST 12", FtpAction::kRest, "350 REST command successful.\r\n", " REST:OK"},
      {&in, "STAT", FtpAction::kReply, "211 :: FtpServer / Browser FTP Server:: ftpadmin@haldenmail.com\r\n", " STAT:"},
      {&in, "DELE x", FtpAction::kReply, "550 Permission denied.\r\n", ""},
      {&in, "RNTO x", FtpAction::kReply, "503 Bad sequence of commands\r\n", ""},
      {&in, "EPSV", FtpAction::kReply, "500 Command not understood.\r\n", ""},
  };
  for (const Case& c : cases) {
    FtpDecision d = DecideFtpCommand(*c.facts, SplitFtpCommand(c.line));
    // The line is added to the message so that a failure names its row.
    EXPECT_EQ(d.action, c.action) << c.line;
    EXPECT_EQ(d.reply, c.reply) << c.line;
    EXPECT_EQ(d.log, c.log) << c.line;
  }
  FtpDecision port = DecideFtpCommand(in, SplitFtpCommand("PORT 127,0,0,1,4,1"));
  EXPECT_EQ(port.portAddress, 0x0100007Fu);
  // The last two numbers of PORT are the high and low byte of the port: 4 * 256 + 1 = 1025.
  EXPECT_EQ(port.portPort, 1025);
  EXPECT_EQ(DecideFtpCommand(in, SplitFtpCommand("REST 12")).restartOffset, 12);
  // TYPE writes its line before the reply, the others after.
  EXPECT_TRUE(DecideFtpCommand(in, SplitFtpCommand("TYPE A")).logFirst);
  EXPECT_FALSE(DecideFtpCommand(in, SplitFtpCommand("PWD")).logFirst);
}

// Joins the texts of all operations of one kind in their order. An operation without text shows as
// its kind's number in angle brackets, so that an unexpected empty one still makes a comparison
// fail.
std::string Sends(const ServerOps& ops, ServerOp::Kind kind) {
  std::string text;
  for (const ServerOp& op : ops)
    if (op.kind == kind) text += op.text.empty() ? "<" + std::to_string(op.kind) + ">" : op.text;
  return text;
}

TEST(Pop3Steps, SessionOverAResponseText) {
  // Blocks 2 and 3 are left out on purpose of the fixed replies: STAT below has to fall back to
  // "+OK 0 0". Blocks 6 and 7 are the reply line and the mail of RETR 1.
  const std::string file =
      "HALDENPOP_0001\r\n+OK Password required for exam.\r\nHALDENPOP_0004\r\n+OK 1 messages\r\n"
      "HALDENPOP_0005\r\n1 220\r\n.\r\nHALDENPOP_0006\r\n+OK 20 octets\r\nHALDENPOP_0007\r\nSubject: s\r\n\r\nhi\r\n.\r\n";
  Pop3BlockReader read = [&](int block, bool skip, std::string& text) {
    return ExtractResponseBlock(file, block, skip, text);
  };
  Pop3State state;
  // This and the next refused line must leave the state unchanged, or the USER after them would
  // not be handled as a login.
  EXPECT_EQ(Sends(Pop3Step(state, "STAT\r\n", read), ServerOp::kSend), "-ERR Unknown AUTHORIZATION state command\r\n");
  EXPECT_EQ(Sends(Pop3Step(state, "USER a b\r\n", read), ServerOp::kSend),
            "-ERR Cant have an username with spaces!!!!!!\r\n");
  ServerOps user = Pop3Step(state, "user exam\r\n", read);
  EXPECT_EQ(Sends(user, ServerOp::kSend), "+OK Password required for exam.\r\n");
  // The log is opened after the reply, as the last operation of an accepted USER.
  EXPECT_EQ(user.back().kind, ServerOp::kOpenLog);
  EXPECT_EQ(Sends(Pop3Step(state, "STAT\r\n", read), ServerOp::kSend), "+OK 0 0\r\n");
  // The count 1 in block 4 brings in block 5, and the two sends are joined here.
  EXPECT_EQ(Sends(Pop3Step(state, "LIST\r\n", read), ServerOp::kSend), "+OK 1 messages\r\n1 220\r\n.\r\n");
  ServerOps retr = Pop3Step(state, "RETR 1\r\n", read);
  EXPECT_EQ(Sends(retr, ServerOp::kSend), "+OK 20 octets\r\nSubject: s\r\n\r\nhi\r\n.\r\n");
  // The command line is logged before the mail, whose records stand between the two marker lines.
  EXPECT_EQ(Sends(retr, ServerOp::kLog),
            "RETR 1\r\nHALDEN_MAIL_BEGIN\r\nMAIL_SUBJECT:s\r\nMAIL_TEXT:hi\r\n.\r\n\r\nHALDEN_MAIL_END\r\n");
  EXPECT_EQ(Pop3Step(state, "stat\r\n", read).size(), 0u);  // lower case: no reply
  ServerOps quit = Pop3Step(state, "QUIT\r\n", read);
  EXPECT_EQ(quit.back().kind, ServerOp::kEnd);
}

// Feeds one mail in two pieces so that the end mark is split between them; the last argument of
// SmtpStep is the size limit, lowered to 8 for the final checks.
TEST(SmtpSteps, TerminatorAcrossPackets) {
  SmtpState state;
  EXPECT_EQ(Sends(SmtpStep(state, "HELO me\r\n", 1024), ServerOp::kSend), kSmtpGreeting);
  EXPECT_EQ(Sends(SmtpStep(state, "DATA\r\n", 1024), ServerOp::kSend), "354 End data with <CR><LF>.<CR><LF>\r\n");
  // Within the mail text "QUIT" is only text and yields no operation. The CR LF at the end of this
  // piece is the first half of the end mark.
  EXPECT_TRUE(SmtpStep(state, "Subject: a\r\n\r\nQUIT\r\n", 1024).empty());
  // With the CR LF kept from the piece before, this completes CR LF, dot, CR LF; a step that
  // looked at each piece alone would miss it.
  ServerOps end = SmtpStep(state, ".\r\n", 1024);
  EXPECT_EQ(Sends(end, ServerOp::kSend), "250 OK\r\n");
  EXPECT_EQ(Sends(end, ServerOp::kLog), "MAIL_SUBJECT:a\r\nMAIL_TEXT:QUIT\r\n.\r\n\r\nHALDEN_MAIL_END\r\n");
  EXPECT_FALSE(state.inData);
  // The command has 6 bytes and fits the limit of 8, so only its reply comes back; the 9 bytes of
  // the next step exceed it and end the session.
  EXPECT_EQ(SmtpStep(state, "DATA\r\n", 8).size(), 1u);
  EXPECT_EQ(SmtpStep(state, "123456789", 8).back().kind, ServerOp::kEnd);  // over the limit
}

// Covers request parsing, the completeness test, content types and the date format, all from fixed
// text.
TEST(HttpRequests, ParsedWithoutASocket) {
  HttpRequest r = ParseHttpRequest("GET /my+page.htm HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "index.html");
  EXPECT_TRUE(r.valid && r.isGet && r.keepAlive);
  // The plus sign in the requested path is decoded to a blank.
  EXPECT_EQ(r.decodedPath, "/my page.htm");
  // A bare "/" is replaced by the default page given as second argument.
  EXPECT_EQ(ParseHttpRequest("GET / HTTP/1.0\r\n\r\n", "index.html").path, "index.html");
  EXPECT_FALSE(ParseHttpRequest("GET\r\n\r\n", "x").valid);
  EXPECT_FALSE(ParseHttpRequest("POST /a HTTP/1.0\r\n\r\n", "x").isGet);
  // The header line is finished, but the blank line that closes the headers has not come.
  EXPECT_FALSE(IsHttpRequestComplete("GET / HTTP/1.0\r\n"));
  // Where an extension has two rows, the later counts.
  EXPECT_STREQ(HttpContentType("/a.ARJ"), "application/x-compressed");
  EXPECT_STREQ(HttpContentType("/a.rtf"), "text/richtext");
  EXPECT_STREQ(HttpContentType("/noext"), "text/html");
  EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
}

}  // namespace
}  // namespace velmora::servers
