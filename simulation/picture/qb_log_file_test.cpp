// The simulation log against an independent Python struct reader and
// writer (sim_log_peer.py) in both directions, the index blocks and their
// chain, a writer killed during an append, and damaged files.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/ui/ui.h"
#include "simulation/picture/qb_log_file.h"
#include "simulation/picture/sim_fixture_testutil.h"
#include "tests/testkit/temp_root.h"

namespace pontrax {
namespace {

namespace fsys = std::filesystem;


using test::Hex;
using test::PeerRead;

// Drives CQbLogFile through its public calls and checks the bytes left on disk as well as what
// reads back. GoogleTest builds a new fixture for each test, so every test has its own root_ and
// makes its own log, through Create, a read-write Open or the peer. PeerRead then returns one head
// line (record count, block count, two sizes, creation flag, flag text) and a row per record,
// where cell 2 is the record size, 3 the checksum result, and 4 and 5 the id and data in hex.
class QbLogFileTest : public ::testing::Test {
 protected:
  velmora::test::TempRoot root_;
  // Names the same file as Native(): CQbLogFile takes this drive path, while the peer and
  // std::filesystem need the native one.
  const std::string path_ = "D:\\logs\\SimRun.DAT";
  fsys::path Native() const { return root_.drive('d') / "logs" / "SimRun.DAT"; }
};

TEST_F(QbLogFileTest, NewFileAndOneSmallRecord) {
  CQbLogFile log;
  ASSERT_TRUE(log.Create(path_.c_str(), 1));
  // An empty log already has its first index block: 1024 + 2048 = 3072 bytes, which is also where
  // record 0 will start.
  EXPECT_EQ(fsys::file_size(Native()), 3072u);
  std::string head;
  EXPECT_TRUE(PeerRead(Native(), &head).empty());
  EXPECT_EQ(head, "0 1 3072 3072 1 " + Hex(kLogFlagText));

  ASSERT_TRUE(log.Open(path_.c_str(), false));
  const char one = 'x';
  // A null id is stored as an empty one, so the record takes 0 + 1 + 1 + 92 = 94 bytes.
  ASSERT_TRUE(log.Append(nullptr, &one, 1));
  log.Close();
  EXPECT_EQ(fsys::file_size(Native()), 3072u + 94u);
  const auto rows = PeerRead(Native(), &head);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][2], "94");
  EXPECT_EQ(rows[0][4], "");
  EXPECT_EQ(rows[0][5], "78");
}

TEST_F(QbLogFileTest, OursReadByThePeer) {
  CQbLogFile log;
  ASSERT_TRUE(log.Open(path_.c_str(), false));  // missing: created first
  // Covers double-byte text, empty data, an empty id, and data longer than one byte can count.
  const std::vector<std::pair<std::string, std::string>> records = {
      {"网络设置", "打开网络连接"}, {"Q1", ""}, {"", "x"}, {"Q2", std::string(300, 'a')}};
  for (const auto& [id, text] : records) ASSERT_TRUE(log.AppendText(id.c_str(), text.c_str()));
  // Append stores exactly the given length and adds no zero, so data may begin with a zero byte;
  // AppendText stores the text's closing zero as well, which is why the loop below expects one
  // more byte than the text has.
  ASSERT_TRUE(log.Append("bin", "\0\1\2\xff", 4));
  log.Close();
  std::string head;
  const auto rows = PeerRead(Native(), &head);
  ASSERT_EQ(rows.size(), 5u);
  const auto size = std::to_string(fsys::file_size(Native()));
  EXPECT_EQ(head, "5 1 " + size + " " + size + " 1 " + Hex(kLogFlagText));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(rows[i][3], "1") << "checksum of " << i;
    EXPECT_EQ(rows[i][4], Hex(records[i].first));
    EXPECT_EQ(rows[i][5], Hex(records[i].second + std::string(1, '\0')));
    EXPECT_EQ(rows[i][6], "0");
    EXPECT_EQ(rows[i][7].size(), 19u);  // "2026.12.14 01:02:03"
  }
  EXPECT_EQ(rows[4][5], "000102ff");
}

