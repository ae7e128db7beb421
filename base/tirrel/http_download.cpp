/*
 * Fetches an http URL into a file and returns the byte count, or a negative code with the message
 * left in the shared error flag. The body goes to a temporary file that replaces the target after
 * a final 2xx answer; on other ways out its destructor removes it. Failures inside are thrown as a
 * small struct and turned into the return code in one place. One password retry and one redirect
 * are followed, in that order.
 */
#include "base/tirrel/http_download.h"

#include <curl/curl.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/tirrel/download_session.h"
#include "base/tirrel/qbx_error_flag.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace pfs = platform::fs;

namespace {

// A failure inside the download: its result code and message.
struct Failure {
  int32_t code;
  std::string message;
};

// True for a URL that parses with the http scheme and a host.
bool IsHttpUrl(const std::string& url, bool* parsed) {
  *parsed = false;
  CURLU* u = curl_url();
  if (u == nullptr) return false;
  bool ok = false;
  // The flag lets schemes that libcurl does not support parse as well. The caller can then tell a
  // URL that is malformed from one that is sound but not http: an ftp address with a host sets
  // parsed to true and returns false.
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    *parsed = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr && *host != '\0';
    ok = *parsed && platform::text::EqualsNoCase(scheme, "http");
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok;
}

// The text after "Location: " up to the end of its line.
std::optional<std::string> FindLocation(const std::string& headers) {
  // The search runs on an upper-case copy so that the header's case does not matter. ASCII
  // upper-casing keeps the length, so the index also fits the original, from which the address is
  // cut with its case intact.
  std::string upper = platform::text::UpperAscii(headers);
  size_t at = upper.find("LOCATION: ");
  if (at == std::string::npos) return std::nullopt;
  std::string rest = headers.substr(at + 10);
  size_t lf = rest.find('\n');
  if (lf != std::string::npos && lf != 0) rest.resize(lf);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) rest.pop_back();
  return rest;
}

// The body's file: written beside the target and renamed over it at the end.
class BodyFile {
 public:
  explicit BodyFile(std::string target) : target_(std::move(target)), temp_(target_ + ".download~") {}
  ~BodyFile() { Discard(); }

  // The file is opened on the first write, so a request that fails before any data creates
  // nothing. Later calls find it open and return at once.
  bool Open() {
    if (file_ != nullptr) return true;
    file_ = pfs::OpenStdio(temp_, "wb", pfs::kShareRead);
    return file_ != nullptr;
  }
  bool Write(const char* data, size_t size) {
    if (!Open() || std::fwrite(data, 1, size, file_) != size) return false;
    written_ += static_cast<int64_t>(size);
    return true;
  }
  bool Commit() {
    // An answer without a body never called Write, so the file is opened here and an empty target
    // results.
    if (!Open()) return false;
    bool closed = pfs::CloseStdio(file_) == 0;
    // Cleared even when closing failed, because Discard would otherwise close the same stream
    // again.
    file_ = nullptr;
    if (!closed) return false;
    // The file system's rename does not replace: the old file goes first
    // (a read-only one stays, as it could not be emptied either).
    if (pfs::Exists(target_) && !pfs::DeleteFile(target_)) return false;
    if (!pfs::MoveFile(temp_, target_)) return false;
    committed_ = true;
    return true;
  }
  void Discard() {
    if (file_ != nullptr) pfs::CloseStdio(file_);
    file_ = nullptr;
    // After a commit the temporary name no longer belongs to this object, so it is left alone.
    if (!committed_ && pfs::Exists(temp_)) pfs::DeleteFile(temp_);
  }
  int64_t written() const { return written_; }

 private:
  std::string target_, temp_;
  std::FILE* file_ = nullptr;
  int64_t written_ = 0;
  bool committed_ = false;
};

}  // namespace

