// The server link against the project's exam-server emulator
// (tests/peers/examserver, Python, written from the frame tables) on
// loopback: every command row, frames in pieces, files and folders both
// ways (compared byte for byte), refused targets, a stalled sender, the
// keep-alive on an injected clock, discovery, and many clients at once.
#include "client/link/server_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "client/link/client_messages.h"
#include "client/link/link_frames.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace client {
namespace {

namespace fs = std::filesystem;
using velmora::test::ExamServerPeer;
using velmora::test::ServerEvent;
using velmora::test::WaitFor;

struct Posted {
  uint32_t id;
  uintptr_t wParam;
  intptr_t lParam;
  std::string text;  // the text wParam pointed to, read at once
};

// A main dialog stand-in: records what the link posts.
class Recorder {
 public:
  LinkPoster Poster(bool textsInWParam = true) {
    return [this, textsInWParam](uint32_t id, uintptr_t w, intptr_t l) {
      std::lock_guard lock(mutex_);
      Posted p{id, w, l, {}};
      bool isText = textsInWParam && (id == WM_CLIENT_SERVER_ADDRESS || id == WM_CLIENT_RECOLLECT_ANSWERS ||
                                      id == WM_CLIENT_MISSING_FILE || id == WM_CLIENT_VERSION_REPLY);
      if (isText && w) p.text = reinterpret_cast<const char*>(w);
      posted_.push_back(p);
      return true;
    };
  }
  std::vector<Posted> All() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }
  // The first message from index `from` on that matches, within the bound.
  std::optional<Posted> Wait(std::function<bool(const Posted&)> match, size_t from = 0) {
    std::optional<Posted> found;
    WaitFor([&] {
      const std::vector<Posted> all = All();
      for (size_t i = from; i < all.size(); ++i) {
        if (match(all[i])) {
          found = all[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::optional<Posted> WaitId(uint32_t id, size_t from = 0) {
    return Wait([id](const Posted& p) { return p.id == id; }, from);
  }
  std::optional<Posted> WaitEvent(uintptr_t code, size_t from = 0) {
    return Wait([code](const Posted& p) { return p.id == WM_CLIENT_LINK_EVENT && p.wParam == code; }, from);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Posted> posted_;
};

class TestLink : public CServerLink {
 public:
  using CServerLink::AwaitingAnswer;
};

std::string NativeText(const fs::path& p) { return p.string(); }

void WriteBytes(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

class ServerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    inbox_ = root_.root() / "inbox";
    fs::create_directories(inbox_);
    link_.SetOwner(recorder_.Poster());
    // Every kind these tests send may land anywhere below the inbox, and
    // replace a file there.
    for (int kind : {0, 6001, 6003, 6004}) link_.AllowReceive({kind, NativeText(inbox_), true, true});
    ASSERT_TRUE(link_.ConnectTo("127.0.0.1", std::to_string(server_.tcpPort()).c_str(), AF_INET, SOCK_STREAM));
    ASSERT_TRUE(server_.WaitEvent("connected"));
  }
  void TearDown() override {
    link_.Stop();
    platform::time::SetClock(nullptr);
  }
  // The next COMM frame the client sends, from event index `from` on.
  std::optional<ServerEvent> ClientSent(const std::string& code, size_t from) {
    return server_.WaitEvent("comm", [&](const ServerEvent& e) { return e.Field("code") == code; }, from);
  }
  bool Comm(const std::string& code, const std::string& text) {
    return server_.Command("comm client=last code=" + code + " text=" + ExamServerPeer::Hex(text));
  }
  // Sends a sentinel 1203 and waits for its message: everything sent before
  // it has been handled by then.
  void Settle() {
    size_t from = recorder_.Count();
    ASSERT_TRUE(Comm("1203", ""));
    ASSERT_TRUE(recorder_.WaitId(WM_CLIENT_COLLECT_ANSWERS, from));
  }

  platform::time::FakeClock clock_, laterClock_;  // outlive the link's threads
  velmora::test::TempRoot root_;
  ExamServerPeer server_;
  Recorder recorder_;
  TestLink link_;
  fs::path inbox_;
};

TEST_F(ServerLinkTest, EveryCommandRowAnswersAndPosts) {
  ASSERT_TRUE(link_.StartWatch());
  struct Row {
    const char* code;
    const char* text;
    const char* answer;  // code and 8-byte text, or none
    const char* answerText;
    uint32_t post;
    uintptr_t wParam;
    const char* postedText;
  } rows[] = {
      {"1200", "COMM OK?", "5201", "COMM_OK!", 0, 0, nullptr},
      {"1201", "", nullptr, nullptr, WM_CLIENT_REPORT_STATE, 0, nullptr},
      {"1202", "  10.1.2.3 ", "5202", "IPCH_OK!", WM_CLIENT_SERVER_ADDRESS, 0, "10.1.2.3"},
      {"1204", "", "5204", "BEGT_OK!", WM_CLIENT_OPEN_LOGIN, 0, nullptr},
      {"1205", "", "5205", "STOP_OK!", WM_CLIENT_STOP_EXAM, 0, nullptr},
      {"1206", "", "5206", "REST_OK!", WM_CLIENT_REBOOT, 0, nullptr},
      {"1207", "", "5207", "CLOS_OK!", WM_CLIENT_SHUT_DOWN, 0, nullptr},
      {"1210", " 20260001 ", nullptr, nullptr, WM_CLIENT_RECOLLECT_ANSWERS, 0, "20260001"},
      {"1502", "kaowu,,4711", nullptr, nullptr, WM_CLIENT_VERSION_REPLY, 0, "kaowu,,4711"},
      {"1502", "VERERR", nullptr, nullptr, WM_CLIENT_CHILD_CLOSED, 400, nullptr},
      {"5301", "", nullptr, nullptr, WM_CLIENT_HAND_UP_ACK, 0, nullptr},
      {"5304", "  FILE_TEST_ERROR ", nullptr, nullptr, WM_CLIENT_MISSING_FILE, 0, "FILE_TEST_ERROR"},
      {"5305", " OK ", nullptr, nullptr, WM_CLIENT_MARK_CONFIRMED, 1, nullptr},
      {"5305", "BAD", nullptr, nullptr, WM_CLIENT_MARK_CONFIRMED, 0, nullptr},
      {"1203", "", "5203", "GETA_OK!", WM_CLIENT_COLLECT_ANSWERS, 0, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.code) + " '" + r.text + "'");
    size_t events = server_.EventCount();
    size_t posted = recorder_.Count();
    ASSERT_TRUE(Comm(r.code, r.text));
    if (r.answer) {
      auto answer = ClientSent(r.answer, events);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->Bytes("text"), r.answerText);
      EXPECT_EQ(answer->Field("size"), "1040");
    }
    if (r.post) {
      auto p = recorder_.WaitId(r.post, posted);
      ASSERT_TRUE(p);
      if (r.postedText)
        EXPECT_EQ(p->text, r.postedText);
      else
        EXPECT_EQ(p->wParam, r.wParam);
      EXPECT_EQ(p->lParam, 0);
    }
  }
  // Rows that post nothing, and codes not in the table.
  size_t posted = recorder_.Count();
  size_t events = server_.EventCount();
  ASSERT_TRUE(Comm("1210", "   "));
  ASSERT_TRUE(Comm("5304", ""));
  ASSERT_TRUE(Comm("5201", "COMM_OK!"));
  ASSERT_TRUE(Comm("1208", "x"));
  ASSERT_TRUE(Comm("9999", "WHO"));
  ASSERT_TRUE(server_.Command("raw client=last data=" + ExamServerPeer::Hex(BuildCommFrame("12A4", "letters"))));
  Settle();
  auto all = recorder_.All();
  ASSERT_EQ(all.size(), posted + 1);
  EXPECT_EQ(all.back().id, WM_CLIENT_COLLECT_ANSWERS);
  // Only the sentinel's answer went out (the emulator records it a moment
  // after the client posted the sentinel's message).
  auto answers = [&] {
    auto sent = server_.Events();
    int n = 0;
    for (size_t i = events; i < sent.size(); ++i) n += sent[i].kind == "comm";
    return n;
  };
  EXPECT_TRUE(velmora::test::WaitFor([&] { return answers() >= 1; }));
  EXPECT_EQ(answers(), 1);
}

TEST_F(ServerLinkTest, AFrameSplitByTheStreamIsReassembled) {
  ASSERT_TRUE(link_.StartWatch());
  std::string frames = BuildCommFrame("1204", "") + BuildCommFrame("1502", "db,,7");
  ASSERT_TRUE(server_.Command("raw client=last data=" + ExamServerPeer::Hex(frames) + " pieces=1,300,500,300,700"));
  ASSERT_TRUE(recorder_.WaitId(WM_CLIENT_OPEN_LOGIN));
  auto reply = recorder_.WaitId(WM_CLIENT_VERSION_REPLY);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->text, "db,,7");
  Settle();
  for (const Posted& p : recorder_.All()) EXPECT_NE(p.id, WM_CLIENT_LINK_EVENT) << p.wParam;
}

TEST_F(ServerLinkTest, AShortFrameThenCloseAbandonsTheLink) {
  ASSERT_TRUE(link_.StartWatch());
  std::string frame = BuildCommFrame("1204", "");
  frame.pop_back();
  ASSERT_TRUE(server_.Command("raw client=last data=" + ExamServerPeer::Hex(frame) + " close=1"));
  auto abandoned = recorder_.WaitEvent(kEventAbandoned);
  ASSERT_TRUE(abandoned);
  EXPECT_EQ(abandoned->lParam, reinterpret_cast<intptr_t>(static_cast<CServerLink*>(&link_)));
  for (const Posted& p : recorder_.All()) EXPECT_NE(p.id, WM_CLIENT_OPEN_LOGIN);
}

TEST_F(ServerLinkTest, OverLongCommandTextsAreCutAt1032) {
  ASSERT_TRUE(link_.StartWatch());
  size_t from = server_.EventCount();
  std::string text(1500, 'q');
  ASSERT_TRUE(link_.SendCommand(text.size(), text.data(), "1301"));
  auto got = ClientSent("1301", from);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Bytes("text"), std::string(1032, 'q'));
  EXPECT_EQ(got->Field("size"), "1040");
  // The stream stays in step.
  from = server_.EventCount();
  ASSERT_TRUE(link_.SendCommand(6, "abc123", "1501"));
  got = ClientSent("1501", from);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Bytes("text"), "abc123");
}

TEST_F(ServerLinkTest, VersionMessagesAreShownWithoutHoldingTheLink) {
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* previous = platform::ui::SetMessageSink(&sink);
  ASSERT_TRUE(link_.StartWatch());
  ASSERT_TRUE(Comm("1502", "SHOWMSG服务器维护中"));
  ASSERT_TRUE(Comm("1502", "SHOWMSG"));
  Settle();
  platform::ui::SetMessageSink(previous);
  auto boxes = sink.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "服务器维护中");
  EXPECT_EQ(boxes[0].flags, platform::ui::MB_OK);
  EXPECT_EQ(boxes[1].text, "");
  for (const Posted& p : recorder_.All()) EXPECT_NE(p.id, WM_CLIENT_VERSION_REPLY);
}

