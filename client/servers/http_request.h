// The web server's request parsing and reply texts as pure functions: the
// request bytes (and the home page) in, what was asked and the reply heads
// out; no socket and no file is needed, so the parser runs under a fuzzer.
// Whether the file exists and is served is the server's business
// (CWebServer).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::servers {

// A request is complete when it ends with an empty line.
bool IsHttpRequestComplete(std::string_view request);

struct HttpRequest {
  bool valid = false;      // false: no blank at all; the connection closes silently
  bool isGet = false;      // other methods get 501
  std::string path;        // as requested ("/" replaced by the home page)
  std::string decodedPath; // URL-decoded and converted to GBK
  bool keepAlive = false;  // "\nConnection: Keep-Alive" was sent
};

// homePage: the URL-encoded home page served for "/".
HttpRequest ParseHttpRequest(std::string_view request, const std::string& homePage);

// The content type for a request path ("text/html" by default).
const char* HttpContentType(std::string_view path);

// "Sun, 06 Nov 1994 08:49:37 GMT" for a time in seconds since 1970.
std::string HttpDate(int64_t unixSeconds);

// A whole error reply (404, 501) with its body.
std::string HttpErrorReply(const std::string& status, const std::string& body, const std::string& date);
// The head of a served file's reply, up to and with the empty line.
std::string HttpFileHead(const std::string& date, uint64_t length, bool keepAlive, const std::string& contentType);

inline constexpr const char* kHttpServerName = "HaldenWebServer/0.1b";
inline constexpr const char* kHttp404Status = "404 Resource not found";
inline constexpr const char* kHttp404Body = "404 访问的资源未找到！";
inline constexpr const char* kHttp501Status = "501 Not Implemented";
inline constexpr const char* kHttp501Body = "501 服务器不支持的方法！";

}  // namespace velmora::servers
