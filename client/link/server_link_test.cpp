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

#include <algorithm>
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
  // Grants the saved paper of candidate 1001 into the folder (a path text
  // ending in a separator) as a run, asks the server for it and waits for
  // the run's end: notice 8 or 10, none when it never came.
  std::optional<Posted> AskSavedPaper(const std::string& folder);
  // Sends a sentinel 1203 and waits for its message: everything sent before
  // it has been handled by then.
  void Settle() {
    size_t from = recorder_.Count();
    ASSERT_TRUE(Comm("1203", ""));
    ASSERT_TRUE(recorder_.WaitId(WM_CLIENT_COLLECT_ANSWERS, from));
  }
  // A frame from the client that the server has read; nothing comes back
  // (any frame from the server would answer a keep-alive probe).
  void ClientRound() {
    size_t from = server_.EventCount();
    ASSERT_TRUE(link_.SendCommand(4, "PING", "1999"));
    ASSERT_TRUE(ClientSent("1999", from));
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

std::optional<Posted> ServerLinkTest::AskSavedPaper(const std::string& folder) {
  link_.AllowReceive({6003, folder, true, true, false, true});
  const std::string request = SavedPaperRequest("1001", folder);
  if (!link_.SendCommand(request.size(), request.data(), "1303")) return std::nullopt;
  return recorder_.Wait([](const Posted& p) {
    return p.id == WM_CLIENT_LINK_EVENT && (p.wParam == kNoticeReceived || p.wParam == kNoticeReceiveFailed);
  });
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
// received, with everything of it on disk; once its grant is withdrawn (the
// login moved on), a frame of it is refused and told as late.
TEST_F(ServerLinkTest, ARunIsToldOnceAfterItsLastFrameWhenTheLinkHasGoneQuiet) {
  link_.SetRunQuietLimit(1500);
  ASSERT_TRUE(link_.StartWatch());
  const fs::path tree = root_.root() / "tree";
  MakeTree(tree);
  ASSERT_TRUE(server_.Command("store on=1 pace=400"));
  const std::string src = NativeText(tree);
  ASSERT_TRUE(link_.SendFile(src.size(), src, "AnswersBak\\1001", "QUIZ"));
  const std::string folder = NativeText(inbox_ / "KS") + "\\";
  const size_t from = server_.EventCount();
  auto ended = AskSavedPaper(folder);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->wParam, static_cast<uintptr_t>(kNoticeReceived));
  EXPECT_EQ(ended->lParam, 6003);
  // Told after the server's last frame, with all of it there.
  auto saved = server_.FindEvent("saved", {}, from);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Field("files"), "7");
  EXPECT_EQ(velmora::test::Run({"diff", "-r", src, NativeText(inbox_ / "KS")}), 0);
  link_.WithdrawReceive(6003);
  fs::path late = root_.root() / "out" / "late";
  WriteBytes(late, "late");
  ASSERT_TRUE(server_.Command("file client=last type=6003 target=" + ExamServerPeer::Hex(folder + "late.txt") +
                              " source=" + NativeText(late)));
  Settle();
  EXPECT_FALSE(fs::exists(inbox_ / "KS" / "late.txt"));
  EXPECT_EQ(Notices(recorder_, kNoticeReceived, 6003), 1u);
  EXPECT_EQ(Notices(recorder_, kNoticeLate, 6003), 1u);  // the late file alone
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 0), 0u);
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

// A run that never begins (a server that neither sends the saved paper
// nor says it has none) ends at the start limit as failed, told once.
TEST_F(ServerLinkTest, ARunThatNeverBeginsEndsAsFailed) {
  link_.SetRunStartLimit(300);
  ASSERT_TRUE(link_.StartWatch());
  link_.AllowReceive({6003, NativeText(inbox_ / "KS") + "\\", true, true, false, true});
  ASSERT_TRUE(recorder_.Wait([](const Posted& p) { return p.id == WM_CLIENT_LINK_EVENT && p.lParam == 6003; }));
  Settle();
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 6003), 1u);
  EXPECT_EQ(Notices(recorder_, kNoticeReceived, 6003), 0u);
}

