#include "client/servers/web_server.h"

#include <thread>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "client/servers/server_log.h"
#include "client/servers/url_coder.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace velmora::servers {
namespace {

std::mutex& WebFileLock() {
  static std::mutex lock;
  return lock;
}

std::string& AccessLogPath() {
  static std::string path;
  return path;
}

std::string HttpDate() {
  std::time_t now = std::time(nullptr);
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

std::string ErrorReply(const std::string& status, const std::string& body, const std::string& date) {
  return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nContent-Type: text/html\r\nDate: " + date + "\r\nServer: " + CWebServer::kServerName + "\r\n\r\n" + body;
}

}  // namespace

CWebServer::CWebServer() {
  static const char* const kTable[][2] = {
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
  for (const auto& row : kTable) m_ContentTypes[row[0]] = row[1];
}

CWebServer::~CWebServer() {
  // Connection threads call this object's operations: they must end first.
  Shutdown();
}

int CWebServer::StartServer(const std::string& rootFolder, const std::string& homePage, int port, int clientWaitMs,
                            const std::string& accessLogPath) {
  if (IsRunning()) return 0;
  m_RootFolder = rootFolder;
  CUrlCoder coder;
  m_HomePage = coder.UrlEncode(homePage);
  {
    std::lock_guard<std::mutex> lock(WebFileLock());
    AccessLogPath() = accessLogPath;
  }
  if (m_RootFolder.empty() || m_RootFolder.back() != '\\') m_RootFolder += '\\';
  return Run(port, clientWaitMs);
}

std::string CWebServer::ContentTypeFor(const std::string& path) const {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "text/html";
  auto it = m_ContentTypes.find(platform::text::LowerAscii(path.substr(dot + 1)));
  return it == m_ContentTypes.end() ? "text/html" : it->second;
}

int CWebServer::OnClientConnected(const char*, int) { return 0; }
int CWebServer::OnDataSent(int) { return 0; }

int CWebServer::IsRequestComplete(const std::string& request) {
  return request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0 ? 1 : 0;
}

bool CWebServer::InsideRoot(const std::string& decodedPath) const {
  if (decodedPath.find('\0') != std::string::npos || decodedPath.find(':') != std::string::npos) return false;
  for (const auto& part : platform::fs::SplitPath(decodedPath))
    if (part == "..") return false;
  // A link inside the root may still point elsewhere: compare the resolved
  // paths too.
  auto root = platform::fs::ToNative(m_RootFolder);
  auto file = platform::fs::ToNative(m_RootFolder + decodedPath);
  if (!root || !file) return false;
  std::error_code ec;
  auto realRoot = std::filesystem::weakly_canonical(*root, ec);
  if (ec) return false;
  auto realFile = std::filesystem::weakly_canonical(*file, ec);
  if (ec) return false;
  auto rel = realFile.lexically_relative(realRoot);
  return !rel.empty() && *rel.begin() != "..";
}

int CWebServer::ParseRequest(const std::string& request, std::string& response, int& keepAlive) {
  std::string status = "200 OK";
  std::string contentType = "text/html";
  keepAlive = 0;
  size_t blank = request.find(' ');
  if (blank == std::string::npos) {
    LogEvent(kLogFile, "No 'space' found in Request String #2", "ParseRequest", 0);
    return 0;
  }
  std::string method = request.substr(0, blank);
  std::string path;
  bool isGet = method == "GET";
  if (isGet) {
    size_t end = request.find(' ', blank + 1);
    path = request.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
    if (path == "/") path = m_HomePage;
  }
  if (request.find("\nConnection: Keep-Alive") != std::string::npos) keepAlive = 1;
  contentType = ContentTypeFor(path);
  std::string date = HttpDate();
  CUrlCoder coder;
  std::string decoded = coder.DecodeRequestPath(path);

  if (!isGet) {
    keepAlive = 0;
    response = ErrorReply("501 Not Implemented", "501 服务器不支持的方法！", date);
    return 1;
  }

  std::lock_guard<std::mutex> lock(WebFileLock());
  std::string fileText = m_RootFolder + decoded;
  std::string body;
  bool served = false;
  if (InsideRoot(decoded)) {
    // The file is opened for reading and writing: read-only files and
    // folders are not served.
    uint32_t attributes = platform::fs::GetAttributes(fileText);
    if (attributes != platform::fs::kInvalidAttributes &&
        !(attributes & (platform::fs::kAttrDirectory | platform::fs::kAttrReadOnly))) {
      platform::fs::File file;
      if (file.Open(fileText, platform::fs::kAccessRead | platform::fs::kAccessWrite,
                    platform::fs::kShareRead | platform::fs::kShareWrite, platform::fs::kOpenExisting)) {
        int64_t size = file.Size();
        if (size >= 0) {
          body.resize(static_cast<size_t>(size));
          int64_t got = size > 0 ? file.Read(body.data(), static_cast<uint64_t>(size)) : 0;
          if (got >= 0) {
            body.resize(static_cast<size_t>(got));
            served = true;
          }
        }
      }
    }
  }
  if (!served) {
    keepAlive = 0;
    response = ErrorReply("404 Resource not found", "404 访问的资源未找到！", date);
    return 1;
  }
  AppendCodedLine(AccessLogPath(), "ACCESSING:" + m_RootFolder + decoded + "\r\n");
  response = "HTTP/1.0 " + status + "\r\nDate: " + date + "\r\nServer: " + kServerName +
             "\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: " + (keepAlive ? "Keep-Alive" : "close") + "\r\nContent-Type: " + contentType +
             "\r\n\r\n";
  response += body;
  return 1;
}

}  // namespace velmora::servers
