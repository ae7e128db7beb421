// Fuzz target: the POP3 session. The input serves twice: as the question's
// response file (its "HALDENPOP_nnnn" blocks) and as the text a client
// sends, cut into CR LF lines as the server cuts them.
#include <cstdint>
#include <string>

#include "client/servers/pop3_commands.h"
#include "client/servers/pop3_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::servers;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  bool deleted = false;
  const Pop3BlockReader readBlock = [&](int block, bool skip, std::string& text) {
    return !deleted && ExtractResponseBlock(input, block, skip, text);
  };
  for (int block : {0, 1, 5, 9999, 10000, -1}) {
    std::string text;
    if (ExtractResponseBlock(input, block, block % 2 == 1, text) && text.size() > size) __builtin_trap();
  }
  Pop3State state;
  std::string pending(input), line;
  while (TakeCrLfLine(pending, line, CPop3Server::kMaxLine) == LineTake::kLine) {
    bool ended = false;
    for (const ServerOp& op : Pop3Step(state, line, readBlock)) {
      if (ended) __builtin_trap();  // nothing follows the end of a session
      if (op.kind == ServerOp::kDeleteResponseFile) deleted = true;
      if (op.kind == ServerOp::kEnd) ended = true;
    }
    if (ended) break;
  }
  return 0;
}
