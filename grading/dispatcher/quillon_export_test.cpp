// The export as its callers see it: the modal job, the message filter, and
// two independent callers (a C program and Python's ctypes) that call it
// twice in a row and read the results back.
#include "grading/dispatcher/quillon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grading/dispatcher/dispatcher_testutil.h"

namespace quillon {
namespace {

using namespace quillon::test;
namespace fsys = std::filesystem;

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A host that runs the job once and remembers what it was asked.
class CountingHost : public platform::ui::ModalHost {
 public:
  int Run(std::string_view title, const platform::ui::ModalJob& job) override {
    titles.emplace_back(title);
    job(bar, line);
    return platform::ui::IDOK;
  }
  int RunDialog(const platform::ui::ModalDialog& dialog, const platform::ui::ModalJob& job) override {
    notices.push_back(dialog.notice);
    return Run(dialog.caption, job);
  }
  std::vector<std::string> titles, notices;
  platform::ui::MemoryProgressBar bar;
  platform::ui::MemoryTextLine line;
};

bool CallExport(const velmora::test::PaperDescription& paper, std::vector<uint8_t>& buffer, double& total,
                std::string& log) {
  buffer.assign(ResultSize(paper), 0);
  std::vector<char> text(65536, 0);
  char speed[33] = {};
  char ticket[] = "0001";
  bool ok = Quillon(buffer.data(), static_cast<unsigned>(buffer.size()), &total, text.data(), 0, 0, ticket, "Test", 0,
                    0, 0x5A, kExamFolder, 0, 0, speed);
  log = text.data();
  return ok;
}

TEST(QuillonExport, RunsTheMarkingOnceAsTheDialogsJob) {
  DispatcherEnv env;
  env.InstallPeer("Nolvex");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx")});
  env.WritePaper(paper, 0x5A);
  CountingHost host;
  platform::ui::ModalHost* previous = platform::ui::SetModalHost(&host);
  std::vector<uint8_t> buffer;
  double total = 0;
  std::string log;
  EXPECT_TRUE(CallExport(paper, buffer, total, log));
  platform::ui::SetModalHost(previous);
  EXPECT_EQ(host.titles, std::vector<std::string>{"答卷处理"});
  EXPECT_EQ(host.notices, std::vector<std::string>{"（答卷处理中，请勿操作计算机。）"}) << "the dialog's look came along";
  EXPECT_EQ(env.Calls("Nolvex").size(), 1u);
  EXPECT_EQ(host.line.text(), "正在处理 【FTP操作题】");
  EXPECT_EQ(total, 5.0);
}

TEST(QuillonExport, MessageFilterSettings) {
  DispatcherEnv env;
  auto paper = Paper({Practical("改错", 1027, "x")});
  env.WritePaper(paper, 0x5A);
  std::vector<uint8_t> buffer;
  double total = 0;
  std::string log;

  // No filter before: one is registered for the call and revoked after it.
  EXPECT_TRUE(CallExport(paper, buffer, total, log));
  EXPECT_FALSE(ThreadMessageFilter().registered);

  // The caller's own filter stays registered, with the long time-out and
  // both dialogs off.
  ThreadMessageFilter() = MessageFilterSettings{true, false, 5000, true, true};
  EXPECT_TRUE(CallExport(paper, buffer, total, log));
  MessageFilterSettings after = ThreadMessageFilter();
  EXPECT_TRUE(after.registered);
  EXPECT_FALSE(after.registeredByQuillon);
  EXPECT_EQ(after.timeoutMs, 120000u);
  EXPECT_FALSE(after.busyDialog);
  EXPECT_FALSE(after.notRespondingDialog);
  ThreadMessageFilter() = MessageFilterSettings{};
}

TEST(QuillonExport, DialogTicksAndIgnoredCommands) {
  CMarkProgressDlg::Arguments arguments;  // no exam folder: the marking fails at once
  CMarkProgressDlg dialog(arguments);
  platform::ui::MemoryProgressBar bar;
  dialog.OnInitDialog(&bar, nullptr);
  EXPECT_TRUE(dialog.OnTimer());
  EXPECT_EQ(dialog.result(), platform::ui::IDCANCEL);
  for (int i = 0; i < 150; ++i) dialog.OnTimer();  // later ticks only move the bar
  EXPECT_EQ(dialog.ticks(), 50);
  EXPECT_EQ(bar.GetPos(), 50);
  EXPECT_TRUE(CMarkProgressDlg::IgnoresSystemCommand(0xF060));
  EXPECT_TRUE(CMarkProgressDlg::IgnoresSystemCommand(0xF06F));
  EXPECT_FALSE(CMarkProgressDlg::IgnoresSystemCommand(0xF070));
  EXPECT_TRUE(CMarkProgressDlg::SwallowsKey(0x0D));
  EXPECT_TRUE(CMarkProgressDlg::SwallowsKey(0x1B));
}

TEST(QuillonExport, DialogLook) {
  CMarkProgressDlg::Arguments arguments;
  CMarkProgressDlg dialog(arguments);
  platform::ui::ModalDialog look = dialog.Look();
  EXPECT_EQ(look.caption, "答卷处理");
  EXPECT_EQ(look.fontFace, "System");
  EXPECT_EQ(look.fontPoints, 10);
  EXPECT_EQ(look.width, 178);
  EXPECT_EQ(look.height, 67);
  EXPECT_EQ(look.line, (platform::ui::DialogRect{27, 7, 125, 17}));
  EXPECT_EQ(look.bar, (platform::ui::DialogRect{7, 31, 164, 11}));
  EXPECT_EQ(look.notice, "（答卷处理中，请勿操作计算机。）");
  EXPECT_EQ(look.noticePlace, (platform::ui::DialogRect{28, 52, 132, 8}));
  EXPECT_EQ(look.noticeColour, 0x0000FFu) << "red as a COLORREF";
  ASSERT_TRUE(look.lineFont);
  EXPECT_EQ(look.lineFont->face, "宋体");
  EXPECT_EQ(look.lineFont->height, 16);
  EXPECT_EQ(look.lineFont->width, 8);
  EXPECT_EQ(look.lineFont->weight, 25);
  ASSERT_TRUE(look.placement);
  EXPECT_EQ(look.placement(1024, 768), (platform::ui::DialogRect{332, 528, 360, 160}));
  EXPECT_EQ(look.placement(1280, 1024), (platform::ui::DialogRect{460, 784, 360, 160}));
  EXPECT_EQ(look.timerMs, 100u);
  // The filters are the dialog's own.
  ASSERT_TRUE(look.ignoresSystemCommand && look.swallowsKey);
  for (uint32_t command : {0xF060u, 0xF061u, 0xF020u, 0xF070u, 0xF030u})
    EXPECT_EQ(look.ignoresSystemCommand(command), CMarkProgressDlg::IgnoresSystemCommand(command)) << command;
  EXPECT_TRUE(look.ignoresSystemCommand(0xF060));
  EXPECT_FALSE(look.ignoresSystemCommand(0xF020));
  for (int key : {0x0D, 0x1B, 0x20, 0x41, 0x09})
    EXPECT_EQ(look.swallowsKey(key), key == 0x0D || key == 0x1B) << key;
  // Later ticks only move the bar.
  platform::ui::MemoryProgressBar bar;
  dialog.OnInitDialog(&bar, nullptr);
  EXPECT_TRUE(dialog.OnTimer());
  ASSERT_TRUE(look.tick);
  look.tick();
  look.tick();
  EXPECT_EQ(dialog.ticks(), 3);
  EXPECT_EQ(bar.GetPos(), 3);
  EXPECT_EQ(dialog.result(), platform::ui::IDCANCEL);
}

TEST(QuillonExport, FailedStartLeavesTheBufferZeroed) {
  DispatcherEnv env;
  auto paper = Paper({Practical("改错", 1027, "x")});
  std::vector<uint8_t> buffer;
  double total = -1;
  std::string log;
  EXPECT_FALSE(CallExport(paper, buffer, total, log));
  EXPECT_EQ(buffer, std::vector<uint8_t>(152, 0));
  EXPECT_EQ(total, -1);
  EXPECT_EQ(log, "");
}

// The paper of the independent callers: a typing question and a question
// of an unknown kind.
velmora::test::PaperDescription CallerPaper() {
  return Paper({Practical("汉字输入", 1, "计算机是一种电子设备。", "10", "HZ1"), Practical("改错", 1027, "x", "8", "GC1"),
                Practical("FTP操作题", 150, "&&D&&\r\nx", "10", "F1")});
}

void WriteTypedAnswer(const fsys::path& exam) {
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                (velmora::test::SourceDir() / "helpers/ravelle/hla_writer.py").string(),
                                (exam / "0001HZ.HLA").string(), "90", "0001", U8(u8"计算机是一种电子设备。"), "600",
                                U8(u8"计算机是一种电器设备"), "10", "1"}),
            0);
}