// The files a first computer uploaded (QUIZ): the paper's two files and a
// question's document, in that order.
const std::vector<std::pair<std::string, std::string>> kSaved = {
    {"KSSJ.TTS", "his paper"}, {"SysMenu.TTS", "his menu"}, {"WIN1\\answer.doc", "his document"}};

// The saved paper's files below the folder (native), as names.
std::vector<std::string> SavedThere(const fs::path& folder) {
  std::vector<std::string> there;
  for (const auto& [name, content] : kSaved) {
    std::string native = name;
    std::replace(native.begin(), native.end(), '\\', '/');
    if (fs::exists(folder / native) && velmora::test::ReadFile(folder / native) == content) there.push_back(name);
  }
  return there;
}

// The server sends its own keep-alive (1200) every 2 s while it sends the
// saved paper and after it: the run still ends at the quiet limit after
// its last file, the keep-alives answered all the while, with all of it.
TEST_F(ServerLinkTest, TheServersKeepAliveDoesNotHoldARunOpen) {
  ASSERT_TRUE(link_.StartWatch());
  ASSERT_TRUE(server_.Command("store on=1"));
  for (const auto& [name, content] : kSaved) {
    const fs::path source = root_.root() / "first" / std::to_string(&name - &kSaved[0].first);
    WriteBytes(source, content);
    ASSERT_TRUE(link_.SendFile(0, NativeText(source), "AnswersBak\\1001\\" + name, "QUIZ"));
  }
  ASSERT_TRUE(server_.Command("beat client=last every=2000"));
  const std::string folder = NativeText(inbox_ / "KS") + "\\";
  const size_t from = server_.EventCount();
  auto ended = AskSavedPaper(folder);
  ASSERT_TRUE(ended) << "the run was never told";
  EXPECT_EQ(ended->wParam, static_cast<uintptr_t>(kNoticeReceived));
  EXPECT_EQ(ended->lParam, 6003);
  EXPECT_EQ(SavedThere(inbox_ / "KS").size(), kSaved.size());
  // The server's keep-alives came and were answered while the run waited.
  size_t answers = 0;
  for (const ServerEvent& e : server_.Events()) answers += e.kind == "comm" && e.Field("code") == "5201";
  EXPECT_GE(answers, 2u);
  ASSERT_TRUE(server_.FindEvent("saved", {}, from));
}

