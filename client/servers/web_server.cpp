/*
 * Answers one complete HTTP request at a time for the event server it derives from. StartServer
 * fixes the root folder, home page and log path before Run, because connection threads read them
 * from then on. ParseRequest then checks the method, the path and the file in that order and fills
 * the response with a head and, on success, an open file and its size. Requests share only the log
 * path and its lock.
 */
#include "client/servers/web_server.h"

#include <ctime>
#include <filesystem>
#include <mutex>

#include "client/servers/root_confinement.h"
#include "client/servers/server_log.h"
#include "client/servers/url_coder.h"
#include "platform/fs/fs.h"

namespace velmora::servers {
namespace {

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
std::mutex& WebFileLock() {
  static std::mutex lock;
  return lock;
}

std::string& AccessLogPath() {
  static std::string path;
  return path;
}

}  // namespace

CWebServer::CWebServer() = default;

CWebServer::~CWebServer() {
  // Connection threads call this object's operations: they must end first.
  Shutdown();
}

int CWebServer::StartServer(const std::string& rootFolder, const std::string& homePage, int port, int clientWaitMs,
                            const std::string& accessLogPath) {
  // Returns before any member is changed, since a running server is still reading them.
  if (IsRunning()) return 0;
  m_RootFolder = rootFolder;
  CUrlCoder coder;
  // The home page is kept in escaped form: "index.html" becomes "index%2Ehtml", and HomePage()
  // returns it that way.
  m_HomePage = coder.UrlEncode(homePage);
  {
    std::lock_guard<std::mutex> lock(WebFileLock());
    AccessLogPath() = accessLogPath;
  }
  if (m_RootFolder.empty() || m_RootFolder.back() != '\\') m_RootFolder += '\\';
  m_RealRoot = RealPath(m_RootFolder).value_or(std::filesystem::path());
  return Run(port, clientWaitMs);
}

std::string CWebServer::ContentTypeFor(const std::string& path) const { return HttpContentType(path); }

int CWebServer::OnClientConnected(const char*, int) { return 0; }
int CWebServer::OnDataSent(int) { return 0; }

int CWebServer::IsRequestComplete(const std::string& request) { return IsHttpRequestComplete(request) ? 1 : 0; }

bool CWebServer::InsideRoot(const std::string& decodedPath) const {
  // The checks see the decoded path, so an escaped "%3A" or "%00" is caught like the plain
  // character.
  if (decodedPath.find('\0') != std::string::npos || decodedPath.find(':') != std::string::npos) return false;
  // Whole components are compared, so a name such as "a..b" passes.
  for (const auto& part : platform::fs::SplitPath(decodedPath))
    if (part == "..") return false;
  // A link inside the root may still point elsewhere.
  return ResolvesInside(m_RealRoot, m_RootFolder + decodedPath);
}

int CWebServer::ParseRequest(const std::string& request, EventResponse& response) {
  HttpRequest r = ParseHttpRequest(request, m_HomePage);
  if (!r.valid) {
    LogEvent(kLogFile, "No 'space' found in Request String #2", "ParseRequest", 0);
    // 0 means there is no reply to send; the connection is just closed.
    return 0;
  }
  response.keepAlive = r.keepAlive ? 1 : 0;
  const std::string date = HttpDate(std::time(nullptr));
  if (!r.isGet) {
    response.keepAlive = 0;
    response.head = HttpErrorReply(kHttp501Status, kHttp501Body, date);
    return 1;
  }

  platform::fs::File file;
  // -1 stands for "cannot be served" and survives each refusal below. An empty file has size 0 and
  // is still served.
  int64_t size = -1;
  if (InsideRoot(r.decodedPath)) {
    // The file is opened for reading and writing: read-only files and
    // folders are not served.
    const std::string fileText = m_RootFolder + r.decodedPath;
    uint32_t attributes = platform::fs::GetAttributes(fileText);
    if (attributes != platform::fs::kInvalidAttributes &&
        !(attributes & (platform::fs::kAttrDirectory | platform::fs::kAttrReadOnly)) &&
        file.Open(fileText, platform::fs::kAccessRead | platform::fs::kAccessWrite,
                  platform::fs::kShareRead | platform::fs::kShareWrite, platform::fs::kOpenExisting))
      size = file.Size();
  }
  if (size < 0) {
    response.keepAlive = 0;
    response.head = HttpErrorReply(kHttp404Status, kHttp404Body, date);
    return 1;
  }
  {
    // The line is written before the body is sent, so a transfer that the client breaks off is
    // logged too.
    std::lock_guard<std::mutex> lock(WebFileLock());
    AppendCodedLine(AccessLogPath(), "ACCESSING:" + m_RootFolder + r.decodedPath + "\r\n");
  }
  response.head = HttpFileHead(date, static_cast<uint64_t>(size), response.keepAlive != 0, HttpContentType(r.path));
  response.fileBytes = static_cast<uint64_t>(size);
  // Detach gives the open file to the response; otherwise the local object would close it on
  // return, before anything was sent.
  response.file = file.Detach();
  return 1;
}

}  // namespace velmora::servers