// The sanitizer runtimes this test runs with: a program that was built
// without them must preload them to load the library.
std::string SanitizerPreload() {
  std::string asan, ubsan;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    size_t at = line.find('/');
    if (at == std::string::npos) continue;
    std::string path = line.substr(at);
    std::string name = fsys::path(path).filename().string();
    if (name.rfind("libasan.so", 0) == 0) asan = path;
    if (name.rfind("libubsan.so", 0) == 0) ubsan = path;
  }
  // The address sanitizer must come first.
  if (asan.empty()) return ubsan;
  return ubsan.empty() ? asan : asan + ":" + ubsan;
}

std::string PeerScript() { return (velmora::test::SourceDir() / "grading/dispatcher/quillon_peer.py").string(); }

TEST(QuillonExport, CalledTwiceByACProgram) {
  velmora::test::TempRoot root;
  const fsys::path exam = root.drive('d') / "KS" / "0001";
  std::string error;
  auto paper = CallerPaper();
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, 90, exam, &error)) << error;
  WriteTypedAnswer(exam);
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  const std::string prefix = (root.root() / "out").string();
  std::string output;
  int rc = velmora::test::Run({(velmora::test::BinDir() / "quillon_c_caller").string(),
                               (velmora::test::BinDir() / "libQuillon.so").string(), kExamFolder, "90", "0001",
                               std::to_string(ResultSize(paper)), prefix},
                              &output);
  unsetenv("VELMORA_ROOT");
  ASSERT_EQ(rc, 0) << output;
  // Mode 1, 5 minutes, 30 characters a minute for the full marks: 9 right
  // characters in 5 minutes is a speed of 2 (1.8 rounded).
  EXPECT_EQ(output,
            "call 1: result=1 total=0.6667 speed=2 ticket=0001\n"
            "call 2: result=1 total=0.6667 speed=2 ticket=0001\n");

  std::string report;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript(), "check", prefix + ".2.buf", prefix + ".2.log",
                                (exam / "0001.log").string(), "90"},
                               &report),
            0);
  EXPECT_EQ(report, U8(u8"log: same\n"
                       u8"S 4 汉字输入 1\n"
                       u8"I 0 HZ1 1 汉字输入 0 0 10.0000 0.6667\n"
                       u8"S 4 改错 1\n"
                       u8"I 0 GC1 1027 改错 0 0 8.0000 0.0000\n"
                       u8"S 4 FTP操作题 1\n"
                       u8"I 0 F1 150 FTP操作题 0 0 10.0000 0.0000\n"));
  EXPECT_EQ(velmora::test::ReadFile(prefix + ".1.buf"), velmora::test::ReadFile(prefix + ".2.buf"));
  std::string log = velmora::test::ReadFile(prefix + ".2.log");
  // The FTP question reaches the FTP grader, which finds no action log (0 above).
  EXPECT_EQ(log.find("判分模块缺失"), std::string::npos);
  EXPECT_NE(log.find("考生输入字符总数为：10\r\n"), std::string::npos);
}