// What a second computer gets of a saved paper whose server pauses between
// files, with the quiet limit as it is (5 s), the login moving on (its
// grant withdrawn) as soon as the run is told. Within the limit (1 s, and
// 4.9 s but for a machine that stalls past the limit), the whole paper has
// landed when the run is told. Beyond it (6 s, 10 s) the run is told after
// the first file; each later file is refused and told as late, never
// silently; the limit then covers the pause, and the login's next request
// gets the whole paper before it is told. Every pause runs at once with a
// server and a link of its own.
TEST(SavedPaperPauses, NothingOfTheSavedPaperIsLostWithoutAWord) {
  struct Outcome {
    bool told = false, toldReceived = false;
    std::vector<std::string> atTell, atEnd, againAtTell;  // what had landed
    size_t late = 0, refused = 0, lateAgain = 0;
    uint32_t quietAfter = 0;
    bool asked = false, toldAgain = false;
    std::string error;
  };
  const std::vector<int> pauses = {1000, 4900, 6000, 10000};
  std::vector<Outcome> outcomes(pauses.size());
  velmora::test::TempRoot root;
  auto secondComputer = [&](int pause, Outcome& out) {
    ExamServerPeer server;
    Recorder recorder;
    TestLink link;
    link.SetOwner(recorder.Poster());
    const fs::path base = root.root() / std::to_string(pause);
    auto fail = [&](const std::string& why) { out.error = why; };
    if (!server.running() ||
        !link.ConnectTo("127.0.0.1", std::to_string(server.tcpPort()).c_str(), AF_INET, SOCK_STREAM) ||
        !link.StartWatch() || !server.Command("store on=1"))
      return fail("no link");
    for (const auto& [name, content] : kSaved) {
      const fs::path source = base / "first" / std::to_string(&name - &kSaved[0].first);
      WriteBytes(source, content);
      if (!link.SendFile(0, NativeText(source), "AnswersBak\\1001\\" + name, "QUIZ")) return fail("upload");
    }
    if (!server.Command("store pace=" + std::to_string(pause))) return fail("pace");
    const fs::path ks = base / "KS";
    const std::string folder = NativeText(ks) + "\\";
    // One login's saved paper: asked, told, the grant withdrawn at once,
    // then the server's sending over and every frame handled.
    auto ask = [&](std::vector<std::string>& atTell, size_t& late, bool& told) {
      fs::create_directories(ks);
      const size_t posted = recorder.Count(), from = server.EventCount();
      link.AllowReceive({6003, folder, true, true, false, true});
      const std::string request = SavedPaperRequest("1001", folder);
      if (!link.SendCommand(request.size(), request.data(), "1303")) return false;
      auto ended = recorder.Wait([](const Posted& p) {
        return p.id == WM_CLIENT_LINK_EVENT && (p.wParam == kNoticeReceived || p.wParam == kNoticeReceiveFailed) &&
               p.lParam == 6003;
      }, posted);
      atTell = SavedThere(ks);
      link.WithdrawReceive(6003);
      told = ended && ended->wParam == kNoticeReceived;
      if (!server.WaitEvent("saved", {}, from)) return false;
      const size_t sentinel = recorder.Count();
      if (!server.Command("comm client=last code=1203") || !recorder.WaitId(WM_CLIENT_COLLECT_ANSWERS, sentinel))
        return false;
      late = 0;
      const std::vector<Posted> all = recorder.All();
      for (size_t i = posted; i < all.size(); ++i)
        late += all[i].id == WM_CLIENT_LINK_EVENT && all[i].wParam == kNoticeLate && all[i].lParam == 6003;
      return true;
    };
    if (!ask(out.atTell, out.late, out.toldReceived)) return fail("first request");
    out.told = true;
    out.atEnd = SavedThere(ks);
    out.refused = Notices(recorder, kNoticeReceiveFailed, 0);
    out.quietAfter = link.RunQuietLimit();
    if (out.late == 0) return;
    // The login starts again: a fresh exam folder, the same request.
    fs::remove_all(ks);
    out.asked = true;
    if (!ask(out.againAtTell, out.lateAgain, out.toldAgain)) return fail("second request");
  };
  std::vector<std::thread> threads;
  for (size_t i = 0; i < pauses.size(); ++i) threads.emplace_back(secondComputer, pauses[i], std::ref(outcomes[i]));
  for (std::thread& t : threads) t.join();

  const std::vector<std::string> all = {"KSSJ.TTS", "SysMenu.TTS", "WIN1\\answer.doc"};
  for (size_t i = 0; i < pauses.size(); ++i) {
    const int pause = pauses[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(testing::Message() << "pause " << pause << " ms");
    ASSERT_EQ(o.error, "");
    EXPECT_TRUE(o.toldReceived);
    // Nothing lands once the login has moved on, nothing is refused without
    // a word: every file had landed, or was told late.
    EXPECT_EQ(o.atEnd, o.atTell);
    EXPECT_EQ(o.atTell.size() + o.late, kSaved.size());
    EXPECT_EQ(o.refused, 0u);
    if (pause < 4900) {
      EXPECT_EQ(o.atTell, all);
    }
    if (pause > 5000) {
      EXPECT_EQ(o.atTell, std::vector<std::string>{"KSSJ.TTS"});
      EXPECT_EQ(o.late, 2u);
    }
    if (o.late > 0) {
      // The next run waits out the pause: all of it, nothing late.
      EXPECT_GE(o.quietAfter, static_cast<uint32_t>(pause));
      EXPECT_LE(o.quietAfter, 60000u);  // the wait stays bounded: a minute at most
      EXPECT_TRUE(o.toldAgain);
      EXPECT_EQ(o.againAtTell, all);
      EXPECT_EQ(o.lateAgain, 0u);
    }
    std::printf("pause %5d ms: %zu of %zu landed before the hand-over, %zu told late; %s\n", pause,
                o.atTell.size(), kSaved.size(), o.late,
                o.asked ? ("asked again with a quiet limit of " + std::to_string(o.quietAfter) + " ms: " +
                           std::to_string(o.againAtTell.size()) + " landed, " + std::to_string(o.lateAgain) + " late")
                              .c_str()
                        : "not asked again");
  }
}

// A folder grant takes a bounded number of entries. A flood of folder frames past the count is
// refused frame by frame, told (notice 10), and read off quickly enough
// that the server's keep-alive behind it is answered within the
// keep-alive's interval; a run that meets the bound ends there as failed.
TEST_F(ServerLinkTest, FolderFramesPastTheBoundAreRefusedToldAndTheLinkStaysAnswered) {
  constexpr size_t kLimit = 1000;
  link_.SetGrantEntryLimit(kLimit);
  ASSERT_TRUE(link_.StartWatch());
  const fs::path flood = root_.root() / "flood";
  constexpr size_t kPast = 200;
  for (size_t i = 1; i < kLimit + kPast; ++i) fs::create_directories(flood / std::to_string(i));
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
  EXPECT_EQ(made + 1, kLimit);  // the granted folder itself made first
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 0), kPast);
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 6003), 1u);
}

