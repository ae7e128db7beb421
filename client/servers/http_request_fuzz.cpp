// Fuzz target: the web server's request parser. The input is the request
// bytes as received; the path's content type and the reply heads are made
// as for a served file.
#include <cstdint>
#include <string>

#include "client/servers/http_request.h"
#include "client/servers/url_coder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::servers;
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  IsHttpRequestComplete(request);
  const HttpRequest r = ParseHttpRequest(request, "index.html");
  if (r.valid != (request.find(' ') != std::string_view::npos)) __builtin_trap();
  if (!r.isGet && !r.path.empty()) __builtin_trap();
  const std::string date = HttpDate(0);
  HttpFileHead(date, r.path.size(), r.keepAlive, HttpContentType(r.path));
  HttpErrorReply(kHttp404Status, kHttp404Body, date);
  CUrlCoder coder;
  coder.UrlEncode(r.decodedPath);
  return 0;
}