TEST_F(QbLogFileTest, PeersFileReadByUs) {
  // The peer writes through the native path before any CQbLogFile call has run, so the folder has
  // to be made here.
  fsys::create_directories(Native().parent_path());
  std::string list = "[";
  // Hex carries the closing zero and the Chinese text through a command argument, which could not
  // hold a zero byte itself.
  for (int i = 0; i < 1203; ++i)
    list += (i ? "," : "") + std::string("[\"") + Hex("T" + std::to_string(i % 3)) + "\",\"" +
            Hex("动作" + std::to_string(i) + std::string(1, '\0')) + "\"]";
  list += "]";
  const std::string peer = (velmora::test::SourceDir() / "simulation/picture/sim_log_peer.py").string();
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), peer, "write", Native().string(), list}), 0);
  CQbLogFile log;
  ASSERT_TRUE(log.Open(path_.c_str(), true));
  EXPECT_EQ(log.GetCount(), 1203);
  // Records 0 to 1202 need blocks 0 to 2, because 1202 / 500 = 2.
  EXPECT_EQ(log.GetIndexBlockCount(), 3);
  std::vector<uint8_t> record;
  // Takes both sides of a block border (499 is the last slot of block 0, 500 the first of block
  // 1), the first slot of block 2 and the last record.
  for (int i : {0, 499, 500, 1000, 1202}) {
    ASSERT_TRUE(log.ReadRecord(i, record)) << i << log.GetErrorText();
    EXPECT_EQ(CQbLogFile::RecordId(record), "T" + std::to_string(i % 3));
    // Going through c_str() drops the closing zero that the peer stored with the data.
    EXPECT_EQ(std::string(CQbLogFile::RecordData(record).c_str()), "动作" + std::to_string(i));
  }
  EXPECT_FALSE(log.ReadRecord(1203, record));
  log.Close();
  // And we go on appending to the peer's file.
  ASSERT_TRUE(log.Open(path_.c_str(), false));
  ASSERT_TRUE(log.AppendText("T9", "后来"));
  log.Close();
  std::string head;
  const auto rows = PeerRead(Native(), &head);
  ASSERT_EQ(rows.size(), 1204u);
  EXPECT_EQ(rows[1203][4], Hex("T9"));
}

// Record 500 opens block 1; record 100000 opens block 200, which only the
// link of block 199 reaches.
TEST_F(QbLogFileTest, IndexBlocksAndTheirChain) {
  CQbLogFile log;
  ASSERT_TRUE(log.Open(path_.c_str(), false));
  const char d = 'd';
  // Record numbers 0 to 499 fill block 0 exactly, so the second block may appear only with the
  // next append.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(log.Append("", &d, 1));
  EXPECT_EQ(log.GetIndexBlockCount(), 1);
  ASSERT_TRUE(log.Append("", &d, 1));
  EXPECT_EQ(log.GetIndexBlockCount(), 2);
  for (int i = 501; i < 100000; ++i) ASSERT_TRUE(log.Append("", &d, 1)) << i;
  EXPECT_EQ(log.GetIndexBlockCount(), 200);
  ASSERT_TRUE(log.AppendText("last", "100000"));
  EXPECT_EQ(log.GetIndexBlockCount(), 201);
  // The last block offset the header can hold sits at 152 + 796 = 948, right before the end offset
  // at 952.
  EXPECT_EQ(log.HeaderInt(152 + 4 * 199) > 0, true);
  uint8_t block199[2048], block200[2048];
  ASSERT_TRUE(log.ReadIndexBlock(199, block199));
  ASSERT_TRUE(log.ReadIndexBlock(200, block200));
  int32_t link = 0, own = 0, number = 0, used = 0;
  // The link is the last four bytes of a block; the 500 slots end earlier, at 16 + 2000 = 2016.
  std::memcpy(&link, block199 + 2044, 4);
  std::memcpy(&number, block200 + 4, 4);
  std::memcpy(&own, block200 + 8, 4);
  std::memcpy(&used, block200 + 12, 4);
  EXPECT_EQ(link, own);
  EXPECT_EQ(number, 200);
  // Record 100000 falls in slot 100000 % 500 = 0, so it is the only one in block 200.
  EXPECT_EQ(used, 1);
  std::vector<uint8_t> record;
  ASSERT_TRUE(log.ReadRecord(100000, record));
  EXPECT_EQ(CQbLogFile::RecordId(record), "last");
  // Blocks 0 to 200 exist, so 201 is one past the end of the chain.
  EXPECT_FALSE(log.ReadIndexBlock(201, nullptr));
  log.Close();
  std::string head;
  // Starting at 99999 leaves two rows, so rows[1] is record 100000.
  const auto rows = PeerRead(Native(), &head, 99999);  // every record found, the last two decoded
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "100000");
  EXPECT_EQ(rows[1][4], Hex("last"));
  EXPECT_EQ(head.substr(0, 11), "100001 201 ");
}