int32_t CQbxInternetService::DownLoadHTTP(const char* file, const char* url, const char*, const char*, const char*) {
  // The flag is cleared at the start so that a message from an earlier call cannot be taken for
  // this one's. The three unnamed parameters have no effect.
  CQbxErrorFlag* error = CQbxErrorFlag::GetStaticObject();
  error->ClearError();
  std::string target = file != nullptr ? file : "";
  std::string address = url != nullptr ? url : "";
  try {
    CQbxDownloadSession session(CQbxDownloadSession::kAccessPreconfig, nullptr, false);
    if (!session.IsOpen()) throw Failure{-2, tirrel::FormatText("InternetException Error:(%d)", 12004)};
    bool parsed = false;
    if (!IsHttpUrl(address, &parsed)) throw Failure{-1, "Error: can only use URLs beginning with http://"};

    BodyFile body(target);
    bool createFailed = false;
    CQbxDownloadSession::BodySink sink = [&](const char* data, size_t size) {
      if (body.Write(data, size)) return true;
      // Remembers that the stop came from the file and not from the network.
      createFailed = true;
      return false;
    };
    std::string user, password;
    bool withPassword = false;
    auto send = [&](const std::string& where) {
      CQbxDownloadSession::Answer answer;
      bool stopped = false;
      uint32_t failed = session.SendRequest(where, withPassword ? user.c_str() : nullptr, password.c_str(), sink,
                                            &answer, &stopped);
      // Must be tested before the session's own error, or a full disk or a refused target would be
      // reported as a network failure.
      if (createFailed) throw Failure{-2, tirrel::FormatText("Error: cannot create file %s", target.c_str())};
      if (failed != 0) throw Failure{-2, tirrel::FormatText("InternetException Error:(%d)", failed)};
      return answer;
    };

    CQbxDownloadSession::Answer answer = send(address);
    // Credentials are asked for once. A second 401 passes the redirect test and ends at the status
    // check below as "Got status code 401".
    if (answer.status == 401) {
      if (!platform::ui::CurrentQuestions().AskAuthRetry(address, &user, &password))
        throw Failure{-1, "Access denied: Invalid password\n"};
      withPassword = true;
      answer = send(address);
    }
    // Other 3xx codes are not followed and end as a status error.
    if (answer.status == 301 || answer.status == 302 || answer.status == 303) {
      std::optional<std::string> location = FindLocation(answer.rawHeaders);
      if (!location) throw Failure{-2, "Error: Site redirects with no new location"};
      bool redirectParsed = false;
      bool http = IsHttpUrl(*location, &redirectParsed);
      if (!redirectParsed) throw Failure{-2, "Error: the redirected URL could not be parsed."};
      if (!http) throw Failure{-2, "Error: the redirected URL does not reference a HTTP resource."};
      answer = send(*location);
      // One redirect is followed: a second one fails here, as does another 2xx code such as 204,
      // which a direct answer may have.
      if (answer.status != 200) throw Failure{-2, tirrel::FormatText("Error: Got status code %d", answer.status)};
    }
    // An error page is not the resource: only a 2xx answer is downloaded.
    if (answer.status < 200 || answer.status > 299)
      throw Failure{-2, tirrel::FormatText("Error: Got status code %d", answer.status)};
    if (!body.Commit()) throw Failure{-2, tirrel::FormatText("Error: cannot create file %s", target.c_str())};
    // The count is capped at 2147483647 to fit the return type, so a body of 3000000000 bytes
    // reports that limit. An empty body gives 0, which is a success; failures are negative.
    return body.written() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(body.written());
  } catch (const Failure& failure) {
    error->SetError(failure.message.c_str());
    return failure.code;
  } catch (...) {
    // Other exceptions, such as a failed allocation, are turned into a result as well and do not
    // reach the caller.
    error->SetError(tirrel::FormatText("InternetException Error:(%d)", 12004).c_str());
    return -2;
  }
}

int32_t CQbxInternetService::DownLoadHTTP(const char* file, const char* url) {
  CQbxInternetService service;
  return service.DownLoadHTTP(file, url, "", "", "");
}
