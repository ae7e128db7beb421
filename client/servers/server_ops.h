// What a server's protocol step asks its connection to do, in order: the
// command and request parsers are pure functions from received text and a
// session state to such a list, so they run (and are fuzzed) without a
// socket; the servers carry the list out on their connections.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::servers {

struct ServerOp {
  enum Kind {
    kSend,                // send the text on the connection
    kLog,                 // append the text to the session's coded log
    kOpenLog,             // open the session's log; the session ends when it cannot be opened
    kDeleteResponseFile,  // POP3: delete the question's response file
    kEnd,                 // end the session
  };
  Kind kind;
  std::string text;
};
using ServerOps = std::vector<ServerOp>;

// Result of taking one line off a connection's received text.
enum class LineTake { kLine, kMore, kTooLong };

// Takes the first line ending in CR LF (kept in line) off pending. kTooLong
// when the line, or the text still without CR LF, is longer than maxLine.
LineTake TakeCrLfLine(std::string& pending, std::string& line, size_t maxLine);

}  // namespace velmora::servers
