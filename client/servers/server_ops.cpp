#include "client/servers/server_ops.h"

namespace velmora::servers {

LineTake TakeCrLfLine(std::string& pending, std::string& line, size_t maxLine) {
  size_t crlf = pending.find("\r\n");
  if (crlf == std::string::npos) return pending.size() > maxLine ? LineTake::kTooLong : LineTake::kMore;
  if (crlf + 2 > maxLine) return LineTake::kTooLong;
  line = pending.substr(0, crlf + 2);
  pending.erase(0, crlf + 2);
  return LineTake::kLine;
}

}  // namespace velmora::servers