// A writer killed at any moment loses at most the record it was writing:
// every counted record reads back, and appending goes on.
TEST_F(QbLogFileTest, KilledWriterLosesAtMostOneRecord) {
  { CQbLogFile create; ASSERT_TRUE(create.Create(path_.c_str(), 1)); }
  // The child reports each record number through this pipe only after its append has returned, so
  // a number that arrives stands for a finished record.
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CQbLogFile log;
    // The child leaves by _exit on failure, which runs no destructors, so its copy of root_ cannot
    // clean up the folder the parent still uses.
    if (!log.Open(path_.c_str(), false)) _exit(2);
    const std::string text(200, 'k');
    for (int32_t n = 0;; ++n) {
      if (!log.AppendText("kill", text.c_str())) _exit(3);
      if (write(done[1], &n, 4) != 4) _exit(4);
    }
  }
  // Without this close the parent would itself hold a write end, and the draining read after the
  // kill would never see the end of the pipe.
  close(done[1]);
  // Waiting for number 700 means the writer has gone past record 500 and added an index block
  // before it is killed.
  int32_t confirmed = -1, n = 0;
  while (confirmed < 700 && read(done[0], &n, 4) == 4) confirmed = n;
  kill(child, SIGKILL);
  while (read(done[0], &n, 4) == 4) confirmed = n;
  close(done[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails if the child ended by itself with code 2, 3 or 4, since then nothing was killed in
  // mid-write.
  ASSERT_TRUE(WIFSIGNALED(status));
  CQbLogFile log;
  // The child must have been reaped by now, because its read-write open would let others read
  // only.
  ASSERT_TRUE(log.Open(path_.c_str(), false));
  const int count = log.GetCount();
  EXPECT_GE(count, confirmed + 1);
  // The writer may have finished one more append without reporting it. With 700 as the last number
  // received, 701 records are certain and 702 possible.
  EXPECT_LE(count, confirmed + 2);
  std::vector<uint8_t> record;
  for (int i = 0; i < count; ++i) ASSERT_TRUE(log.ReadRecord(i, record)) << i;
  ASSERT_TRUE(log.AppendText("after", "x"));
  log.Close();
  std::string head;
  EXPECT_EQ(PeerRead(Native(), &head).size(), static_cast<size_t>(count + 1));
}

TEST_F(QbLogFileTest, DamagedFiles) {
  CQbLogFile log;
  ASSERT_TRUE(log.Open(path_.c_str(), false));
  ASSERT_TRUE(log.AppendText("a", "one"));
  ASSERT_TRUE(log.AppendText("a", "two"));
  log.Close();
  const std::string good = velmora::test::ReadFile(Native());
  // Record 0 has a two-byte id with its zero, four data bytes and 92 fixed ones, 98 in all, so
  // record 1 starts at 3170.
  const uint32_t second = 3072 + 92 + 2 + 4;

  // Each case overwrites bytes at offset at of a good file, then reads the numbered record and
  // expects the given error text.
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    int record;
    const char* error;
  } cases[] = {
      {"wrong magic", 0, "HLLX", 0, "文件内部类型错误!"},
      {"record offset differs from its slot", second + 8, std::string("\x01\x00\x00\x00", 4), 1,
       "日志文件数据错误！"},
      {"record magic", second + 4, "ITM!", 1, "日志文件数据错误！"},
      {"oversized size field", second + 16, std::string("\xff\xff\xff\x7f", 4), 1, "日志文件数据错误！"},
      {"size below the fixed part", second + 16, std::string("\x10\x00\x00\x00", 4), 1, "日志文件数据错误！"},
      {"slot outside the file", 1024 + 16 + 4, std::string("\x00\x00\x00\x70", 4), 1, "读取文件错误！"},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    bad.replace(c.at, c.bytes.size(), c.bytes);
    velmora::test::WriteFile(Native(), bad);
    // Open succeeds even with a wrong magic; the damage is reported by the calls that read the
    // file.
    ASSERT_TRUE(log.Open(path_.c_str(), true)) << c.what;
    std::vector<uint8_t> record;
    EXPECT_FALSE(log.ReadRecord(c.record, record)) << c.what;
    EXPECT_EQ(log.GetErrorText(), c.error) << c.what;
    EXPECT_TRUE(record.empty());
    // A wrong magic spoils the whole log, so the counts give -1. Append answers with the type
    // error although this open is read-only. In the other cases only record 1 is hit, and record 0
    // must still be readable.
    if (c.at == 0) {
      EXPECT_EQ(log.GetCount(), -1);
      EXPECT_EQ(log.GetIndexBlockCount(), -1);
      EXPECT_FALSE(log.Append("a", "b", 1));
      EXPECT_EQ(log.GetErrorText(), "文件内部类型错误!");
    } else {
      EXPECT_TRUE(log.ReadRecord(0, record)) << c.what;
    }
    log.Close();
    EXPECT_EQ(velmora::test::ReadFile(Native()), bad) << c.what;  // nothing changed
  }
  // A header whose end offset lies past the file is not appended through.
  std::string bad = good;
  // Sets the end offset to 0x10000000, far beyond the 3268 bytes of the file. Writing there would
  // leave a huge gap, so Append must refuse and leave each byte as it was.
  bad.replace(952, 4, std::string("\x00\x00\x00\x10", 4));
  velmora::test::WriteFile(Native(), bad);
  ASSERT_TRUE(log.Open(path_.c_str(), false));
  EXPECT_FALSE(log.AppendText("a", "three"));
  EXPECT_EQ(log.GetErrorText(), "日志文件数据错误(CQbLogFile::Append) 。");
  log.Close();
  EXPECT_EQ(velmora::test::ReadFile(Native()), bad);
}