TEST_F(ServerLinkTest, FramesAreDroppedWhileTheOwnerIsGone) {
  // The window is gone for the first frame only.
  std::atomic<int> asked{0};
  link_.SetOwner(recorder_.Poster(), [&] { return asked++ > 0; });
  ASSERT_TRUE(link_.StartWatch());
  size_t events = server_.EventCount();
  ASSERT_TRUE(Comm("1204", ""));
  Settle();
  for (const Posted& p : recorder_.All()) EXPECT_NE(p.id, WM_CLIENT_OPEN_LOGIN);
  auto sent = server_.Events();
  for (size_t i = events; i < sent.size(); ++i) {
    if (sent[i].kind == "comm") {
      EXPECT_NE(sent[i].Field("code"), "5204");
    }
  }
}

// --- files ----------------------------------------------------------------

TEST_F(ServerLinkTest, AFileWhoseHeaderComesInThreePieces) {
  ASSERT_TRUE(link_.StartWatch());
  fs::path source = root_.root() / "out" / "paper.hlc";
  WriteBytes(source, RandomBytes(5000, 1));
  std::string target = NativeText(inbox_) + "\\KS\\paper.hlc";
  ASSERT_TRUE(server_.Command("file client=last type=6001 target=" + ExamServerPeer::Hex(target) +
                              " source=" + NativeText(source) + " headpieces=400,400,240 chunk=333"));
  auto received = recorder_.WaitEvent(kNoticeReceived);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->lParam, 6001);
  EXPECT_EQ(velmora::test::Run({"cmp", NativeText(source), NativeText(inbox_ / "KS" / "paper.hlc")}), 0);
  // Progress went up to 100 and the file leaves no temporary beside it.
  bool sawHundred = false;
  for (const Posted& p : recorder_.All())
    if (p.id == WM_CLIENT_LINK_EVENT && p.wParam == kNoticeProgress && p.lParam == 100) sawHundred = true;
  EXPECT_TRUE(sawHundred);
  EXPECT_EQ(std::distance(fs::directory_iterator(inbox_ / "KS"), fs::directory_iterator()), 1);
}