// A Java question's folder as full as its runs may leave it (16,000
// entries: 100 packages of 10 classes and 149 folders, mostly folders, as
// each file is made durable before the next) comes back whole as a saved
// paper, told once as received.
TEST_F(ServerLinkTest, AQuestionFolderOfSixteenThousandEntriesMoves) {
  link_.SetRunQuietLimit(1000);
  ASSERT_TRUE(link_.StartWatch());
  const fs::path java = root_.root() / "JAVA1";
  for (int d = 0; d < 100; ++d) {
    const fs::path folder = java / ("p" + std::to_string(d));
    for (int f = 0; f < 149; ++f) fs::create_directories(folder / ("q" + std::to_string(f)));
    for (int f = 0; f < 10; ++f) std::ofstream(folder / ("C" + std::to_string(f) + ".class")) << d << '.' << f;
  }
  size_t entries = 0;
  for (auto it = fs::recursive_directory_iterator(java); it != fs::recursive_directory_iterator(); ++it) ++entries;
  ASSERT_EQ(entries, 16000u);
  const std::string ks = NativeText(inbox_ / "KS");
  link_.AllowReceive({6003, ks + "\\", true, true, false, true});
  ASSERT_TRUE(server_.Command("folder client=last type=6003 async=1 target=" +
                              ExamServerPeer::Hex(ks + "\\JAVA1") + " source=" + NativeText(java)));
  // Each file is made durable before the next: the bound grows with them.
  // Polled seldom: every look copies all the link has posted so far.
  ASSERT_TRUE(WaitFor(
      [&] { return Notices(recorder_, kNoticeReceived, 6003) + Notices(recorder_, kNoticeReceiveFailed, 6003) > 0; },
      velmora::test::kEventWaitMs * 5, std::chrono::milliseconds(500)));
  auto sent = server_.FindEvent("sent");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->Field("ok"), "1");
  EXPECT_EQ(Notices(recorder_, kNoticeReceived, 6003), 1u);
  EXPECT_EQ(velmora::test::Run({"diff", "-r", NativeText(java), NativeText(inbox_ / "KS" / "JAVA1")}), 0);
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 0), 0u);
}