TEST(QuillonExport, CalledTwiceByPythonCtypes) {
  velmora::test::TempRoot root;
  const fsys::path exam = root.drive('d') / "KS" / "0001";
  std::string error;
  auto paper = CallerPaper();
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, 90, exam, &error)) << error;
  WriteTypedAnswer(exam);
  // The libraries Quillon loads come from the program folder, the folder of
  // the running program: here a copy of Debian's python3 beside them.
  const fsys::path program = root.root() / "program";
  const fsys::path peer = root.root() / "peer";
  fsys::create_directories(program);
  fsys::create_directories(peer);
  fsys::copy_file(fsys::canonical(velmora::test::Python()), program / "python3");
  fsys::copy_file(velmora::test::BinDir() / "libRavelle.so", program / "libRavelle.so");
  fsys::copy_file(velmora::test::BinDir() / "libDispatcherPeer.so", program / "libNolvex.so");
  velmora::test::WriteFile(peer / "Nolvex.results", "0.5\n");
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  setenv("VELMORA_DISPATCHER_PEER", peer.c_str(), 1);
  setenv("PYTHONHOME", "/usr", 1);
  const std::string preload = SanitizerPreload();
  if (!preload.empty()) {
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }
  std::string output;
  int rc = velmora::test::Run({(program / "python3").string(), PeerScript(), "call",
                               (velmora::test::BinDir() / "libQuillon.so").string(), kExamFolder,
                               (exam / "0001.log").string(), "90", "0001", std::to_string(ResultSize(paper))},
                              &output);
  unsetenv("VELMORA_ROOT");
  unsetenv("PYTHONHOME");
  unsetenv("LD_PRELOAD");
  unsetenv("ASAN_OPTIONS");
  ASSERT_EQ(rc, 0) << output;
  // Mode 0: 9 of 11 characters right.
  const std::string records = U8(u8"log: same\n"
                                 u8"S 4 汉字输入 1\n"
                                 u8"I 0 HZ1 1 汉字输入 0 0 10.0000 8.1818\n"
                                 u8"S 4 改错 1\n"
                                 u8"I 0 GC1 1027 改错 0 0 8.0000 0.0000\n"
                                 u8"S 4 FTP操作题 1\n"
                                 u8"I 0 F1 150 FTP操作题 0 0 10.0000 5.0000\n");
  // The first call's log text is older than the marking log left by the
  // second, so only the second must match it byte for byte.
  std::string second = "call 2: result=1 total=13.1818 speed= ticket=0001\n" + records;
  ASSERT_GE(output.size(), second.size());
  EXPECT_EQ(output.substr(output.size() - second.size()), second);
  EXPECT_EQ(output.rfind("call 1: result=1 total=13.1818 speed= ticket=0001\n", 0), 0u) << output;
  auto calls = velmora::test::ReadFile(peer / "calls.txt");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 2);
}

}  // namespace
}  // namespace quillon
