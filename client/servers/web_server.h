// CWebServer: the simulated HTTP/1.0 web server of the browsing questions.
//
// Serves files of one document root to GET requests and records every file
// it hands out in the access log (WebAccessLog): one line per served file,
// "ACCESSING:" + root folder (ending in "\") + decoded request path + CR LF,
// every byte coded with SwapNibbles, appended. Other methods get 501, files
// that cannot be served 404; both close the connection. Request paths are
// confined to the root: a path with a ".." component, a ":" or a NUL, or one
// that resolves outside the root, is answered 404 and not logged.
//
// The access-log path and the lock around log appends are process-wide (one
// web server per process). Files are sent from the file with sendfile, never
// copied through memory; requests of different connections run at the same
// time, and only the log append is taken one at a time.
#pragma once

#include <filesystem>
#include <string>

#include "client/servers/event_server.h"
#include "client/servers/http_request.h"

namespace velmora::servers {

class CWebServer : public CEventServer {
 public:
  static constexpr const char* kServerName = kHttpServerName;

  CWebServer();
  ~CWebServer() override;

  // 1 when the server runs, 0 otherwise. The root folder gets a trailing
  // "\" when it has none; the home page is served for the path "/".
  int StartServer(const std::string& rootFolder, const std::string& homePage, int port, int clientWaitMs,
                  const std::string& accessLogPath);

  // The content type served for a request path ("text/html" by default).
  std::string ContentTypeFor(const std::string& path) const;
  const std::string& RootFolder() const { return m_RootFolder; }
  const std::string& HomePage() const { return m_HomePage; }

 protected:
  int OnClientConnected(const char* address, int port) override;
  int OnDataSent(int bytes) override;
  int IsRequestComplete(const std::string& request) override;
  int ParseRequest(const std::string& request, EventResponse& response) override;
  const char* ServerName() const override { return "Web"; }

 private:
  bool InsideRoot(const std::string& decodedPath) const;

  std::string m_RootFolder;
  std::string m_HomePage;
  std::filesystem::path m_RealRoot;  // the root resolved once at start
};

}  // namespace velmora::servers