TEST_F(ServerLinkTest, FilesOfWholeFramesAndEmptyFilesBothWays) {
  ASSERT_TRUE(link_.StartWatch());
  for (size_t size : {size_t{0}, size_t{1040} * 7, size_t{1039}, size_t{1041}}) {
    SCOPED_TRACE(size);
    std::string data = RandomBytes(size, static_cast<unsigned>(size));
    fs::path source = root_.root() / "out" / ("f" + std::to_string(size));
    WriteBytes(source, data);
    // Server to client.
    size_t posted = recorder_.Count();
    std::string target = NativeText(inbox_) + "\\f" + std::to_string(size);
    ASSERT_TRUE(server_.Command("file client=last type=6003 target=" + ExamServerPeer::Hex(target) +
                                " source=" + NativeText(source)));
    auto got = recorder_.Wait(
        [](const Posted& p) {
          return p.id == WM_CLIENT_LINK_EVENT && (p.wParam == kNoticeReceived || p.wParam == kNoticeReceiveFailed);
        },
        posted);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->wParam, static_cast<uintptr_t>(kNoticeReceived));
    EXPECT_EQ(velmora::test::Run({"cmp", NativeText(source), NativeText(inbox_ / ("f" + std::to_string(size)))}), 0);
    // Client to server: the header and exactly the content, then the
    // stream is still in step.
    size_t events = server_.EventCount();
    ASSERT_TRUE(link_.SendFile(0, NativeText(source), "D:\\up\\f.bin", "SCRL"));
    auto file = server_.WaitEvent("file", {}, events);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Field("type"), "SCRL");
    EXPECT_EQ(file->Field("length"), std::to_string(size));
    EXPECT_EQ(file->Bytes("target"), "D:\\up\\f.bin");
    std::string sha;
    velmora::test::Run({"sha256sum", NativeText(source)}, &sha);
    EXPECT_EQ(file->Field("sha256"), sha.substr(0, 64));
    ASSERT_TRUE(link_.SendCommand(2, "ok", "1301"));
    auto after = ClientSent("1301", events);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Bytes("text"), "ok");
  }
  // The sender's notices carry the kind of its type.
  auto sent = recorder_.Wait([](const Posted& p) { return p.id == WM_CLIENT_LINK_EVENT && p.wParam == kNoticeSent; });
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->lParam, 7001);
}

void MakeTree(const fs::path& top) {
  WriteBytes(top / "a.txt", "alpha");
  WriteBytes(top / "sub" / "b.bin", RandomBytes(3000, 9));
  WriteBytes(top / "sub" / "deeper" / "c.txt", "");
  fs::create_directories(top / "empty");
  fs::create_directories(top / "sub" / "empty2");
}

TEST_F(ServerLinkTest, FolderFromTheServerCreatesEmptySubFolders) {
  ASSERT_TRUE(link_.StartWatch());
  fs::path source = root_.root() / "tree";
  MakeTree(source);
  std::string target = NativeText(inbox_) + "\\paper";
  ASSERT_TRUE(server_.Command("folder client=last type=6001 target=" + ExamServerPeer::Hex(target) +
                              " source=" + NativeText(source)));
  Settle();
  EXPECT_EQ(velmora::test::Run({"diff", "-r", NativeText(source), NativeText(inbox_ / "paper")}), 0);
  EXPECT_TRUE(fs::is_directory(inbox_ / "paper" / "empty"));
  EXPECT_TRUE(fs::is_directory(inbox_ / "paper" / "sub" / "empty2"));
}