// Every entry a frame makes counts against its folder grant: the folders
// missing on its path as well as its file, at any depth. With room for 25,
// a file ten levels down takes ten, a file beside it one, a folder frame
// three levels down three; the frame that would pass 25 makes nothing and
// ends the run, told once.
TEST_F(ServerLinkTest, EveryFolderAFrameMakesCountsAgainstTheBound) {
  link_.SetGrantEntryLimit(25);
  ASSERT_TRUE(link_.StartWatch());
  const std::string ks = NativeText(inbox_ / "KS") + "\\";
  fs::create_directories(inbox_ / "KS");
  link_.AllowReceive({6003, ks, true, true, false, true});
  const fs::path none = root_.root() / "none";
  fs::create_directories(none);
  fs::path content = root_.root() / "out" / "f";
  WriteBytes(content, "f");
  struct Case {
    const char* path;  // below KS, "\\" separated; a folder frame ends in one
    bool lands;
  } cases[] = {
      {"a\\b\\c\\d\\e\\f\\g\\h\\i\\f.txt", true},  // 9 folders and the file: 10
      {"x\\y\\z\\", true},                                       // 13
      {"a\\b\\c\\d\\e\\f\\g\\h\\i\\g.txt", true},  // 14
      {"p\\q\\r\\s\\t\\u\\v\\w\\x\\f.txt", true},  // 24
      {"x\\y\\z\\w\\", true},                                  // 25
      {"x\\f.txt", false},                                         // 26: past the bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string target = ks + c.path;
    const bool folder = target.back() == '\\';
    ASSERT_TRUE(server_.Command((folder ? "folder" : "file") + std::string(" client=last type=6003 target=") +
                                ExamServerPeer::Hex(folder ? target.substr(0, target.size() - 1) : target) +
                                " source=" + NativeText(folder ? none : content)));
    Settle();
    std::string native = c.path;
    std::replace(native.begin(), native.end(), '\\', '/');
    EXPECT_EQ(fs::exists(inbox_ / "KS" / native), c.lands);
  }
  EXPECT_EQ(Notices(recorder_, kNoticeReceiveFailed, 6003), 1u);
  EXPECT_EQ(Notices(recorder_, kNoticeReceived, 6003), 0u);
}

