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

}  // namespace

CWebServer::CWebServer() = default;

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

std::string CWebServer::ContentTypeFor(const std::string& path) const { return HttpContentType(path); }

int CWebServer::OnClientConnected(const char*, int) { return 0; }
int CWebServer::OnDataSent(int) { return 0; }

int CWebServer::IsRequestComplete(const std::string& request) { return IsHttpRequestComplete(request) ? 1 : 0; }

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
  keepAlive = 0;
  HttpRequest r = ParseHttpRequest(request, m_HomePage);
  if (!r.valid) {
    LogEvent(kLogFile, "No 'space' found in Request String #2", "ParseRequest", 0);
    return 0;
  }
  keepAlive = r.keepAlive ? 1 : 0;
  std::string contentType = HttpContentType(r.path);
  std::string date = HttpDate(std::time(nullptr));
  if (!r.isGet) {
    keepAlive = 0;
    response = HttpErrorReply(kHttp501Status, kHttp501Body, date);
    return 1;
  }

  std::lock_guard<std::mutex> lock(WebFileLock());
  std::string fileText = m_RootFolder + r.decodedPath;
  std::string body;
  bool served = false;
  if (InsideRoot(r.decodedPath)) {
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
    response = HttpErrorReply(kHttp404Status, kHttp404Body, date);
    return 1;
  }
  AppendCodedLine(AccessLogPath(), "ACCESSING:" + m_RootFolder + r.decodedPath + "\r\n");
  response = HttpFileHead(date, body.size(), keepAlive != 0, contentType) + body;
  return 1;
}

}  // namespace velmora::servers