TEST_F(ServerLinkTest, FolderToTheServerSendsOneHeaderPerFolder) {
  ASSERT_TRUE(link_.StartWatch());
  fs::path source = root_.root() / "tree";
  MakeTree(source);
  std::string src = NativeText(source);
  size_t events = server_.EventCount();
  ASSERT_TRUE(link_.SendFile(src.size(), src, "D:\\KS\\up", "QUIZ"));
  ASSERT_TRUE(link_.SendCommand(3, "end", "1301"));
  ASSERT_TRUE(ClientSent("1301", events));
  std::map<std::string, std::string> got;
  for (size_t i = events; i < server_.EventCount(); ++i) {
    const ServerEvent e = server_.Events()[i];
    if (e.kind == "file") got[e.Bytes("target")] = e.Field("length");
  }
  std::map<std::string, std::string> want = {
      {"D:\\KS\\up\\", "0"},
      {"D:\\KS\\up\\a.txt", "5"},
      {"D:\\KS\\up\\empty\\", "0"},
      {"D:\\KS\\up\\sub\\", "0"},
      {"D:\\KS\\up\\sub\\b.bin", "3000"},
      {"D:\\KS\\up\\sub\\deeper\\", "0"},
      {"D:\\KS\\up\\sub\\deeper\\c.txt", "0"},
      {"D:\\KS\\up\\sub\\empty2\\", "0"},
  };
  EXPECT_EQ(got, want);
}

// A question's folder 3,000 levels deep (paths past 4,096 bytes): sent in
// time as far as a frame's 1027-byte target can name it, each folder once;
// the first folder it cannot name is told as a failed send of the kind,
// and nothing below it is sent. A link in the folder is no file of it.
TEST_F(ServerLinkTest, AFolderDeeperThanAFrameCanNameIsSentAsFarAsItCanBeAndTheRestIsTold) {
  ASSERT_TRUE(link_.StartWatch());
  const fs::path source = root_.root() / "question";
  WriteBytes(source / "a.txt", "alpha");
  WriteBytes(root_.root() / "outside.txt", "outside");
  fs::create_symlink(root_.root() / "outside.txt", source / "link.txt");
  ASSERT_TRUE(velmora::test::MakeDeepChain(source / "deep", 3000, "bottom"));
  const std::string src = NativeText(source), root = "AnswersBak\\1001\\Q1";
  const size_t events = server_.EventCount(), posted = recorder_.Count();
  bool sent = true;
  velmora::test::EndsWithin("the upload of 3,000 levels", [&] { sent = link_.SendFile(src.size(), src, root, "QUIZ"); });
  velmora::test::RemoveDeepChain(source / "deep");
  EXPECT_FALSE(sent);
  ASSERT_TRUE(link_.SendCommand(3, "end", "1301"));
  ASSERT_TRUE(ClientSent("1301", events));
  std::set<std::string> got;
  for (size_t i = events; i < server_.EventCount(); ++i) {
    const ServerEvent e = server_.Events()[i];
    if (e.kind == "file") EXPECT_TRUE(got.insert(e.Bytes("target")).second) << "sent twice";
  }
  // Each level adds "\d" (2 bytes); a folder frame's target ends in "\".
  const size_t nameable = (kFileTargetMax - root.size() - std::string("\\deep\\").size()) / 2;
  std::set<std::string> want = {root + "\\", root + "\\a.txt"};
  std::string folder = root + "\\deep";
  want.insert(folder + "\\");
  for (size_t level = 1; level <= nameable; ++level) want.insert((folder += "\\d") + "\\");
  EXPECT_TRUE(got == want) << got.size() << " frames, " << want.size() << " wanted";
  size_t told = 0;
  for (size_t i = posted; i < recorder_.Count(); ++i) {
    const Posted p = recorder_.All()[i];
    told += p.id == WM_CLIENT_LINK_EVENT && p.wParam == kNoticeSendFailed && p.lParam == 7002;
  }
  EXPECT_EQ(told, 1u);
}

TEST_F(ServerLinkTest, TargetsOutsideTheRootsAreRefusedAndDrained) {
  ASSERT_TRUE(link_.StartWatch());
  fs::path outside = root_.root() / "outside";
  fs::create_directories(outside);
  fs::path source = root_.root() / "out" / "evil";
  WriteBytes(source, RandomBytes(4000, 3));
  const std::string in = NativeText(inbox_);
  const std::string targets[] = {
      in + "\\..\\outside\\evil",         // climbs out
      in + "\\sub\\..\\evil",             // ".." anywhere
      NativeText(outside / "evil"),       // another folder
      in,                                 // the root itself
      "evil",                             // relative
      "C:\\WINDOWS\\evil",                // a drive path outside the roots
      in + "x\\evil",                     // a sibling that shares the prefix
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    size_t posted = recorder_.Count();
    ASSERT_TRUE(server_.Command("file client=last type=6001 target=" + ExamServerPeer::Hex(target) +
                                " source=" + NativeText(source)));
    auto failed = recorder_.WaitEvent(kNoticeReceiveFailed, posted);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->lParam, 0);
  }
  Settle();  // the content was read off: the next frame is a command again
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_directory(inbox_));
  EXPECT_FALSE(fs::exists(root_.drive('c') / "WINDOWS" / "evil"));
  EXPECT_FALSE(fs::exists(root_.root() / "inboxx"));
  for (const Posted& p : recorder_.All())
    EXPECT_FALSE(p.id == WM_CLIENT_LINK_EVENT && p.wParam == kNoticeReceived);
}

