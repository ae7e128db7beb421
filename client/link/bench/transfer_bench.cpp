// Benchmark (not run by the tests): a 50 MB folder from the exam-server
// emulator to the client's link over loopback, beside a raw copy of the
// same bytes (Python sender, socat receiver writing one file).
//
//   client_transfer_bench [megabytes]
// Prints the client's MB/s, the raw MB/s and their ratio.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "client/link/client_messages.h"
#include "client/link/server_link.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  // The argument is read with std::stoul, which throws on text that does not start with a number,
  // so such a call ends before anything is made.
  const size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 50;
  velmora::test::TempRoot root;
  const fs::path source = root.root() / "paper";
  // Ten files of a tenth each, two empty folders, a few small files.
  std::mt19937 gen(7);
  size_t total = 0;
  int entries = 0;
  for (int i = 0; i < 10; ++i) {
    std::string data(megabytes * 100000, '\0');
    // The fixed seed gives the same bytes on each run, and the mask keeps them within 0 to 63. Ten
    // files of megabytes * 100000 bytes make 50,000,000 for the default 50.
    for (char& c : data) c = static_cast<char>(gen() & 0x3F);
    fs::create_directories(source / ("part" + std::to_string(i % 3)));
    std::ofstream(source / ("part" + std::to_string(i % 3)) / ("f" + std::to_string(i)), std::ios::binary) << data;
    total += data.size();
    ++entries;
  }
  for (int i = 0; i < 5; ++i) std::ofstream(source / ("small" + std::to_string(i) + ".txt")) << "small file " << i;
  fs::create_directories(source / "empty1");
  fs::create_directories(source / "part1" / "empty2");
  entries += 5 + 1 + 3 + 2;  // small files, the root, part0-2, the empty folders

  velmora::test::ExamServerPeer server;
  // The comma operator drops fprintf's count, so the exit code is 1.
  if (!server.running()) return std::fprintf(stderr, "emulator did not start\n"), 1;
  const fs::path inbox = root.root() / "inbox";
  fs::create_directories(inbox);
  client::CServerLink link;
  std::atomic<int> received{0}, failed{0};
  // Both counters are atomic so that this callback may run on another thread than the wait below.
  // Progress notices match neither test and are not counted.
  link.SetOwner([&](uint32_t id, uintptr_t w, intptr_t) {
    if (id == client::WM_CLIENT_LINK_EVENT && w == client::kNoticeReceived) ++received;
    if (id == client::WM_CLIENT_LINK_EVENT && w == client::kNoticeReceiveFailed) ++failed;
    return true;
  });
  // The grant must stand before the folder is sent: ReceiveFile refuses each frame for which
  // GrantFor finds no grant of its kind and place.
  link.AllowReceive({6001, inbox.string(), true});
  if (!link.ConnectTo("127.0.0.1", std::to_string(server.tcpPort()).c_str(), AF_INET, SOCK_STREAM) ||
      !link.StartWatch())
    return std::fprintf(stderr, "cannot connect\n"), 1;
  // The command below addresses client=last, so the emulator must have seen this connection first.
  server.WaitEvent("connected");

  auto t0 = Clock::now();
  server.Command("folder client=last type=6001 target=" +
                 velmora::test::ExamServerPeer::Hex(inbox.string() + "\\paper") + " source=" + source.string());
  velmora::test::WaitFor([&] { return received + failed >= entries; }, 600000, std::chrono::milliseconds(1));
  double ours = std::chrono::duration<double>(Clock::now() - t0).count();
  link.Stop();
  // diff -r also finds missing or extra entries, empty folders included, so a speed is printed
  // only for a folder that arrived whole.
  if (failed || velmora::test::Run({"diff", "-r", source.string(), (inbox / "paper").string()}) != 0)
    return std::fprintf(stderr, "transfer failed (%d failed notices)\n", failed.load()), 1;

  // Raw: the same file bytes, concatenated, from Python to socat.
  const fs::path all = root.root() / "all.bin";
  {
    // The enclosing block closes this stream, which flushes it before Python opens the file.
    std::ofstream out(all, std::ios::binary);
    for (auto& e : fs::recursive_directory_iterator(source))
      if (e.is_regular_file()) out << std::ifstream(e.path(), std::ios::binary).rdbuf();
  }
  const fs::path copy = root.root() / "copy.bin";
  // Port 0 lets the system pick a free port, which is released for socat. Connecting is retried up
  // to 200 times, 0.02 s apart, while socat starts. The timer leaves out reading the file and
  // connecting, but runs until socat has exited.
  const std::string script =
      "import socket, sys, time, subprocess\n"
      "s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()\n"
      "r = subprocess.Popen(['socat', '-u', 'TCP-LISTEN:%d,reuseaddr,bind=127.0.0.1' % port, 'CREATE:' + sys.argv[2]])\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "for _ in range(200):\n"
      "  try:\n"
      "    c = socket.create_connection(('127.0.0.1', port)); break\n"
      "  except OSError: time.sleep(0.02)\n"
      "t = time.monotonic(); c.sendall(data); c.close(); r.wait(); print(time.monotonic() - t)\n";
  std::string out;
  if (velmora::test::Run({velmora::test::Python(), "-c", script, all.string(), copy.string()}, &out) != 0)
    return std::fprintf(stderr, "raw copy failed (socat missing?)\n"), 1;
  double raw = std::stod(out);
  const double mb = static_cast<double>(total) / 1e6;
  std::printf("folder of %.1f MB (%d entries)\n", mb, entries);
  std::printf("client link: %.3f s, %.1f MB/s\n", ours, mb / ours);
  std::printf("raw socat:   %.3f s, %.1f MB/s\n", raw, mb / raw);
  // Both times stand for the same size, so raw / ours is the client's speed over the raw speed:
  // 0.1 s against 0.2 s gives 0.50. The goal is only printed and does not change the exit code.
  std::printf("ratio: %.2f (goal >= 0.50)\n", raw / ours);
  return 0;
}
