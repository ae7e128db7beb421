/*
 * Recognises a finished request, picks out its method, path and keep-alive wish, and composes the
 * text of the replies. ParseHttpRequest works on the whole request text, so IsHttpRequestComplete
 * belongs before it. The parsed path then selects a type through HttpContentType, which goes into
 * HttpFileHead together with the text from HttpDate; HttpErrorReply takes the same date text. The
 * functions keep no state between calls and share only constant tables.
 */
#include "client/servers/http_request.h"

#include <ctime>

#include "client/servers/url_coder.h"
#include "platform/text/text.h"

namespace velmora::servers {
namespace {

// Extension and type; where an extension has two rows the later counts.
const char* const kContentTypes[][2] = {
    {"doc", "application/msword"},        {"bin", "application/octet-stream"},
    {"dll", "application/octet-stream"},  {"exe", "application/octet-stream"},
    {"pdf", "application/pdf"},           {"p7c", "application/pkcs7-mime"},
    {"ai", "application/postscript"},     {"eps", "application/postscript"},
    {"ps", "application/postscript"},     {"rtf", "application/rtf"},
    {"fdf", "application/vnd.fdf"},       {"arj", "application/x-arj"},
    {"gz", "application/x-gzip"},         {"class", "application/x-java-class"},
    {"js", "application/x-javascript"},   {"lzh", "application/x-lzh"},
    {"lnk", "application/x-ms-shortcut"}, {"tar", "application/x-tar"},
    {"hlp", "application/x-winhelp"},     {"cert", "application/x-x509-ca-cert"},
    {"zip", "application/zip"},           {"cab", "application/x-compressed"},
    {"arj", "application/x-compressed"},  {"rar", "application/rar"},
    {"aif", "audio/aiff"},                {"aifc", "audio/aiff"},
    {"aiff", "audio/aiff"},               {"au", "audio/basic"},
    {"snd", "audio/basic"},               {"mid", "audio/midi"},
    {"rmi", "audio/midi"},                {"mp3", "audio/mpeg"},
    {"vox", "audio/voxware"},             {"wav", "audio/wav"},
    {"ra", "audio/x-pn-realaudio"},       {"ram", "audio/x-pn-realaudio"},
    {"bmp", "image/bmp"},                 {"gif", "image/gif"},
    {"jpeg", "image/jpeg"},               {"jpg", "image/jpeg"},
    {"tif", "image/tiff"},                {"tiff", "image/tiff"},
    {"xbm", "image/xbm"},                 {"wrl", "model/vrml"},
    {"htm", "text/html"},                 {"html", "text/html"},
    {"c", "text/plain"},                  {"cpp", "text/plain"},
    {"def", "text/plain"},                {"h", "text/plain"},
    {"txt", "text/plain"},                {"rtx", "text/richtext"},
    {"rtf", "text/richtext"},             {"java", "text/x-java-source"},
    {"css", "text/css"},                  {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},                {"mpe", "video/mpeg"},
    {"avi", "video/msvideo"},             {"mov", "video/quicktime"},
    {"qt", "video/quicktime"},            {"shtml", "wwwserver/html-ssi"},
    {"asa", "wwwserver/isapi"},           {"asp", "wwwserver/isapi"},
    {"cfm", "wwwserver/isapi"},           {"dbm", "wwwserver/isapi"},
    {"isa", "wwwserver/isapi"},           {"plx", "wwwserver/isapi"},
    {"url", "wwwserver/isapi"},           {"cgi", "wwwserver/isapi"},
    {"php", "wwwserver/isapi"},           {"wcgi", "wwwserver/isapi"},
};

}  // namespace

// Only the last four bytes are examined, so the test fits a buffer that grows with each read. A
// request with a body after the empty line does not pass unless the body itself ends that way.
bool IsHttpRequestComplete(std::string_view request) {
  return request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0;
}

// The first blank ends the method and the second ends the path. In "GET /a.txt HTTP/1.0" they are
// at 3 and 10, so the path is the 10 - 3 - 1 = 6 characters "/a.txt". Other methods leave path
// empty but still count as valid.
HttpRequest ParseHttpRequest(std::string_view request, const std::string& homePage) {
  HttpRequest r;
  size_t blank = request.find(' ');
  if (blank == std::string_view::npos) return r;
  r.valid = true;
  r.isGet = request.substr(0, blank) == "GET";
  if (r.isGet) {
    size_t end = request.find(' ', blank + 1);
    r.path = std::string(request.substr(blank + 1, end == std::string_view::npos ? std::string_view::npos : end - blank - 1));
    if (r.path == "/") r.path = homePage;
  }
  // The leading newline ties the match to the start of a header line, so "Proxy-Connection:
  // Keep-Alive" does not count.
  r.keepAlive = request.find("\nConnection: Keep-Alive") != std::string_view::npos;
  CUrlCoder coder;
  // Runs after the home page was put in, because that is URL-encoded as well.
  r.decodedPath = coder.DecodeRequestPath(r.path);
  return r;
}

// Looks at the text after the last dot, ignoring case, so "/README.TXT" is text/plain. For
// "/v1.2/readme" that text is "2/readme", which matches no row and gives the default. The result
// points to constant text and must not be freed.
const char* HttpContentType(std::string_view path) {
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  std::string extension = platform::text::LowerAscii(std::string(path.substr(dot + 1)));
  const char* type = "text/html";
  // There is no early exit, so the last matching row wins: "rtf" ends as text/richtext and "arj"
  // as application/x-compressed.
  for (const auto& row : kContentTypes)
    if (extension == row[0]) type = row[1];
  return type;
}

// Formats in UTC, as the fixed "GMT" requires; 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string HttpDate(int64_t unixSeconds) {
  std::time_t now = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[128];
  // Month and day names are the C locale's, as HTTP wants them.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7], utc.tm_mday,
                kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// The length is counted in bytes, not characters, which matters because the error bodies hold
// multi-byte text. The status must carry both code and phrase.
std::string HttpErrorReply(const std::string& status, const std::string& body, const std::string& date) {
  return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nContent-Type: text/html\r\nDate: " + date + "\r\nServer: " + kHttpServerName + "\r\n\r\n" + body;
}

// length must equal the number of body bytes sent afterwards: on a kept-alive connection the
// client uses it to find where the next reply begins.
std::string HttpFileHead(const std::string& date, uint64_t length, bool keepAlive, const std::string& contentType) {
  return "HTTP/1.0 200 OK\r\nDate: " + date + "\r\nServer: " + kHttpServerName +
         "\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(length) +
         "\r\nConnection: " + (keepAlive ? "Keep-Alive" : "close") + "\r\nContent-Type: " + contentType + "\r\n\r\n";
}

}  // namespace velmora::servers