TEST_F(ServerLinkTest, AnEarlierFileStaysWhenTheTransferFails) {
  link_.SetStallLimit(500);
  ASSERT_TRUE(link_.StartWatch());
  WriteBytes(inbox_ / "keep.dat", "earlier");
  std::string target = NativeText(inbox_) + "\\keep.dat";
  ASSERT_TRUE(server_.Command("stall client=last type=6001 target=" + ExamServerPeer::Hex(target) +
                              " length=100000 send=2000"));
  auto failed = recorder_.WaitEvent(kNoticeReceiveFailed);
  ASSERT_TRUE(failed);
  EXPECT_EQ(velmora::test::ReadFile(inbox_ / "keep.dat"), "earlier");
  EXPECT_FALSE(link_.IsReceivingFile());
}

// A file of a folder's name never replaces the folder (nor anything in
// it), empty or not: it is refused.
TEST_F(ServerLinkTest, AnExistingFolderIsNeverReplaced) {
  ASSERT_TRUE(link_.StartWatch());
  fs::create_directories(inbox_ / "was" / "inner");
  WriteBytes(inbox_ / "was" / "inner" / "x", "x");
  fs::path source = root_.root() / "out" / "file";
  WriteBytes(source, "now a file");
  fs::path empty = root_.root() / "out" / "empty";
  WriteBytes(empty, "");
  std::string target = NativeText(inbox_) + "\\was";
  for (const fs::path& content : {empty, source}) {
    size_t posted = recorder_.Count();
    ASSERT_TRUE(server_.Command("file client=last type=6004 target=" + ExamServerPeer::Hex(target) +
                                " source=" + NativeText(content)));
    auto failed = recorder_.WaitEvent(kNoticeReceiveFailed, posted);
    ASSERT_TRUE(failed);
    EXPECT_EQ(velmora::test::ReadFile(inbox_ / "was" / "inner" / "x"), "x");
  }
  for (const Posted& p : recorder_.All()) EXPECT_FALSE(p.id == WM_CLIENT_LINK_EVENT && p.wParam == kNoticeReceived);
}

// A folder frame (a path ending in "\") makes nothing at one file's granted
// place: not at a photo's name, not at the update pack's. Below a granted
// folder it makes the folder, parents and all. Either way it is no file
// received: only files are reported.
TEST_F(ServerLinkTest, FolderFramesMakeFoldersOnlyBelowAGrantedFolderAndAreNoFiles) {
  ASSERT_TRUE(link_.StartWatch());
  const std::string photo = NativeText(inbox_) + "\\KS\\20260001.JPG";
  const std::string pack = NativeText(inbox_) + "\\bin\\HLP2.HLC";
  fs::create_directories(inbox_ / "KS");
  fs::create_directories(inbox_ / "bin");
  link_.AllowReceive({6002, photo});
  link_.AllowReceive({6004, pack, false, true, true});
  const fs::path none = root_.root() / "none";
  fs::create_directories(none);  // a folder of no files: its frame alone
  for (const auto& [kind, place] : {std::pair{"6002", photo}, std::pair{"6004", pack}}) {
    SCOPED_TRACE(place);
    size_t posted = recorder_.Count();
    ASSERT_TRUE(server_.Command(std::string("folder client=last type=") + kind + " target=" +
                                ExamServerPeer::Hex(place) + " source=" + NativeText(none)));
    ASSERT_TRUE(recorder_.WaitEvent(kNoticeReceiveFailed, posted));
  }
  Settle();
  EXPECT_FALSE(fs::exists(inbox_ / "KS" / "20260001.JPG"));
  EXPECT_FALSE(fs::exists(inbox_ / "bin" / "HLP2.HLC"));
  // The granted files themselves still come, each reported once.
  fs::path source = root_.root() / "out" / "photo";
  WriteBytes(source, "photo");
  ASSERT_TRUE(server_.Command("file client=last type=6002 target=" + ExamServerPeer::Hex(photo) +
                              " source=" + NativeText(source)));
  ASSERT_TRUE(recorder_.WaitEvent(kNoticeReceived));
  EXPECT_EQ(velmora::test::ReadFile(inbox_ / "KS" / "20260001.JPG"), "photo");

  // Below the granted inbox: folders made, none reported.
  size_t posted = recorder_.Count();
  ASSERT_TRUE(server_.Command("folder client=last type=6003 target=" +
                              ExamServerPeer::Hex(NativeText(inbox_) + "\\new\\deep") + " source=" + NativeText(none)));
  Settle();
  EXPECT_TRUE(fs::is_directory(inbox_ / "new" / "deep"));
  size_t received = 0;
  const std::vector<Posted> all = recorder_.All();
  for (size_t i = posted; i < all.size(); ++i)
    if (all[i].id == WM_CLIENT_LINK_EVENT && (all[i].wParam == kNoticeReceived || all[i].wParam == kNoticeReceiveFailed))
      ++received;
  EXPECT_EQ(received, 0u);
}

// --- a run of files with no end mark (the saved paper) ----------------------

// The saved-paper request (1303 kind 6003) for a candidate, into a folder.
std::string SavedPaperRequest(const std::string& candidate, const std::string& folder) {
  std::string text(393, '\0');
  text.replace(0, 4, "6003");
  text.replace(4, candidate.size(), candidate);
  text.replace(264, folder.size(), folder);
  return text;
}

