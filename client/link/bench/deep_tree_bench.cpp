// Benchmark (not run by the tests): the walks over a candidate's folder
// that run while a window waits, on a chain of folders 300 and 3,000
// levels deep (a file every 100 levels and at the bottom; 3,000 levels
// make paths past 4,096 bytes):
//   lock    the login's lock check (CFolderCopy::CheckFilesNotLocked)
//   upload  leaving the question: the folder sent to the exam-server
//           emulator over loopback (CServerLink::SendFile)
//   backup  the hand-in's backup copy: the lock check, then the copy and
//           its check (CFolderCopy::CopyAndVerify)
//
//   client_deep_tree_bench [levels...]
// Each run is a child process of its own; prints its wall time and the
// child's peak resident memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client/link/server_link.h"
#include "foundation/folder/folder_copy.h"
#include "platform/fs/fs.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/temp_root.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The answer folder D:\KS\0001 with the chain below it.
bool MakeTree(velmora::test::TempRoot& root, int levels) {
  const fs::path exam = root.drive('D') / "KS" / "0001";
  velmora::test::WriteFile(exam / "answer.txt", "answer");
  return velmora::test::MakeDeepChain(exam / "deep", levels, "bottom", [](int fd, int level) {
    if (level % 100 != 0) return;
    const int file = openat(fd, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file >= 0) close(file);
  });
}

bool Lock() { return foundation::CFolderCopy("D:\\KS\\0001", "").CheckFilesNotLocked(); }

bool Backup() {
  foundation::CFolderCopy copier("D:\\KS\\0001", "D:\\KS\\0001PB\\BK\\0001");
  copier.CheckFilesNotLocked();
  return copier.CopyAndVerify();
}

// Runs one walk in a child: its seconds, or a negative value when it failed.
struct Figures {
  double seconds = -1;
  long peakKb = 0;
};

Figures RunChild(const char* what, int levels) {
  int pipe_[2];
  if (pipe(pipe_) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_[0]);
    velmora::test::TempRoot root;
    double seconds = -1;
    if (MakeTree(root, levels)) {
      const std::string name = what;
      if (name == "upload") {
        velmora::test::ExamServerPeer server;
        client::CServerLink link;
        link.SetOwner([](uint32_t, uintptr_t, intptr_t) { return true; });
        if (server.running() &&
            link.ConnectTo("127.0.0.1", std::to_string(server.tcpPort()).c_str(), AF_INET, SOCK_STREAM) &&
            link.StartWatch() && server.WaitEvent("connected")) {
          const std::string source = "D:\\KS\\0001";
          const auto t0 = Clock::now();
          link.SendFile(source.size(), source, "AnswersBak\\1001\\0001", "QUIZ");
          seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        link.Stop();
      } else {
        const auto t0 = Clock::now();
        const bool ok = name == "lock" ? Lock() : Backup();
        seconds = ok ? std::chrono::duration<double>(Clock::now() - t0).count() : -1;
      }
    }
    for (const char* deep : {"KS/0001/deep", "KS/0001PB/BK/0001/deep"})
      velmora::test::RemoveDeepChain(root.drive('D') / deep);
    if (write(pipe_[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
    _exit(0);
  }
  close(pipe_[1]);
  Figures f;
  if (read(pipe_[0], &f.seconds, sizeof f.seconds) != sizeof f.seconds) f.seconds = -1;
  close(pipe_[0]);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  f.peakKb = usage.ru_maxrss;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> levels;
  for (int i = 1; i < argc; ++i) levels.push_back(std::atoi(argv[i]));
  if (levels.empty()) levels = {300, 3000};
  std::printf("%-8s %7s %12s %14s\n", "walk", "levels", "wall (ms)", "peak RSS (MB)");
  for (const char* what : {"lock", "upload", "backup"}) {
    for (int n : levels) {
      const Figures f = RunChild(what, n);
      if (f.seconds < 0)
        std::printf("%-8s %7d %12s %14.1f\n", what, n, "failed", f.peakKb / 1024.0);
      else
        std::printf("%-8s %7d %12.1f %14.1f\n", what, n, f.seconds * 1000, f.peakKb / 1024.0);
    }
  }
  return 0;
}