TEST_F(QbLogFileTest, ClosedAndReadOnlyFiles) {
  CQbLogFile log;
  EXPECT_FALSE(log.ReadHeader());
  EXPECT_EQ(log.GetErrorText(), "日志文件没有打开。");
  EXPECT_EQ(log.GetCount(), -1);
  ASSERT_TRUE(log.Create(path_.c_str(), 1));
  // A read-write open has to work on a file marked read-only, and the mark must be back after
  // Close.
  ASSERT_TRUE(platform::fs::SetAttributes(path_, platform::fs::kAttrReadOnly));
  ASSERT_TRUE(log.Open(path_.c_str(), false));
  EXPECT_TRUE(log.AppendText("ro", "yes"));
  log.Close();
  EXPECT_TRUE(platform::fs::GetAttributes(path_) & platform::fs::kAttrReadOnly);
  ASSERT_TRUE(log.Open(path_.c_str(), true));
  EXPECT_EQ(log.GetCount(), 1);
  log.Close();
  platform::fs::SetAttributes(path_, platform::fs::kAttrNormal);
}

// While one program writes, others may read but not write; a refused open
// gives up after the time-out.
TEST_F(QbLogFileTest, ShareModes) {
  CQbLogFile writer, reader, second;
  ASSERT_TRUE(writer.Open(path_.c_str(), false));
  EXPECT_TRUE(reader.Open(path_.c_str(), true));
  // Shortens the default wait of 2000 ms, since this open is bound to fail while writer stays
  // open.
  second.set_open_timeout(50);
  EXPECT_FALSE(second.Open(path_.c_str(), false));
  EXPECT_EQ(second.GetErrorText(), "不能打开文件" + path_);
}

TEST_F(QbLogFileTest, Dump) {
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* previous = platform::ui::SetMessageSink(&sink);
  CQbLogFile log;
  EXPECT_EQ(log.Dump(nullptr), "日志文件没有打开。");
  ASSERT_TRUE(log.Open(path_.c_str(), false));
  log.AppendText("Q", "一");
  log.AppendText("Q", "two");
  // The end offset is taken after both appends, so it matches the size the report will show.
  const std::string expected = "FileSize=" + std::to_string(log.HeaderInt(952)) + "   FlagString=" + kLogFlagText +
                               " IndexBlockCount=1 Count=2\r\n\r\nindex=0 IDString=Q value=一\r\nindex=1 IDString=Q value=two";
  EXPECT_EQ(log.Dump(nullptr), expected);
  // With a path, the report goes to the file with a closing zero, and the box and the return value
  // only name that file.
  EXPECT_EQ(log.Dump("D:\\Dump.TXT"), "输出文件名是<D:\\Dump.TXT>");
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('d') / "Dump.TXT"), expected + std::string(1, '\0'));
  const auto boxes = sink.boxes();
  // The call on the closed log showed a box too, so the report is boxes[1].
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].text, expected);
  EXPECT_EQ(boxes[2].text, "输出文件名是<D:\\Dump.TXT>");
  // The sink is a local object, so the previous one must be back before it goes out of scope.
  platform::ui::SetMessageSink(previous);
}

}  // namespace
}  // namespace pontrax
