// The POP3 protocol of the simulated mail server as a pure function: one
// command line (with its CR LF) and the session's phase in, the replies and
// log entries out (ServerOps, in the order they happen). The replies come
// from the question's response file through a block reader, so the step
// needs no socket and no file (see CPop3Server for the file's form).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "client/servers/server_ops.h"

namespace velmora::servers {

// Reads block n of the response file: true with its text.
using Pop3BlockReader = std::function<bool(int block, bool skipMarkerLine, std::string& text)>;

struct Pop3State {
  bool transaction = false;  // a USER was accepted
};

// The greeting sent when a client connects.
ServerOps Pop3Greeting();
ServerOps Pop3Step(Pop3State& state, std::string_view line, const Pop3BlockReader& readBlock);

// Block n of a response file's text (the rules of CPop3Server::ReadResponse).
bool ExtractResponseBlock(std::string_view data, int block, bool skipMarkerLine, std::string& text);

}  // namespace velmora::servers
