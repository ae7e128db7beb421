/*
 * Checks the file layer from its callers' side: who may open a file beside whom, what each
 * disposition does and which last error it leaves, then reading, seeking, stdio streams, deletion
 * and named locks. Each test starts on a fresh temporary root with one five-byte file, reached
 * through the layer by a drive path and directly by its native path, so results can be compared
 * with what is really on disk. Conflicts between processes are tried in forked children, which
 * hand their result back as an exit code, 0 meaning success.
 */
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

constexpr uint32_t R = fs::kAccessRead, W = fs::kAccessWrite, RW = R | W;
constexpr uint32_t SN = fs::kShareNone, SR = fs::kShareRead, SW = fs::kShareWrite, SRW = SR | SW;

class Files : public ::testing::Test {
 protected:
  // Several tests count on these exact five bytes for sizes, positions and edited results.
  void SetUp() override { velmora::test::WriteFile(native, "hello"); }
  velmora::test::TempRoot root;
  // Built from root, so it must stay declared after it: members are initialised in the order of
  // declaration.
  fsys::path native = root.drive('d') / "KS" / "answer.doc";
  const char* path = "D:\\KS\\answer.doc";
};

// Opens the file in a forked child; the child's exit code is its last error.
int OpenInChild(const char* path, uint32_t access, uint32_t share) {
  pid_t pid = fork();
  if (pid == 0) {
    fs::File f;
    // _exit skips destructors and exit handlers, so the child does not tear down the fixture it
    // copied from the parent. Only the low eight bits of the code reach the parent, so an error
    // above 255 would come back changed.
    _exit(f.Open(path, access, share, fs::kOpenExisting) ? 0 : static_cast<int>(fs::LastError()));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 marks a child ended by a signal; an exit code is never negative, so the two cannot be mixed
  // up.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first open must succeed in every row; second tells whether the next one may join it.
struct ShareCase {
  uint32_t access1, share1, access2, share2;
  bool second;
};
// The check runs both ways: access2 must lie within share1, and access1 within share2. In {RW,
// SRW, R, SR} the reader is welcome to the first opener, but it shares reading only while the
// first holds write access, so it is refused.
const ShareCase kShareCases[] = {
    {R, SN, R, SRW, false},   // share none: nobody else
    {R, SN, W, SRW, false},
    {R, SR, R, SR, true},     // two readers
    {R, SR, W, SRW, false},   // ShareRead refuses a writer
    {W, SR, R, SR, false},    // ... and a second opener that refuses writers
    {W, SR, R, SRW, true},
    {W, SRW, W, SRW, true},
    {RW, SRW, R, SR, false},
    {R, SRW, R, SW, false},   // the second would deny read to the reader
    {0, SN, RW, SN, true},    // an open without data access takes no part
};

TEST_F(Files, ShareModesInOneProcess) {
  for (const auto& c : kShareCases) {
    // Declared inside the loop so that both are closed before the next row; a share none left over
    // from one row would refuse the first open of the next.
    fs::File a, b;
    ASSERT_TRUE(a.Open(path, c.access1, c.share1, fs::kOpenExisting));
    EXPECT_EQ(b.Open(path, c.access2, c.share2, fs::kOpenExisting), c.second)
        << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (!c.second) {
      EXPECT_EQ(fs::LastError(), fs::kErrorSharingViolation);
    }
  }
}

TEST_F(Files, ShareModesAcrossProcesses) {
  for (const auto& c : kShareCases) {
    fs::File a;
    ASSERT_TRUE(a.Open(path, c.access1, c.share1, fs::kOpenExisting));
    // The parent keeps a open until the child has ended. The child inherits a copy of a through
    // the fork, yet its own open must still count as another opener.
    EXPECT_EQ(OpenInChild(path, c.access2, c.share2), c.second ? 0 : static_cast<int>(fs::kErrorSharingViolation))
        << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
  }
  // Closing releases the share mode.
  fs::File a;
  ASSERT_TRUE(a.Open(path, R, SN, fs::kOpenExisting));
  a.Close();
  // Asks for all access and shares nothing, so any remainder of the closed open would refuse it.
  EXPECT_EQ(OpenInChild(path, RW, SN), 0);
}

TEST_F(Files, RefusedOpenTruncatesNothing) {
  fs::File a, b;
  ASSERT_TRUE(a.Open(path, R, SR, fs::kOpenExisting));
  // kCreateAlways would empty the file, so the share check has to come before the truncation.
  EXPECT_FALSE(b.Open(path, W, SRW, fs::kCreateAlways));
  EXPECT_EQ(fs::LastError(), fs::kErrorSharingViolation);
  EXPECT_EQ(velmora::test::ReadFile(native), "hello");
}

// Runs the open in a forked child that may take five seconds at most; the
// child's exit code is 0 when the open succeeded, its last error when it
// failed, and -1 when it hung (or died).
int OpenWithin5s(const std::string& path, uint32_t access, fs::Disposition disposition) {
  pid_t pid = fork();
  if (pid == 0) {
    // The default action of SIGALRM ends the process, so a hanging open comes back as -1 instead
    // of blocking the test run.
    alarm(5);
    fs::File f;
    bool opened = f.Open(path, access, SRW, disposition);
    std::string data;
    // After a refused open the exit code carries the last error of this second attempt.
    if (!opened && fs::ReadWholeFile(path, data)) _exit(200);  // the whole-file read must refuse too
    _exit(opened ? 0 : static_cast<int>(fs::LastError()));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Files, OnlyRegularFilesOpenAndNothingWaits) {
  const fsys::path fifo = root.drive('d') / "KS" / "fifo.docx";
  // A plain open of a fifo for reading waits for a writer, which never comes here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const fsys::path socketFile = root.drive('d') / "KS" / "sock.txt";
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, which leaves room for the terminating zero that strcpy writes.
  ASSERT_LT(socketFile.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketFile.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    uint32_t access;
    fs::Disposition disposition;
  } cases[] = {
      {"D:\\KS\\fifo.docx", R, fs::kOpenExisting}, {"D:\\KS\\fifo.docx", RW, fs::kOpenAlways},
      {"D:\\KS\\fifo.docx", W, fs::kCreateAlways}, {"D:\\KS\\sock.txt", R, fs::kOpenExisting},
      {"/dev/zero", R, fs::kOpenExisting},         {"/dev/null", W, fs::kOpenExisting},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenWithin5s(c.path, c.access, c.disposition), fs::kErrorAccessDenied) << c.path;
  close(s);
  // The regular file beside them still opens.
  EXPECT_EQ(OpenWithin5s(path, R, fs::kOpenExisting), 0);
}

TEST_F(Files, DispositionsLikeCreateFile) {
  fs::File f;
  EXPECT_FALSE(f.Open(path, W, SN, fs::kCreateNew));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileExists);
  EXPECT_FALSE(f.Open("D:\\KS\\none.doc", R, SR, fs::kOpenExisting));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  // kOpenAlways creates a missing file but not a missing folder, and the error tells the two
  // apart.
  EXPECT_FALSE(f.Open("D:\\none\\none.doc", R, SR, fs::kOpenAlways));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  EXPECT_FALSE(f.Open("D:\\KS", R, SR, fs::kOpenExisting));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  // Truncating needs write access, so asking for it with read access alone is a bad parameter.
  EXPECT_FALSE(f.Open(path, R, SR, fs::kTruncateExisting));
  EXPECT_EQ(fs::LastError(), fs::kErrorInvalidParameter);

  ASSERT_TRUE(f.Open(path, RW, SN, fs::kOpenAlways));
  // A successful open also sets the last error: this value says the file was there before,
  // kErrorSuccess that it was created.
  EXPECT_EQ(fs::LastError(), fs::kErrorAlreadyExists);
  EXPECT_EQ(f.Size(), 5);
  // f still holds the file with share none, so Open has to let go of its earlier open before it
  // checks the new one.
  ASSERT_TRUE(f.Open(path, W, SN, fs::kCreateAlways));
  EXPECT_EQ(fs::LastError(), fs::kErrorAlreadyExists);
  EXPECT_EQ(f.Size(), 0);
  ASSERT_TRUE(f.Open("d:\\ks\\NEW.doc", W, SN, fs::kCreateAlways));
  EXPECT_EQ(fs::LastError(), fs::kErrorSuccess);
  EXPECT_TRUE(fsys::exists(root.drive('d') / "KS" / "NEW.doc"));
  ASSERT_TRUE(f.Open("D:\\KS\\new2.doc", W, SN, fs::kCreateNew));
  f.Close();
  // The file was emptied above; without new content the truncation would have nothing to show.
  velmora::test::WriteFile(native, "hello");
  ASSERT_TRUE(f.Open(path, W, SN, fs::kTruncateExisting));
  EXPECT_EQ(f.Size(), 0);
  EXPECT_FALSE(f.Open("D:\\KS\\none.doc", W, SN, fs::kTruncateExisting));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
}

TEST_F(Files, ReadWriteSeekAndEnd) {
  fs::File f;
  ASSERT_TRUE(f.Open(path, RW, SN, fs::kOpenExisting));
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);
  EXPECT_EQ(f.Seek(1, 0), 1);
  EXPECT_EQ(f.Write("EL", 2), 2);
  // The second argument is the origin: 0 the start, 1 the current position, 2 the end. Writing two
  // bytes from position 1 leaves the position at 3; one before the end of five bytes is 4, where
  // SetEndOfFile cuts "hELlo" to "hELl".
  EXPECT_EQ(f.Seek(0, 1), 3);
  EXPECT_EQ(f.Seek(-1, 2), 4);
  EXPECT_TRUE(f.SetEndOfFile());
  EXPECT_EQ(f.Seek(-1, 0), -1);
  EXPECT_EQ(fs::LastError(), fs::kErrorInvalidParameter);
  EXPECT_EQ(f.Seek(0, 7), -1);
  EXPECT_TRUE(f.Flush());
  f.Close();
  EXPECT_EQ(velmora::test::ReadFile(native), "hELl");
  EXPECT_EQ(f.Read(buf, 1), -1);
  EXPECT_EQ(fs::LastError(), fs::kErrorInvalidHandle);
  // Access is what was asked for.
  ASSERT_TRUE(f.Open(path, R, SRW, fs::kOpenExisting));
  EXPECT_EQ(f.Write("x", 1), -1);
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  ASSERT_TRUE(f.Open(path, W, SRW, fs::kOpenExisting));
  EXPECT_EQ(f.Read(buf, 1), -1);
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  // Moving keeps the open and its share mode.
  fs::File moved(std::move(f));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
}

TEST_F(Files, StdioModes) {
  std::FILE* f = fs::OpenStdio("D:\\KS\\none.txt", "rb");
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  EXPECT_EQ(fs::OpenStdio(path, "x"), nullptr);
  EXPECT_EQ(fs::LastError(), fs::kErrorInvalidParameter);

  f = fs::OpenStdio("d:\\ks\\ANSWER.DOC", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
  EXPECT_EQ(std::fputc('x', f), EOF);  // read-only stream
  EXPECT_EQ(fs::CloseStdio(f), 0);

  f = fs::OpenStdio(path, "ab");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_SET);
  std::fputs(" world", f);  // append ignores the position
  fs::CloseStdio(f);
  EXPECT_EQ(velmora::test::ReadFile(native), "hello world");

  f = fs::OpenStdio(path, "rt+");
  // Opens for update without emptying the file, so only the first byte changes.
  ASSERT_NE(f, nullptr);
  std::fputs("J", f);
  fs::CloseStdio(f);
  EXPECT_EQ(velmora::test::ReadFile(native), "Jello world");

  f = fs::OpenStdio(path, "a+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(buf, 1, 5, f), 5u);  // reads from the start
  std::fputs("!", f);
  fs::CloseStdio(f);
  EXPECT_EQ(velmora::test::ReadFile(native), "Jello world!");

  f = fs::OpenStdio(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  fs::CloseStdio(f);
  EXPECT_EQ(velmora::test::ReadFile(native), "new");
}

TEST_F(Files, StdioShareModes) {
  std::FILE* f = fs::OpenStdio(path, "rb+", SN);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fs::OpenStdio(path, "rb"), nullptr);
  EXPECT_EQ(fs::LastError(), fs::kErrorSharingViolation);
  EXPECT_EQ(OpenInChild(path, R, SRW), static_cast<int>(fs::kErrorSharingViolation));
  fs::CloseStdio(f);
  f = fs::OpenStdio(path, "rb");
  ASSERT_NE(f, nullptr);
  fs::File g;
  EXPECT_TRUE(g.Open(path, W, SRW, fs::kOpenExisting));  // the default shares both ways
  fs::CloseStdio(f);
  EXPECT_EQ(fs::CloseStdio(nullptr), EOF);
}

TEST_F(Files, OpenFilesRefuseDeletionWithoutShareDelete) {
  fs::File f;
  ASSERT_TRUE(f.Open(path, R, SRW, fs::kOpenExisting));
  EXPECT_FALSE(fs::DeleteFile(path));
  EXPECT_EQ(fs::LastError(), fs::kErrorSharingViolation);
  EXPECT_FALSE(fs::MoveFile(path, "D:\\KS\\moved.doc"));
  EXPECT_EQ(fs::LastError(), fs::kErrorSharingViolation);
  // Opening f again replaces the hold that refused both calls above.
  ASSERT_TRUE(f.Open(path, R, SRW | fs::kShareDelete, fs::kOpenExisting));
  // The open belongs to the file and not to its name, so f stays open through the move and the
  // deletion.
  EXPECT_TRUE(fs::MoveFile(path, "D:\\KS\\moved.doc"));
  EXPECT_TRUE(fs::DeleteFile("D:\\KS\\moved.doc"));
}

TEST_F(Files, NamedLocksAreHeldPerProcess) {
  ASSERT_TRUE(fs::AcquireNamedLock("HLVM_Client"));
  EXPECT_TRUE(fs::AcquireNamedLock("HLVM_Client"));  // this process holds it already
  EXPECT_TRUE(fsys::exists(root.root() / "run" / "HLVM_Client.lock"));
  auto tryInChild = [](const char* name) {
    pid_t pid = fork();
    if (pid == 0) _exit(fs::AcquireNamedLock(name) ? 0 : static_cast<int>(fs::LastError()));
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(tryInChild("HLVM_Client"), static_cast<int>(fs::kErrorAlreadyExists));
  EXPECT_EQ(tryInChild("Other"), 0);
  // One release is enough after two acquisitions: they are not counted.
  fs::ReleaseNamedLock("HLVM_Client");
  EXPECT_EQ(tryInChild("HLVM_Client"), 0);
  // Names cannot reach outside run/.
  ASSERT_TRUE(fs::AcquireNamedLock("Global\\..\\..\\x"));
  // Taken literally, run/Global/../../x would end up in the root itself, which is where this
  // looks.
  EXPECT_FALSE(fsys::exists(root.root() / "x.lock"));
  fs::ReleaseNamedLock("Global\\..\\..\\x");
  EXPECT_FALSE(fs::AcquireNamedLock(""));
  EXPECT_EQ(fs::LastError(), fs::kErrorInvalidName);
}

}  // namespace
