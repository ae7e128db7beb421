/*
 * Tests the web server over real sockets and the URL coder by direct calls. The fixture builds a
 * small site on a temporary drive C and starts a server on a free port; the tests send raw
 * requests or run curl, wget and Python against it, then compare replies and the decoded access
 * log. Two further tests watch resources: one compares thread and descriptor counts around a load
 * of 500 clients, the other runs a server in a child process that has no descriptors left and
 * talks to it over pipes.
 */
#include "client/servers/web_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "client/servers/servers_testing.h"
#include "client/servers/url_coder.h"

namespace velmora::servers {
namespace {

using namespace velmora::servers::testing;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

// root_ is declared before server_, so the server is destroyed first and the folder it serves
// outlives it. The log and secret.txt lie beside the web folder, not in it.
class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web_ = root_.drive('c') / "q" / "web";
    WriteFile(web_ / "index.html", "<html>home</html>");
    WriteFile(web_ / "Pic.JPG", std::string("\xFF\xD8\xFF", 3));
    WriteFile(web_ / "a.htm", "page a");
    WriteFile(web_ / "my page.htm", "blank");
    WriteFile(root_.drive('c') / "q" / "secret.txt", "outside");
    // A file named with the Chinese word for "page", in GBK as the system
    // names it.
    WriteFile(web_ / u8"页面.htm", "chinese");
    port_ = FreePort();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(server_.StartServer("C:\\q\\web", "index.html", port_, 0, "C:\\q\\web.log"), 1);
  }
  // Expects 1, so a test must leave server_ running and must not shut it down itself.
  void TearDown() override { EXPECT_EQ(server_.Shutdown(), 1); }
  // Meant for requests after which the server closes the connection. Tests that keep a connection
  // open use RawClient directly.
  std::string Get(const std::string& request) {
    RawClient c(port_);
    c.Send(request);
    return c.ReadAll();
  }
  std::string Log() { return DecodeLog((root_.drive('c') / "q" / "web.log").string()); }

  velmora::test::TempRoot root_;
  std::filesystem::path web_;
  CWebServer server_;
  int port_ = 0;
};

// The + 4 keeps the blank line that ends the head.
std::string Head(const std::string& reply) { return reply.substr(0, reply.find("\r\n\r\n") + 4); }

TEST_F(WebServerTest, ServesFilesWithTypesAndLogsThem) {
  // The upper-case extension also checks that the content type does not depend on case. 17 is the
  // length of the status line with its CR LF.
  std::string r = Get("GET /Pic.JPG HTTP/1.0\r\n\r\n");
  EXPECT_EQ(r.substr(0, 17), "HTTP/1.0 200 OK\r\n");
  // One unbroken string pins the order of the header lines and shows that the body starts right
  // after the blank line.
  EXPECT_NE(r.find("\r\nServer: HaldenWebServer/0.1b\r\nAccept-Ranges: bytes\r\nContent-Length: 3\r\n"
                   "Connection: close\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8\xFF"),
            std::string::npos)
      << r;
  // The home page replaces the whole path "/", which is why its log line below has no slash before
  // "index.html".
  r = Get("GET / HTTP/1.0\r\n\r\n");
  EXPECT_NE(r.find("Content-Type: text/html\r\n\r\n<html>home</html>"), std::string::npos);
  r = Get("GET /my+page.htm HTTP/1.0\r\n\r\n");
  EXPECT_NE(r.find("\r\n\r\nblank"), std::string::npos) << r;
  // The escapes are the UTF-8 bytes of the file's name. The server turns them into the GBK bytes
  // D2 B3 C3 E6, and the log line shows those.
  r = Get("GET /%E9%A1%B5%E9%9D%A2.htm HTTP/1.0\r\n\r\n");
  EXPECT_NE(r.find("\r\n\r\nchinese"), std::string::npos) << r;
  // The root ends in a backslash and the decoded path keeps its leading slash, hence "\/" in these
  // lines.
  EXPECT_EQ(Log(), "ACCESSING:C:\\q\\web\\/Pic.JPG\r\n"
                   "ACCESSING:C:\\q\\web\\index.html\r\n"
                   "ACCESSING:C:\\q\\web\\/my page.htm\r\n"
                   "ACCESSING:C:\\q\\web\\/\xD2\xB3\xC3\xE6.htm\r\n");
}