// Nothing is refused for its depth: what a hand-in may hold comes back at
// any depth that a target's text can name, a folder as well as a file, up
// to a file whose target is the longest a frame carries.
TEST_F(ServerLinkTest, EntriesAsDeepAsATargetCanNameLand) {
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
  // The deepest folder whose frame (its path and the closing separator)
  // fits the target field.
  const size_t deepest = (kFileTargetMax - 1 - NativeText(inbox_).size()) / 2;
  ASSERT_LE(below(deepest).size() + 1, kFileTargetMax);
  struct Case {
    size_t levels;  // of the entry below the granted inbox
    bool folder;
  } cases[] = {{33, true}, {33, false}, {deepest, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << (c.folder ? " folder" : " file"));
    fs::remove_all(inbox_ / "d");
    const size_t posted = recorder_.Count();
    const std::string target = c.folder ? below(c.levels) : below(c.levels - 1) + "\\f";
    ASSERT_TRUE(server_.Command(c.folder ? "folder client=last type=6003 target=" + ExamServerPeer::Hex(target) +
                                               " source=" + NativeText(none)
                                         : "file client=last type=6003 target=" + ExamServerPeer::Hex(target) +
                                               " source=" + NativeText(content)));
    fs::path made = inbox_;
    for (size_t i = 0; i < c.levels; ++i) made /= "d";
    if (!c.folder) made = made.parent_path() / "f";
    if (c.folder) {  // a folder made is not told
      Settle();
      EXPECT_TRUE(fs::is_directory(made));
      continue;
    }
    auto told = recorder_.Wait([](const Posted& p) { return p.id == WM_CLIENT_LINK_EVENT && p.wParam >= 8; }, posted);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->wParam, static_cast<uintptr_t>(kNoticeReceived));
    EXPECT_EQ(velmora::test::ReadFile(made), "f");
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
  ClientRound();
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
  ClientRound();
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

// The server's answer to a probe waits behind a long run of folder frames
// (its reading held while it sends them): the frames themselves show the
// link is alive, so the next probe goes out instead of giving the link up.
// A probe that meets no frame at all still ends it.
TEST_F(ServerLinkTest, AnyFrameFromTheServerAnswersTheKeepAlive) {
  platform::time::SetClock(&clock_);
  ASSERT_TRUE(link_.StartWithKeepAlive());
  const fs::path flood = root_.root() / "flood";
  constexpr int kFolders = 1000;
  for (int i = 1; i <= kFolders; ++i) fs::create_directories(flood / std::to_string(i));
  ASSERT_TRUE(server_.Command("hold client=last"));
  ClientRound();  // the read under way when the hold came
  size_t events = server_.EventCount();
  clock_.Advance(6000);
  ASSERT_TRUE(WaitFor([&] { return link_.AwaitingAnswer(); }));
  ASSERT_TRUE(server_.Command("folder client=last type=6003 target=" +
                              ExamServerPeer::Hex(NativeText(inbox_) + "\\flood") + " source=" + NativeText(flood)));
  // Every frame has been read once the last folder is made.
  ASSERT_TRUE(WaitFor([&] {
    return fs::is_directory(inbox_ / "flood") &&
           std::distance(fs::directory_iterator(inbox_ / "flood"), fs::directory_iterator()) == kFolders;
  }));
  ASSERT_TRUE(WaitFor([&] { return !link_.AwaitingAnswer(); }));
  clock_.Advance(6000);
  ASSERT_TRUE(WaitFor([&] { return link_.AwaitingAnswer(); }));
  ASSERT_TRUE(server_.Command("resume client=last"));
  // Both probes are there, answered behind the frames.
  ASSERT_TRUE(WaitFor([&] {
    size_t probes = 0;
    for (const ServerEvent& e : server_.Events()) probes += e.kind == "comm" && e.Field("code") == "1200";
    return probes == 2;
  }));
  ASSERT_TRUE(WaitFor([&] { return !link_.AwaitingAnswer(); }));
  Settle();
  for (const Posted& p : recorder_.All()) EXPECT_FALSE(p.id == WM_CLIENT_LINK_EVENT && p.wParam == kEventAbandoned);
  EXPECT_TRUE(link_.IsOpen());
  EXPECT_FALSE(server_.FindEvent("closed", {}, events).has_value());

  ASSERT_TRUE(server_.Command("keepalive answer=0"));
  clock_.Advance(6000);
  ASSERT_TRUE(WaitFor([&] { return link_.AwaitingAnswer(); }));
  clock_.Advance(6000);
  ASSERT_TRUE(recorder_.WaitEvent(kEventAbandoned));
}

// A new connection answers no earlier request: each request still waiting
// hears once that its file will not come; a run already reported as
// received ends without a word.
TEST_F(ServerLinkTest, ClearedGrantsTellTheRequestsStillWaiting) {
  ASSERT_TRUE(link_.StartWatch());
  link_.SetRunQuietLimit(300);
  const std::string folder = NativeText(inbox_ / "saved") + "/";
  link_.AllowReceive({6003, folder, true, true, false, true});
  fs::path source = root_.root() / "a.txt";
  WriteBytes(source, "his");
  ASSERT_TRUE(server_.Command("file client=last type=6003 target=" + ExamServerPeer::Hex(folder + "a.txt") +
                              " source=" + NativeText(source)));
  auto whole = recorder_.Wait([](const Posted& p) {
    return p.id == WM_CLIENT_LINK_EVENT && p.wParam == kNoticeReceived && p.lParam == 6003;
  });
  ASSERT_TRUE(whole);
  link_.Stop();
  const size_t from = recorder_.Count();
  link_.ClearReceiveGrants();
  link_.ClearReceiveGrants();
  std::multiset<intptr_t> ended;
  const std::vector<Posted> all = recorder_.All();
  for (size_t i = from; i < all.size(); ++i) {
    EXPECT_EQ(all[i].id, WM_CLIENT_LINK_EVENT);
    EXPECT_EQ(all[i].wParam, static_cast<uintptr_t>(kNoticeReceiveFailed));
    ended.insert(all[i].lParam);
  }
  // The fixture's grants of kinds 0, 6001 and 6004 waited; 6003's run had
  // come whole.
  EXPECT_EQ(ended, (std::multiset<intptr_t>{0, 6001, 6004}));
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
