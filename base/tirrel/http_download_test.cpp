// HTTP download through libcurl against Python's http.server on loopback.
#include "base/tirrel/http_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/tirrel/download_session.h"
#include "base/tirrel/qbx_error_flag.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace fsys = std::filesystem;
namespace ui = platform::ui;
using velmora::test::ReadFile;

namespace {

// The text sits in a process-wide flag and outlives the call that set it. Null becomes "(none)"
// because a std::string must not be built from a null pointer.
std::string LastError() {
  const char* text = CQbxErrorFlag::GetStaticObject()->GetErrorString();
  return text != nullptr ? text : "(none)";
}

// One peer process serves the whole suite through the static members, while root_ is new for each
// test, so no test sees another's files.
class HttpDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // libcurl honours no_proxy, so a proxy set in the environment cannot take over the loopback
    // requests.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    // The process id in the name keeps test runs going on side by side from reading each other's
    // port.
    portFile_ = fsys::temp_directory_path() / ("velmora-http-" + std::to_string(getpid()));
    fsys::path script = velmora::test::SourceDir() / "tests" / "peers" / "tirrel" / "http_peer.py";
    server_ = platform::process::Start({velmora::test::Python(), script.string(), portFile_.string()});
    // The peer renames the file into place once it listens.
    if (velmora::test::WaitFor([] { return fsys::exists(portFile_); })) base_ = "http://127.0.0.1:" + ReadFile(portFile_);
  }
  static void TearDownTestSuite() {
    if (server_) {
      server_->Terminate();
      server_->Wait(5000);
    }
    std::error_code ec;
    // The error_code overload does not throw when the peer never wrote its file.
    fsys::remove(portFile_, ec);
  }
  // base_ stays empty when the port file does not appear in time. A fatal failure here keeps the
  // test body from running against no server.
  void SetUp() override { ASSERT_FALSE(base_.empty()) << "the HTTP peer did not start"; }

  std::string Url(const char* path) const { return base_ + path; }
  // The default target is the Windows spelling of the path that Local() returns.
  int32_t Get(const char* path, const char* file = "C:\\down\\file.bin") {
    return CQbxInternetService::DownLoadHTTP(file, Url(path).c_str());
  }
  fsys::path Local() const { return root_.drive('c') / "down" / "file.bin"; }

  velmora::test::TempRoot root_;
  static inline std::optional<platform::process::Process> server_;
  static inline fsys::path portFile_;
  static inline std::string base_;
};

TEST_F(HttpDownload, WritesTheBodyOfA200Answer) {
  fsys::create_directories(Local().parent_path());
  // The result counts bytes, not characters: 2 + 2 for the Chinese characters, 1 for the space and
  // 4 for the word.
  EXPECT_EQ(Get("/ok"), 9);
  EXPECT_EQ(ReadFile(Local()), "中文 body");
  EXPECT_FALSE(CQbxErrorFlag::GetStaticObject()->IsError());

  EXPECT_EQ(Get("/big"), 1024 * 1024) << LastError();
  std::string big = ReadFile(Local());
  ASSERT_EQ(big.size(), 1024u * 1024u);
  // One flag gathers the million comparisons, so a damaged body gives one failure. The pattern
  // repeats every 251 bytes, which does not divide a power-of-two buffer size, so lost or swapped
  // blocks show up. The cast matters because values reach 250 and char may be signed.
  bool same = true;
  for (size_t i = 0; i < big.size(); ++i) same = same && static_cast<unsigned char>(big[i]) == (i * 7) % 251;
  EXPECT_TRUE(same);

  // An empty body is a success, and it must replace the megabyte left by the previous download.
  EXPECT_EQ(Get("/empty"), 0);
  EXPECT_TRUE(fsys::exists(Local()));
  EXPECT_EQ(fsys::file_size(Local()), 0u);
  // The temporary file is gone.
  EXPECT_EQ(std::distance(fsys::directory_iterator(Local().parent_path()), fsys::directory_iterator()), 1);
}

TEST_F(HttpDownload, FollowsOneRedirection) {
  fsys::create_directories(Local().parent_path());
  EXPECT_EQ(Get("/redirect"), 9);
  EXPECT_EQ(ReadFile(Local()), "中文 body");

  // A second redirection is reported as a plain status, and a relative location is not resolved
  // against the first URL.
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"/redirect-twice", "Error: Got status code 302"},
      {"/redirect-404", "Error: Got status code 404"},
      {"/redirect-ftp", "Error: the redirected URL does not reference a HTTP resource."},
      {"/redirect-relative", "Error: the redirected URL could not be parsed."},
      {"/redirect-none", "Error: Site redirects with no new location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A separate target is needed because the first download already created Local(), which would
    // spoil the check that nothing is left behind.
    EXPECT_EQ(Get(c.path, "C:\\down\\other.bin"), -2);
    EXPECT_EQ(LastError(), c.message);
    EXPECT_FALSE(fsys::exists(root_.drive('c') / "down" / "other.bin"));
  }
}

TEST_F(HttpDownload, ErrorAnswersAreFailuresAndKeepTheOldFile) {
  velmora::test::WriteFile(Local(), "previous");
  EXPECT_EQ(Get("/missing"), -2);
  EXPECT_EQ(LastError(), "Error: Got status code 404");
  EXPECT_EQ(ReadFile(Local()), "previous");

  EXPECT_EQ(Get("/short"), -2);
  EXPECT_EQ(LastError(), "InternetException Error:(12030)");
  EXPECT_EQ(ReadFile(Local()), "previous");

  EXPECT_EQ(Get("/broken"), -2);
  EXPECT_EQ(LastError(), "InternetException Error:(12152)");
  // The single entry is the old file, so none of the three failed downloads left its temporary
  // file.
  EXPECT_EQ(std::distance(fsys::directory_iterator(Local().parent_path()), fsys::directory_iterator()), 1);
}