TEST_F(WebServerTest, RefusalsAreNotLogged) {
  // The query in "/a.htm?x=1" is not split off, so it counts as part of a file name that does not
  // exist. The escaped variants check that the confinement works on the decoded path.
  const char* const refused[] = {
      "GET /missing.htm HTTP/1.0\r\n\r\n",
      "GET /a.htm?x=1 HTTP/1.0\r\n\r\n",
      // Paths out of the root (departure: the root is enforced).
      "GET /../secret.txt HTTP/1.0\r\n\r\n",
      "GET /%2e%2e/secret.txt HTTP/1.0\r\n\r\n",
      "GET /..%5csecret.txt HTTP/1.0\r\n\r\n",
      "GET /../../../../etc/hostname HTTP/1.0\r\n\r\n",
      "GET /C:/q/secret.txt HTTP/1.0\r\n\r\n",
  };
  for (const char* request : refused) {
    std::string r = Get(request);
    EXPECT_EQ(r.substr(0, 32), "HTTP/1.0 404 Resource not found\r") << request;
    EXPECT_NE(r.find("\r\n\r\n404 访问的资源未找到！"), std::string::npos) << request;
  }
  // The client asks for keep-alive, yet a 501 must close the connection; this call relies on that
  // to get its complete reply.
  std::string r = Get("POST /a.htm HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(Head(r).substr(0, 31), "HTTP/1.0 501 Not Implemented\r\nC");
  EXPECT_NE(r.find("\r\n\r\n501 服务器不支持的方法！"), std::string::npos);
  // No blank at all: closed without a reply.
  EXPECT_EQ(Get("GARBAGE\r\n\r\n"), "");
  // A read-only page is not served.
  std::filesystem::permissions(web_ / "a.htm", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // The file still exists and can be read. It is refused because the server opens files for
  // writing as well.
  EXPECT_EQ(Get("GET /a.htm HTTP/1.0\r\n\r\n").substr(0, 21), "HTTP/1.0 404 Resource");
  // One empty log covers the whole test: the 404 replies, the 501 and the request without a reply.
  EXPECT_EQ(Log(), "");
}

TEST_F(WebServerTest, KeepAliveSplitRequestsAndOversizedRequests) {
  RawClient c(port_);
  // The request is cut inside a header name, so the server must join both pieces before it can see
  // the keep-alive wish.
  ASSERT_TRUE(c.SendPacket("GET /a.htm HTTP/1.0\r\nConn"));
  c.Send("ection: Keep-Alive\r\n\r\n");
  // The connection stays open after this reply, so the read has to stop at the body text instead
  // of at the end of the stream.
  EXPECT_NE(c.ReadUntil("page a").find("Connection: Keep-Alive\r\n"), std::string::npos);
  // The lower-case spelling is not taken as a keep-alive wish: the reply says close, and ReadAll
  // can run to the end.
  c.Send("GET /index.html HTTP/1.0\r\nconnection: keep-alive\r\n\r\n");
  std::string second = c.ReadAll();
  EXPECT_NE(second.find("Connection: close\r\n"), std::string::npos);
  EXPECT_NE(second.find("<html>home</html>"), std::string::npos);

  RawClient big(port_);
  // No blank line ever ends this request. It grows ten and more bytes past the limit, and the
  // server drops the connection without a reply.
  big.Send("GET /" + std::string(server_.MaxRequestBytes() + 10, 'a'));
  EXPECT_EQ(big.ReadAll(), "");
}

// Uses independent clients, so a reply that only RawClient would accept does not pass unnoticed.
TEST_F(WebServerTest, RealClients) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port_);
  std::string out;
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "10", url + "/a.htm"}, &out), 0);
  EXPECT_EQ(out, "page a");
  // --path-as-is stops curl from removing the "/../" itself; without it the server would never see
  // that path.
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "10", "--path-as-is", "-o", "/dev/null", "-w",
                                "%{http_code}", url + "/../secret.txt"},
                               &out),
            0);
  EXPECT_EQ(out, "404");
  // Each URL needs its own -o. The -w text is printed once per transfer, with the number of new
  // connections that the transfer opened.
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "10", "-H", "Connection: Keep-Alive", url + "/a.htm",
                                url + "/Pic.JPG", "-o", "/dev/null", "-o", "/dev/null", "-w", "%{num_connects} "},
                               &out),
            0);
  EXPECT_EQ(out, "1 0 ");  // the second request reused the connection
  auto target = root_.root() / "wget.htm";
  // Here the blank is sent as "%20", while the raw request in the first test used "+"; both must
  // reach the same file.
  ASSERT_EQ(velmora::test::Run({"wget", "-q", "-T", "10", "-O", target.string(), url + "/my%20page.htm"}, &out), 0);
  EXPECT_EQ(ReadFile(target), "blank");
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import http.client,sys\n"
                                "c=http.client.HTTPConnection('127.0.0.1'," + std::to_string(port_) + ",timeout=10)\n"
                                "c.request('GET','/index.html')\nr=c.getresponse()\n"
                                "print(r.status, r.version, r.getheader('Server'), r.read().decode())"},
                               &out),
            0);
  // http.client reports HTTP/1.0 as version 10.
  EXPECT_EQ(out, "200 10 HaldenWebServer/0.1b <html>home</html>\n");
  // Five lines for six requests: the 404 leaves none, and a.htm appears twice because the
  // keep-alive run fetched it again.
  EXPECT_EQ(Log(), "ACCESSING:C:\\q\\web\\/a.htm\r\nACCESSING:C:\\q\\web\\/a.htm\r\n"
                   "ACCESSING:C:\\q\\web\\/Pic.JPG\r\nACCESSING:C:\\q\\web\\/my page.htm\r\n"
                   "ACCESSING:C:\\q\\web\\/index.html\r\n");
}