// How many link events of the code were posted with the value.
size_t Notices(const Recorder& recorder, uintptr_t code, intptr_t value) {
  size_t n = 0;
  for (const Posted& p : recorder.All()) n += p.id == WM_CLIENT_LINK_EVENT && p.wParam == code && p.lParam == value;
  return n;
}

// A run grant's files come one after the other from a server that paces
// them as a slow link does; none is told apart. Once the link has been
// quiet for the limit after the last of them the run is told once, as
// received, with everything of it on disk; a frame after that is refused.
TEST_F(ServerLinkTest, ARunIsToldOnceAfterItsLastFrameWhenTheLinkHasGoneQuiet) {
  link_.SetRunQuietLimit(1500);
  ASSERT_TRUE(link_.StartWatch());
  const fs::path tree = root_.root() / "tree";
  MakeTree(tree);
  ASSERT_TRUE(server_.Command("store on=1 pace=400"));
  const std::string src = NativeText(tree);
  ASSERT_TRUE(link_.SendFile(src.size(), src, "AnswersBak\\1001", "QUIZ"));
  const std::string folder = NativeText(inbox_ / "KS") + "\\";
  link_.AllowReceive({6003, folder, true, true, false, true});
  const size_t from = server_.EventCount();
  const std::string request = SavedPaperRequest("1001", folder);
  ASSERT_TRUE(link_.SendCommand(request.size(), request.data(), "1303"));
  auto ended = recorder_.Wait([](const Posted& p) {
    return p.id == WM_CLIENT_LINK_EVENT && (p.wParam == kNoticeReceived || p.wParam == kNoticeReceiveFailed);
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->wParam, static_cast<uintptr_t>(kNoticeReceived));
  EXPECT_EQ(ended->lParam, 6003);
  // Told after the server's last frame, with all of it there.
  auto saved = server_.FindEvent("saved", {}, from);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Field("files"), "7");
  EXPECT_EQ(velmora::test::Run({"diff", "-r", src, NativeText(inbox_ / "KS")}), 0);
  fs::path late = root_.root() / "out" / "late";
  WriteBytes(late, "late");
  ASSERT_TRUE(server_.Command("file client=last type=6003 target=" + ExamServerPeer::Hex(folder + "late.txt") +
                              " source=" + NativeText(late)));
  Settle();
  EXPECT_FALSE(fs::exists(inbox_ / "KS" / "late.txt"));
  EXPECT_EQ(Notices(recorder_, kNoticeReceived, 6003), 1u);
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 0), 1u);  // the late file alone
}

// A run in which no file landed ends as failed: told as notice 10 with its
// kind, once.
TEST_F(ServerLinkTest, ARunOfNoFileEndsAsFailed) {
  link_.SetRunQuietLimit(500);
  ASSERT_TRUE(link_.StartWatch());
  const std::string folder = NativeText(inbox_ / "KS") + "\\";
  link_.AllowReceive({6003, folder, true, true, false, true});
  fs::path source = root_.root() / "out" / "x";
  WriteBytes(source, "x");
  ASSERT_TRUE(server_.Command("file client=last type=6003 target=" +
                              ExamServerPeer::Hex(NativeText(inbox_) + "\\elsewhere.txt") + " source=" + NativeText(source)));
  ASSERT_TRUE(recorder_.Wait([](const Posted& p) { return p.id == WM_CLIENT_LINK_EVENT && p.lParam == 6003; }));
  Settle();
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 6003), 1u);
  EXPECT_EQ(Notices(recorder_, kNoticeReceived, 6003), 0u);
}

// A folder grant takes a bounded number of entries, each at most a bounded
// number of levels below it. A flood of folder frames past the count is
// refused frame by frame, told (notice 10), and read off quickly enough
// that the server's keep-alive behind it is answered within the
// keep-alive's interval; a run that meets the bound ends there as failed.
TEST_F(ServerLinkTest, FolderFramesPastTheBoundAreRefusedToldAndTheLinkStaysAnswered) {
  ASSERT_TRUE(link_.StartWatch());
  const fs::path flood = root_.root() / "flood";
  constexpr size_t kPast = 200;
  for (size_t i = 1; i < CSocketChannel::kMaxGrantEntries + kPast; ++i) fs::create_directories(flood / std::to_string(i));
  const std::string folder = NativeText(inbox_ / "KS");
  link_.AllowReceive({6003, folder + "\\", true, true, false, true});
  const size_t from = server_.EventCount();
  // The granted folder's own frame, then one per folder below it.
  ASSERT_TRUE(server_.Command("folder client=last type=6003 target=" + ExamServerPeer::Hex(folder) +
                              " source=" + NativeText(flood)));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(Comm("1200", "COMM OK?"));
  auto answer = server_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "5201"; }, from);
  ASSERT_TRUE(answer);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(6));
  Settle();
  size_t made = 0;
  for (const auto& e : fs::directory_iterator(inbox_ / "KS")) made += e.is_directory();
  EXPECT_EQ(made + 1, CSocketChannel::kMaxGrantEntries);
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 0), kPast);
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 6003), 1u);
}

