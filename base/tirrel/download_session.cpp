/*
 * Sends single HTTP GET requests over one reusable libcurl handle. SendRequest sets the options
 * and runs the transfer, during which libcurl calls back with header lines and body data; a
 * Transfer on its stack links those callbacks to the caller's answer and sink. The outcome is then
 * reduced to 0 or an Internet error number, with a stop by the sink kept apart from a failure.
 */
#include "base/tirrel/download_session.h"

#include <curl/curl.h>

#include <mutex>

#include "base/tirrel/qbx_error_flag.h"
#include "platform/ui/ui.h"

namespace {

void GlobalInit() {
  // Global set-up must happen before any handle is made; call_once keeps sessions created on
  // several threads from running it twice.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

uint32_t InternetError(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return 12002;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
    case CURLE_COULDNT_CONNECT: return 12029;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return 12030;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING: return 12152;
    default: return 12004;
  }
}

// Borrows everything it points to, so it is valid only while SendRequest is running.
struct Transfer {
  CURL* curl = nullptr;
  CQbxDownloadSession::Answer* answer = nullptr;
  const CQbxDownloadSession::BodySink* body = nullptr;
  bool stopped = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // libcurl passes header data without a terminating zero, so the length must be given.
  std::string line(data, size * count);
  // A new status line starts the headers of another answer (after a
  // "100 Continue" or an authentication round).
  if (line.rfind("HTTP/", 0) == 0) t->answer->rawHeaders.clear();
  t->answer->rawHeaders += line;
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  size_t total = size * count;
  // Claiming the full size lets libcurl read on, so an error page or the body of a 401 is dropped
  // without failing the transfer. An empty sink discards the data the same way.
  if (status < 200 || status > 299 || !*t->body) return total;  // not kept
  // libcurl may deliver more than 4096 bytes at once; 10000 reach the sink as 4096, 4096 and 1808.
  for (size_t done = 0; done < total;) {
    size_t piece = total - done < 4096 ? total - done : 4096;
    if (!(*t->body)(data + done, piece)) {
      // Returning 0 makes libcurl fail with a write error; the flag lets SendRequest tell this
      // wanted stop from a real failure.
      t->stopped = true;
      return 0;
    }
    done += piece;
  }
  return total;
}

// Called once the connection is up and before the request goes out; any result other than OK would
// abort the transfer.
int OnConnected(void* user, char*, char*, int, int) {
  static_cast<CQbxDownloadSession*>(user)->OnStatusCallback(CQbxDownloadSession::kStatusConnectedToServer);
  return CURL_PREREQFUNC_OK;
}

}  // namespace

CQbxDownloadSession::CQbxDownloadSession(int accessType, const char* agent, bool verbose)
    : m_Handle(nullptr), m_Verbose(verbose), m_AccessType(accessType) {
  GlobalInit();
  CURL* curl = curl_easy_init();
  // The handle stays null, so IsOpen is false and SendRequest answers 12004.
  if (curl == nullptr) return;
  if (agent != nullptr) curl_easy_setopt(curl, CURLOPT_USERAGENT, agent);
  if (accessType == kAccessDirect) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a multi-threaded
  // program.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
  m_Handle = curl;
}

CQbxDownloadSession::~CQbxDownloadSession() {
  if (m_Handle != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_Handle));
}

void CQbxDownloadSession::OnStatusCallback(uint32_t status) {
  if (!m_Verbose || status != kStatusConnectedToServer) return;
  CQbxErrorFlag::GetStaticObject()->SetError("Connection made!");
  platform::ui::MessageBox("Connection made!", "", platform::ui::MB_OK);
}

uint32_t CQbxDownloadSession::SendRequest(const std::string& url, const char* user, const char* password,
                                          const BodySink& body, Answer* answer, bool* stopped) {
  Answer local;
  if (answer == nullptr) answer = &local;
  *answer = Answer();
  if (stopped != nullptr) *stopped = false;
  auto* curl = static_cast<CURL*>(m_Handle);
  if (curl == nullptr) return 12004;

  Transfer t;
  t.curl = curl;
  t.answer = answer;
  t.body = &body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  if (user != nullptr) {
    // libcurl picks a method the server offers, which can take an extra round; OnHeader then keeps
    // only the last answer's headers.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password != nullptr ? password : "");
  } else {
    // Options persist on the handle, so credentials from an earlier request must be cleared.
    curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
  }
  if (m_Verbose) {
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
  }
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  answer->status = static_cast<int32_t>(status);
  // Tested before code, which holds an error after a stop by the sink.
  if (t.stopped) {
    if (stopped != nullptr) *stopped = true;
    return 0;
  }
  return code == CURLE_OK ? 0 : InternetError(code);
}
