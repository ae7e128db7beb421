/*
 * Decides what each client line leads to and returns it as a list of operations, which the caller
 * carries out in order. Until a USER is accepted, AuthorizationStep answers; it then sets
 * state.transaction, and from there on Pop3Step handles the commands itself. Most successful
 * replies are blocks fetched through readBlock, with a fixed text where the block is missing.
 * ExtractResponseBlock holds the text search that such a reader can rest on.
 */
#include "client/servers/pop3_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "client/servers/mail_account_setup.h"
#include "client/servers/mail_records.h"
#include "platform/text/text.h"

namespace velmora::servers {
namespace {

std::string MailboxAddress() { return std::string("\"exam@") + kExamMailDomain + "\""; }

// Gives 0 for a position past the end and for text without a number, so callers cannot tell these
// from a written 0. strtol skips leading blanks: in "RETR 1\r\n" position 4 is the blank, and the
// result is 1.
long NumberAt(std::string_view line, size_t at) {
  if (at >= line.size()) return 0;
  // The line ends in CR LF, so the number is always followed by a non-digit.
  return std::strtol(std::string(line.substr(at)).c_str(), nullptr, 10);
}

void Send(ServerOps& ops, std::string text) { ops.push_back({ServerOp::kSend, std::move(text)}); }
void Log(ServerOps& ops, std::string text) { ops.push_back({ServerOp::kLog, std::move(text)}); }

ServerOps AuthorizationStep(Pop3State& state, std::string_view line, const Pop3BlockReader& readBlock) {
  ServerOps ops;
  std::string word;
  // The word counts only when its four letters are followed by a blank, CR or LF; "USERS a" leaves
  // it empty and gets the unknown-command reply. Upper-casing accepts "user" here, while Pop3Step
  // compares the letters as sent.
  if (line.size() >= 5 && (line[4] == ' ' || line[4] == '\r' || line[4] == '\n'))
    word = platform::text::UpperAscii(std::string(line.substr(0, 4)));
  if (word == "QUIT") {
    Send(ops, "+OK Have a nice day!!!\r\n");
    ops.push_back({ServerOp::kEnd, {}});
    return ops;
  }
  if (word != "USER") {
    Send(ops, "-ERR Unknown AUTHORIZATION state command\r\n");
    return ops;
  }
  // The CR LF must lie within these 49 bytes. After "USER " that leaves 42 bytes for the name; a
  // longer one is answered as missing.
  std::string_view head = line.substr(0, 49);
  std::string name;
  size_t blank = head.find(' ');
  size_t crlf = head.find("\r\n");
  if (blank != std::string::npos && crlf != std::string::npos && crlf > blank)
    name = std::string(head.substr(blank + 1, crlf - blank - 1));
  if (name.empty()) {
    Send(ops, "-ERR Missing username argument\r\n");
  } else if (name.find(' ') != std::string::npos) {
    Send(ops, "-ERR Cant have an username with spaces!!!!!!\r\n");
  } else {
    // Set before the caller sends the reply below, so Session already applies its rule for
    // accepted users to that send.
    state.transaction = true;
    std::string text;
    Send(ops, readBlock(1, false, text) ? text : "+OK Password required for " + MailboxAddress() + "\r\n");
    ops.push_back({ServerOp::kOpenLog, {}});
  }
  return ops;
}

}  // namespace

ServerOps Pop3Greeting() { return {{ServerOp::kSend, "+OK HALDEN POP3 proxy\r\n"}}; }

// After the USER, only the first four bytes are compared, in upper case; a line that matches no
// branch yields an empty list, so the client gets no reply.
ServerOps Pop3Step(Pop3State& state, std::string_view line, const Pop3BlockReader& readBlock) {
  if (!state.transaction) return AuthorizationStep(state, line, readBlock);
  ServerOps ops;
  std::string text;
  std::string_view word = line.substr(0, 4);
  if (word == "PASS") {
    Send(ops, readBlock(2, false, text) ? text : "+OK user " + MailboxAddress() + " has 0 message(s).\r\n");
    Log(ops, std::string(line));
  } else if (word == "STAT") {
    Send(ops, readBlock(3, false, text) ? text : "+OK 0 0\r\n");
    Log(ops, std::string(line));
  } else if (word == "LIST") {
    if (readBlock(4, false, text)) {
      Send(ops, text);
      // Position 4 is just after "+OK ", where block 4 carries the message count. "+OK 1 messages"
      // makes block 5 follow; with a count of 0 the first line is the whole answer.
      if (NumberAt(text, 4) != 0) {
        std::string rest;
        Send(ops, readBlock(5, true, rest) ? rest : "-ERR LIST_list:无此信息!\r\n");
      }
    } else {
      Send(ops, "-ERR LIST:无此信息!\r\n");
      Log(ops, std::string(line));
    }
  } else if (word == "CAPA" || word == "UIDL" || word.substr(0, 3) == "TOP") {
    Send(ops, "-ERR\r\n");
  } else if (word == "DELE") {
    char answer[64];
    std::snprintf(answer, sizeof answer, "+OK message %ld deleted.\r\n", NumberAt(line, 5));
    Send(ops, answer);
    // Once the file is gone, a reader working on it finds no blocks, and a later STAT gets the
    // fixed "+OK 0 0".
    ops.push_back({ServerOp::kDeleteResponseFile, {}});
    Log(ops, std::string(line));
  } else if (word == "RETR") {
    long n = NumberAt(line, 4);
    Log(ops, std::string(line));
    std::string mail;
    // RETR 1 uses blocks 6 and 7. The limit of 4000 leads to block 8005 at most, which stays
    // within four digits and keeps the casts to int from overflowing.
    bool inRange = n >= 0 && n <= 4000;
    if (!inRange || !readBlock(static_cast<int>(2 * n + 4), false, text)) {
      Send(ops, "-ERR RETR:无指定文件号!\r\n");
    } else {
      Send(ops, text);
      if (!readBlock(static_cast<int>(2 * n + 5), true, mail)) {
        Send(ops, "-ERR RETR:无指定文件内容!\r\n");
      } else {
        Send(ops, mail);
        Log(ops, "HALDEN_MAIL_BEGIN\r\n");
        for (std::string& record : MailRecordLines(mail)) Log(ops, std::move(record));
        Log(ops, "HALDEN_MAIL_END\r\n");
      }
    }
  } else if (word == "QUIT") {
    Send(ops, "+OK HALDEN Server signed off.\r\n");
    Log(ops, std::string(line));
    ops.push_back({ServerOp::kEnd, {}});
  }
  return ops;
}

bool ExtractResponseBlock(std::string_view data, int block, bool skipMarkerLine, std::string& text) {
  // This range gives the number exactly four digits, so the marker is always 14 characters long,
  // the length added to positions below.
  if (block < 0 || block > 9999) return false;
  char marker[24];
  std::snprintf(marker, sizeof marker, "HALDENPOP_%04d", block);
  size_t at = 0;
  for (;;) {
    at = data.find(marker, at);
    if (at == std::string::npos) return false;
    size_t after = at + 14;
    // A further digit means a longer number: "HALDENPOP_00012" is not block 1, and the search goes
    // on behind it.
    if (after >= data.size() || !std::isdigit(static_cast<unsigned char>(data[after]))) break;
    at = after;
  }
  size_t end = data.find("HALDENPOP_", at + 14);
  if (end == std::string::npos) end = data.size();
  size_t start;
  if (skipMarkerLine) {
    // 14 bytes of marker and 2 of CR LF. The cap at end matters when the marker closes the data:
    // the text is then empty rather than end - start wrapping around.
    start = std::min(at + 16, end);
  } else {
    start = data.find("+OK", at);
    // A "+OK" at or beyond end belongs to a later block.
    if (start == std::string::npos || start >= end) {
      // A block without "+OK" is sent from its second line.
      size_t eol = data.find("\r\n", at);
      start = eol == std::string::npos || eol + 2 > end ? end : eol + 2;
    }
  }
  text = std::string(data.substr(start, end - start));
  return true;
}

}  // namespace velmora::servers