// Depth below a folder grant: an entry at the bound lands, one level more
// is refused and told, a folder frame as well as a file.
TEST_F(ServerLinkTest, EntriesDeeperThanTheBoundAreRefused) {
  ASSERT_TRUE(link_.StartWatch());
  const fs::path none = root_.root() / "none";
  fs::create_directories(none);
  fs::path content = root_.root() / "out" / "f";
  WriteBytes(content, "f");
  auto below = [&](size_t levels) {
    std::string path = NativeText(inbox_);
    for (size_t i = 0; i < levels; ++i) path += "\\d";
    return path;
  };
  struct Case {
    size_t levels;  // of the entry below the granted inbox
    bool folder;
    bool lands;
  } cases[] = {
      {CSocketChannel::kMaxGrantDepth, true, true},
      {CSocketChannel::kMaxGrantDepth + 1, true, false},
      {CSocketChannel::kMaxGrantDepth, false, true},
      {CSocketChannel::kMaxGrantDepth + 1, false, false},
      {200, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << (c.folder ? " folder" : " file"));
    fs::remove_all(inbox_ / "d");
    const size_t posted = recorder_.Count();
    const std::string target = c.folder ? below(c.levels) : below(c.levels - 1) + "\\f.txt";
    ASSERT_TRUE(server_.Command(c.folder ? "folder client=last type=6003 target=" + ExamServerPeer::Hex(target) +
                                               " source=" + NativeText(none)
                                         : "file client=last type=6003 target=" + ExamServerPeer::Hex(target) +
                                               " source=" + NativeText(content)));
    fs::path made = inbox_;
    for (size_t i = 0; i < c.levels; ++i) made /= "d";
    if (!c.folder) made = made.parent_path() / "f.txt";
    if (c.folder && c.lands) {  // a folder made is not told
      Settle();
      EXPECT_TRUE(fs::is_directory(made));
      continue;
    }
    auto told = recorder_.Wait([](const Posted& p) { return p.id == WM_CLIENT_LINK_EVENT && p.wParam >= 8; }, posted);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->wParam, static_cast<uintptr_t>(c.lands ? kNoticeReceived : kNoticeReceiveFailed));
    if (c.lands)
      EXPECT_EQ(velmora::test::ReadFile(made), "f");
    else
      EXPECT_FALSE(fs::exists(inbox_ / "d"));
  }
}

TEST_F(ServerLinkTest, ScrlHeadersArriveWithKindZero) {
  ASSERT_TRUE(link_.StartWatch());
  fs::path source = root_.root() / "out" / "a";
  WriteBytes(source, "abc");
  ASSERT_TRUE(server_.Command("file client=last type=SCRL target=" +
                              ExamServerPeer::Hex(NativeText(inbox_) + "\\a") + " source=" + NativeText(source)));
  auto got = recorder_.WaitEvent(kNoticeReceived);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lParam, 0);
}

// --- keep-alive -------------------------------------------------------------

TEST_F(ServerLinkTest, KeepAliveAbandonsAtTheSecondSilentProbe) {
  platform::time::FakeClock& clock = clock_;
  platform::time::SetClock(&clock);
  ASSERT_TRUE(server_.Command("keepalive answer=0"));
  ASSERT_TRUE(link_.StartWithKeepAlive());
  size_t events = server_.EventCount();
  clock.Advance(5999);
  clock.Advance(1);
  auto probe = ClientSent("1200", events);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->Bytes("text"), "COMM OK?");
  ASSERT_TRUE(WaitFor([&] { return link_.AwaitingAnswer(); }));
  // Within the same interval nothing is declared.
  clock.Advance(5000);
  Settle();
  for (const Posted& p : recorder_.All()) EXPECT_FALSE(p.id == WM_CLIENT_LINK_EVENT && p.wParam == kEventAbandoned);
  clock.Advance(1000);
  ASSERT_TRUE(recorder_.WaitEvent(kEventAbandoned));
}

// A clock installed after the start, its ticks far from the first clock's,
// neither hurries the probes nor declares the link abandoned.
TEST_F(ServerLinkTest, KeepAliveKeepsToTheClockItStartedOn) {
  platform::time::SetClock(&clock_);
  ASSERT_TRUE(server_.Command("keepalive answer=0"));
  ASSERT_TRUE(link_.StartWithKeepAlive());
  laterClock_.Advance(1000000);
  platform::time::SetClock(&laterClock_);
  size_t events = server_.EventCount();
  clock_.Advance(6000);
  ASSERT_TRUE(ClientSent("1200", events));
  ASSERT_TRUE(WaitFor([&] { return link_.AwaitingAnswer(); }));
  laterClock_.Advance(60000);
  Settle();
  for (const Posted& p : recorder_.All()) EXPECT_FALSE(p.id == WM_CLIENT_LINK_EVENT && p.wParam == kEventAbandoned);
  clock_.Advance(6000);
  ASSERT_TRUE(recorder_.WaitEvent(kEventAbandoned));
}

TEST_F(ServerLinkTest, KeepAliveAnsweredKeepsTheLink) {
  platform::time::FakeClock& clock = clock_;
  platform::time::SetClock(&clock);
  ASSERT_TRUE(link_.StartWithKeepAlive());
  for (int probe = 0; probe < 3; ++probe) {
    size_t events = server_.EventCount();
    clock.Advance(6000);
    ASSERT_TRUE(ClientSent("1200", events));
    ASSERT_TRUE(WaitFor([&] { return !link_.AwaitingAnswer(); }));
  }
  Settle();
  for (const Posted& p : recorder_.All()) EXPECT_NE(p.id, WM_CLIENT_LINK_EVENT);
}