TEST_F(HttpDownload, BadUrlsUnreachableHostsAndBadTargets) {
  // These fail before any request is made, hence -1 instead of -2. A bare scheme without a host
  // counts as a bad URL too.
  for (const char* url : {"ftp://127.0.0.1/file", "not a url", "", "http://"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(CQbxInternetService::DownLoadHTTP("C:\\u.bin", url), -1);
    EXPECT_EQ(LastError(), "Error: can only use URLs beginning with http://");
  }
  EXPECT_FALSE(fsys::exists(root_.drive('c') / "u.bin"));
  EXPECT_EQ(CQbxInternetService::DownLoadHTTP("C:\\u.bin", nullptr), -1);

  EXPECT_EQ(CQbxInternetService::DownLoadHTTP("C:\\u.bin", "http://127.0.0.1:1/x"), -2);
  EXPECT_EQ(LastError(), "InternetException Error:(12029)");

  EXPECT_EQ(Get("/ok", "C:\\no\\such\\folder\\f.bin"), -2);
  EXPECT_EQ(LastError(), "Error: cannot create file C:\\no\\such\\folder\\f.bin");
  velmora::test::WriteFile(root_.drive('c') / "ro.bin", "kept");
  // Replacing a file by renaming could succeed despite this attribute, so the download has to
  // honour it explicitly.
  platform::fs::SetAttributes("C:\\ro.bin", platform::fs::kAttrReadOnly);
  EXPECT_EQ(Get("/ok", "C:\\ro.bin"), -2);
  EXPECT_EQ(LastError(), "Error: cannot create file C:\\ro.bin");
  EXPECT_EQ(ReadFile(root_.drive('c') / "ro.bin"), "kept");
  CQbxInternetService service;
  EXPECT_EQ(service.DownLoadHTTP("C:\\m.bin", Url("/ok").c_str(), "a", nullptr, nullptr), 9);
}

// Answers the password question.
class PasswordGiver : public ui::Questions {
 public:
  bool AskAuthRetry(std::string_view url, std::string* user, std::string* password) override {
    // The view is copied into a string because the test reads it after the call has returned.
    asked = url;
    *user = "user";
    *password = givenPassword;
    return true;
  }
  std::string asked;
  std::string givenPassword = "pw";
};

TEST_F(HttpDownload, PasswordDemands) {
  fsys::create_directories(Local().parent_path());
  EXPECT_EQ(Get("/secret"), -1);  // headless: nobody to ask, no retry
  EXPECT_EQ(LastError(), "Access denied: Invalid password\n");
  EXPECT_FALSE(fsys::exists(Local()));

  PasswordGiver giver;
  ui::Questions* previous = ui::SetQuestions(&giver);
  EXPECT_EQ(Get("/secret"), 11);
  EXPECT_EQ(giver.asked, Url("/secret"));
  EXPECT_EQ(ReadFile(Local()), "secret body");
  // A refused retry ends as an ordinary bad status with -2. The -1 above is for the case where no
  // password was offered.
  giver.givenPassword = "wrong";
  EXPECT_EQ(Get("/secret", "C:\\down\\again.bin"), -2);
  EXPECT_EQ(LastError(), "Error: Got status code 401");
  // giver is a local object, so the earlier handler must be back before it is destroyed.
  ui::SetQuestions(previous);
}

TEST_F(HttpDownload, AVerboseSessionReportsTheConnection) {
  ui::RecordingSink sink;
  ui::MessageSink* previous = ui::SetMessageSink(&sink);
  // DownLoadHTTP clears the flag itself, but this test drives the session directly and would
  // otherwise see an error left by an earlier test.
  CQbxErrorFlag::GetStaticObject()->ClearError();
  {
    CQbxDownloadSession quiet(CQbxDownloadSession::kAccessPreconfig, nullptr, false);
    EXPECT_FALSE(quiet.IsVerbose());
    EXPECT_EQ(quiet.SendRequest(Url("/ok"), nullptr, nullptr, {}, nullptr, nullptr), 0u);
    EXPECT_FALSE(CQbxErrorFlag::GetStaticObject()->IsError());
  }
  CQbxDownloadSession session(CQbxDownloadSession::kAccessDirect, "Velmora", true);
  CQbxDownloadSession::Answer answer;
  std::string body;
  // The body may arrive in several pieces, so the callback appends instead of assigning.
  EXPECT_EQ(session.SendRequest(Url("/ok"), nullptr, nullptr,
                                [&](const char* data, size_t size) {
                                  body.append(data, size);
                                  return true;
                                },
                                &answer, nullptr),
            0u);
  // The sink is taken out before the checks, since the ASSERT below can leave the function while
  // sink is still installed.
  ui::SetMessageSink(previous);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(body, "中文 body");
  EXPECT_NE(answer.rawHeaders.find("Content-Length: 9"), std::string::npos);
  // A verbose session puts this text in the error flag even on success, so the return value 0 is
  // what tells the outcome.
  EXPECT_EQ(LastError(), "Connection made!");
  // The sink was already installed during the quiet request, so exactly one box also proves that
  // the quiet session showed none.
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].text, "Connection made!");

  CQbxException* made = CQbxException::CreateObject();
  EXPECT_EQ(made->GetCode(), 0);
  delete made;
  EXPECT_STREQ(CQbxException::GetClassName(), "CQbxException");
}

}  // namespace