TEST_F(WebServerTest, RunAndShutdownStates) {
  EXPECT_EQ(server_.Run(port_, 0), 0);  // already running
  CWebServer other;
  EXPECT_EQ(other.Shutdown(), 0);  // not running
  // Keeps the attempt on the taken port below from waiting long before it fails.
  other.SetStartTimeout(500);
  EXPECT_EQ(other.StartServer("C:\\q\\web", "index.html", port_, 0, "C:\\q\\o.log"), 0);  // port taken
  // A start that succeeds is not held to the short bound: on a loaded
  // machine the server's threads may take longer than that to come up.
  other.SetStartTimeout(velmora::test::kEventWaitMs);
  int free = FreePort();
  // Reuses the object whose start has just failed, so a failed start must leave it able to start
  // again.
  ASSERT_EQ(other.StartServer("C:\\q\\web", "index.html", free, 100, "C:\\q\\o.log"), 1);
  RawClient idle(free);
  // An idle connection is closed after the client wait.
  EXPECT_EQ(idle.ReadAll(), "");
  // Nothing is sent on this connection, so Shutdown has to deal with a client that never made a
  // request.
  RawClient open(free);
  EXPECT_EQ(other.Shutdown(), 1);
  EXPECT_EQ(other.ClientCount(), 0);
}

TEST_F(WebServerTest, FiveHundredConcurrentConnectionsLeaveNothingBehind) {
  // 3 << 20 is 3,145,728 bytes, far more than the small pages, so large and small replies are in
  // progress side by side.
  WriteFile(web_ / "big.bin", std::string(3 << 20, 'b'));
  CWebServer other;
  // Both baselines are taken while the fixture's own server is already running, so they include
  // its threads and descriptors and the differences belong to "other" alone.
  const int threads = ThreadsOfProcess();
  const int descriptors = DescriptorsOfProcess();
  int port = FreePort();
  ASSERT_EQ(other.StartServer("C:\\q\\web", "index.html", port, 0, "C:\\q\\load.log"), 1);
  const int running = ThreadsOfProcess();
  // A fixed pool, not a thread per connection.
  EXPECT_LE(running, threads + 1 + CEventServer::DefaultWorkerCount());
  const int kClients = 500;
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("http_load.py"), std::to_string(port),
                                std::to_string(kClients), web_.string(), "/index.html", "/big.bin", "/a.htm"},
                               &out),
            0);
  EXPECT_EQ(out.substr(0, 9), "failed 0 ") << out;
  // The script may finish before the server has noticed the last closed connections, so the count
  // is polled.
  EXPECT_TRUE(WaitUntil([&] { return other.ClientCount() == 0; }));
  // The pool stays up while the server runs. The count must return to this level here and to the
  // earlier baseline only after Shutdown.
  EXPECT_TRUE(WaitUntil([&] { return ThreadsOfProcess() == running; })) << ThreadsOfProcess();
  EXPECT_EQ(other.Shutdown(), 1);
  EXPECT_TRUE(WaitUntil([&] { return ThreadsOfProcess() == threads; })) << ThreadsOfProcess();
  EXPECT_TRUE(WaitUntil([&] { return DescriptorsOfProcess() == descriptors; })) << DescriptorsOfProcess();
  // Every served file has its line.
  std::string log = DecodeLog((root_.drive('c') / "q" / "load.log").string());
  size_t lines = 0;
  // The ++p moves past the start of the match just found; without it find would return the same
  // position forever.
  for (size_t p = 0; (p = log.find("ACCESSING:", p)) != std::string::npos; ++p) ++lines;
  // One line per client: each of the 500 is expected to fetch one file.
  EXPECT_EQ(lines, static_cast<size_t>(kClients));
}