TEST_F(ServerLinkTest, AKeepAliveDuringALongSendIsNotAnswered) {
  // The server stops reading, so the client's send of a large file stays
  // in progress; its 1200 meanwhile waits the full second (on the injected
  // clock) and is dropped.
  platform::time::SetClock(&clock_);
  ASSERT_TRUE(link_.StartWatch());
  fs::path source = root_.root() / "out" / "big";
  WriteBytes(source, std::string(24u << 20, 'b'));  // beyond what the socket buffers hold
  ASSERT_TRUE(server_.Command("hold client=last"));
  size_t events = server_.EventCount();
  std::thread sender([&] { EXPECT_TRUE(link_.SendFile(0, NativeText(source), "D:\\up\\big", "SCRL")); });
  ASSERT_TRUE(WaitFor([&] { return link_.IsSendingFile(); }));
  ASSERT_TRUE(Comm("1200", "COMM OK?"));
  ASSERT_TRUE(WaitFor([&] { return clock_.slept() >= 1000; })) << "the keep-alive was not held back";
  ASSERT_TRUE(server_.Command("resume client=last"));
  sender.join();
  ASSERT_TRUE(server_.WaitEvent("file", {}, events));
  Settle();
  for (const ServerEvent& e : server_.Events()) EXPECT_NE(e.Field("code"), "5201");
}

// --- discovery and many clients -------------------------------------------

class DiscoveryTest : public ::testing::Test {
 protected:
  ExamServerPeer server_{{"--address", "10.20.30.40"}};
  Recorder recorder_;
  CServerLink udp_;
};

bool BroadcastRoutable() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);  // discard
  to.sin_addr.s_addr = INADDR_BROADCAST;
  bool ok = sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == 1;
  close(fd);
  return ok;
}

TEST_F(DiscoveryTest, WhoReachesTheServerAndItsAnswerIsPosted) {
  ASSERT_TRUE(server_.running());
  udp_.SetOwner(recorder_.Poster());
  udp_.SetServer(true);
  udp_.SetBroadcastService(std::to_string(server_.udpPort()));
  ASSERT_TRUE(udp_.CreateServerSocket("0", AF_INET, SOCK_DGRAM, kSocketReuseAddress | kSocketBroadcast));
  ASSERT_TRUE(udp_.IsBroadcast());
  ASSERT_TRUE(udp_.StartWatch());
  CSocketAddress mine;
  ASSERT_TRUE(udp_.GetSockName(mine));
  if (!BroadcastRoutable()) GTEST_SKIP() << "no route for 255.255.255.255 on this machine";
  ASSERT_TRUE(udp_.BroadcastCommand("WHO", "9999"));
  auto who = server_.WaitEvent("udp");
  ASSERT_TRUE(who);
  EXPECT_EQ(who->Field("code"), "9999");
  EXPECT_EQ(who->Bytes("text"), "WHO");
  auto address = recorder_.WaitId(WM_CLIENT_SERVER_ADDRESS);
  ASSERT_TRUE(address);
  EXPECT_EQ(address->text, "10.20.30.40");
  // The broadcast address left the peer list; the server that sent stayed.
  for (const CSocketAddress& p : udp_.Peers()) EXPECT_NE(p.address(), INADDR_BROADCAST);
}

TEST_F(DiscoveryTest, TheUdpLinkTakesOnly1202) {
  ASSERT_TRUE(server_.running());
  udp_.SetOwner(recorder_.Poster());
  udp_.SetServer(true);
  ASSERT_TRUE(udp_.CreateServerSocket("0", AF_INET, SOCK_DGRAM, kSocketReuseAddress | kSocketBroadcast));
  ASSERT_TRUE(udp_.StartWatch());
  CSocketAddress mine;
  ASSERT_TRUE(udp_.GetSockName(mine));
  const std::string port = std::to_string(mine.port());
  for (const char* code : {"1204", "1206", "1502", "1202"}) {
    ASSERT_TRUE(server_.Command(std::string("udp port=") + port + " code=" + code + " text=" +
                                ExamServerPeer::Hex(" 10.9.8.7 ")));
  }
  auto address = recorder_.WaitId(WM_CLIENT_SERVER_ADDRESS);
  ASSERT_TRUE(address);
  EXPECT_EQ(address->text, "10.9.8.7");
  EXPECT_EQ(recorder_.Count(), 1u);
  // Nothing was answered, and the sender is in the peer list once.
  for (const ServerEvent& e : server_.Events()) EXPECT_NE(e.kind, "udp");
  EXPECT_EQ(udp_.Peers().size(), 1u);
}

TEST(ManyClients, AHundredLinksAtOnce) {
  ExamServerPeer server;
  ASSERT_TRUE(server.running());
  Recorder recorder;
  std::vector<std::unique_ptr<CServerLink>> links;
  for (int i = 0; i < 100; ++i) {
    links.push_back(std::make_unique<CServerLink>());
    links.back()->SetOwner(recorder.Poster());
    ASSERT_TRUE(links.back()->ConnectTo("127.0.0.1", std::to_string(server.tcpPort()).c_str(), AF_INET, SOCK_STREAM));
    ASSERT_TRUE(links.back()->StartWatch());
  }
  ASSERT_TRUE(WaitFor([&] {
    int n = 0;
    for (const ServerEvent& e : server.Events()) n += e.kind == "connected";
    return n == 100;
  }));
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(server.Command("comm client=" + std::to_string(i) + " code=1204"));
  ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 100; }));
  for (auto& l : links) l->Stop();
  ASSERT_TRUE(WaitFor([&] {
    int n = 0;
    for (const ServerEvent& e : server.Events()) n += e.kind == "closed";
    return n == 100;
  }));
}

}  // namespace
}  // namespace client