// User plus system time of all threads of this process, so the server's own threads are counted. 2
// s and 500,000 us give 2.5.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A server process out of descriptors (its limit lowered to the lowest free
// number) with a connection queued: over a second its CPU time stays small
// (the accept loop pauses rather than spinning on the queued connection),
// and once the limit is back the connection is served.
TEST(WebServerShortage, PausesWhileDescriptorsRunOutAndServesAfterwards) {
  // The fixture is not used, because its server would already have threads: fork copies only the
  // calling thread, so the child must start its own server.
  velmora::test::TempRoot root;
  WriteFile(root.drive('c') / "q" / "web" / "index.html", "<html>home</html>");
  const int port = FreePort();
  // toParent carries the child's reports as text lines. toChild carries single bytes whose arrival
  // is the signal; their value is ignored.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Reports: "started", "exhausted" and the CPU seconds of the second.
    auto say = [&](const std::string& text) { (void)!write(toParent[1], text.data(), text.size()); };
    auto hear = [&] {
      char c = 0;
      return read(toChild[0], &c, 1) == 1;
    };
    CWebServer server;
    if (server.StartServer("C:\\q\\web", "index.html", port, 0, "C:\\q\\web.log") != 1) _exit(1);
    say("started\n");
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit none = before;
    // The soft limit is one above the highest number a new descriptor may get. If the lowest free
    // number is 12, a limit of 12 leaves none, while descriptors already open keep working. The
    // hard limit is untouched, so the old value can be restored.
    none.rlim_cur = static_cast<rlim_t>(LowestFreeDescriptor());
    setrlimit(RLIMIT_NOFILE, &none);
    // Proves the shortage before anything is measured: opening any file must fail with EMFILE.
    const bool exhausted = ::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0 && errno == EMFILE;
    say(exhausted ? "exhausted\n" : "not exhausted\n");
    hear();  // the client's connection is queued
    const double start = CpuSeconds();
    pollfd none_ready{-1, 0, 0};
    // With zero entries poll is a plain sleep of 1000 ms that needs no descriptor and uses almost
    // no CPU time.
    poll(&none_ready, 0, 1000);
    const double spent = CpuSeconds() - start;
    // The limit is restored before the report is sent, so the queued connection can now be
    // accepted.
    setrlimit(RLIMIT_NOFILE, &before);
    say(std::to_string(spent) + "\n");
    // Shutdown must wait for this byte, or it could cut off the reply the parent is still reading.
    hear();  // the client has its reply
    server.Shutdown();
    // _exit skips destructors and exit handlers, so the child neither removes the temporary folder
    // nor finishes the parent's test run.
    _exit(0);
  }
  close(toChild[0]);
  // With the parent's copy of the write end closed, a child that dies gives end of file, and
  // next() returns "" instead of blocking.
  close(toParent[1]);
  FILE* reports = fdopen(toParent[0], "r");
  ASSERT_NE(reports, nullptr);
  auto next = [&] {
    char line[64] = {};
    return std::string(std::fgets(line, sizeof line, reports) ? line : "");
  };
  ASSERT_EQ(next(), "started\n");
  ASSERT_EQ(next(), "exhausted\n");
  // The connect succeeds although the server cannot accept: the kernel completes the handshake and
  // queues the connection.
  RawClient client(port);
  ASSERT_TRUE(client.ok());
  client.Send("GET / HTTP/1.0\r\n\r\n");
  // Sent only after the connection and its request exist, so the measured second starts with
  // something in the queue.
  ASSERT_EQ(write(toChild[1], "c", 1), 1);
  const std::string spent = next();
  ASSERT_FALSE(spent.empty());
  // A loop that spins on the queued connection would use close to a full second.
  EXPECT_LT(std::stod(spent), 0.1) << "CPU seconds over one second out of descriptors";
  EXPECT_NE(client.ReadAll().find("\r\n\r\n<html>home</html>"), std::string::npos);
  ASSERT_EQ(write(toChild[1], "d", 1), 1);
  close(toChild[1]);
  std::fclose(reports);
  int status = 0;
  // Reaps the child. Its status is 0 only if the server started and the child reached its end.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(UrlCoder, Conversions) {
  CUrlCoder coder;
  // D2 B3 goes through the unit 0x9875 to E9 A1 B5. The slash is neither letter nor digit, so it
  // is escaped too.
  EXPECT_EQ(coder.UrlEncode("a b/\xD2\xB3"), "a+b%2F%E9%A1%B5");
  EXPECT_EQ(coder.DecodeRequestPath("/%E9%A1%B5+x"), "/\xD2\xB3 x");
  // Cut short at the end: nothing read past it.
  EXPECT_EQ(coder.UrlDecode("ab%4"), "ab%4");
  // After "a" only two bytes are left, and 1 + 2 < 3 fails, so the rest is dropped.
  EXPECT_EQ(coder.Utf8ToAnsi("a\xE9\xA1"), "a");
  EXPECT_EQ(coder.HexDigitValue('g'), 255);
  EXPECT_EQ(coder.HexPairToByte('4', '1'), 0x41);
}

}  // namespace
}  // namespace velmora::servers
