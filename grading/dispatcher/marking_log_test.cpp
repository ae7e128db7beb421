/*
 * Checks how log lines are filtered, kept as plain text, scrambled and stored. The tests set the
 * dispatcher's members directly: a key, a log mode, and a zeroed text buffer where the plain copy
 * is to be read back. Those that touch files first create a DispatcherEnv, whose root stands for
 * the drives, and then compare the bytes found on disk. The last test covers the separate coder
 * pair EncodeBytes and CodeBytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "grading/dispatcher/dispatcher_testutil.h"
#include "grading/dispatcher/mark_dispatcher.h"

namespace quillon {
namespace {

using test::DispatcherEnv;

TEST(MarkingLog, ScrambleSwapsHalvesThenXorsTheKey) {
  CMarkDispatcher d;
  // The low byte of 0x100 is 0, so the XOR changes nothing and the swap shows by itself: 'a' is
  // 0x61 and becomes 0x16.
  d.m_PaperKey = 0x100;  // only the low byte counts
  std::string text = "abc";
  d.ScrambleLogBytes(text.data(), 3, 1);
  EXPECT_EQ(text, "\x16\x26\x36");
  d.m_PaperKey = 0x5A;
  std::string all;
  // Each of the 256 byte values is coded and decoded once, so a value that did not survive the
  // round trip would show.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string coded = all;
  d.ScrambleLogBytes(coded.data(), 256, 1);
  EXPECT_EQ(static_cast<unsigned char>(coded[0x12]), 0x21 ^ 0x5A);
  d.ScrambleLogBytes(coded.data(), 256, 0);
  EXPECT_EQ(coded, all);
}

TEST(MarkingLog, WriteLogKeepsThePlainTextAndScramblesTheFile) {
  DispatcherEnv env;
  CMarkDispatcher d;
  d.m_PaperKey = 0x33;
  d.m_LogPath = "D:\\m.log";
  ASSERT_TRUE(d.m_LogFile.Open(d.m_LogPath, platform::fs::kAccessRead | platform::fs::kAccessWrite,
                               platform::fs::kShareNone, platform::fs::kCreateAlways));
  d.m_pLogText.reset(new char[CMarkDispatcher::kLogTextSize]());
  // The count is in bytes: eight for the label, three dots, four for the name and two for the line
  // break make 17.
  EXPECT_EQ(d.WriteLog("考生姓名...张三\r\n"), 17);
  EXPECT_EQ(d.WriteLog(std::string_view("ab\0cd", 5)), 5);  // the plain text stops at the NUL
  EXPECT_EQ(std::string(d.m_pLogText.get()), "考生姓名...张三\r\nab");
  // The marking log's lines reach its file whole when it is stored; a file
  // named to the other form gets its line at once.
  EXPECT_EQ(velmora::test::ReadFile(env.root().drive('d') / "m.log"), "");
  ASSERT_TRUE(d.StoreMarkingLog(true));
  // The stored file holds 17 + 5 = 22 bytes, with the NUL and "cd" that the plain text left out.
  EXPECT_EQ(test::ReadMarkingLog(env.root().drive('d') / "m.log", 0x33), std::string("考生姓名...张三\r\nab\0cd", 22));
  platform::fs::File other;
  ASSERT_TRUE(other.Open("D:\\other.log", platform::fs::kAccessWrite, platform::fs::kShareNone,
                         platform::fs::kCreateAlways));
  // The marking log is closed by now, yet this form still writes, because it asks the file it was
  // given and not m_LogFile.
  EXPECT_EQ(d.WriteLog(other, "xy", 2), 2);
  other.Close();
  EXPECT_EQ(test::ReadMarkingLog(env.root().drive('d') / "other.log", 0x33), "xy");
}

TEST(MarkingLog, ModesFiveAndSixKeepOnlyTheHeader) {
  // Modes 3 and 0 are the counterpart: they must let the score line through. No log file is open
  // here, so the calls return 0, but the plain text is filled all the same.
  for (int mode : {5, 6, 3, 0}) {
    CMarkDispatcher d;
    d.m_LogMode = mode;
    d.m_pLogText.reset(new char[CMarkDispatcher::kLogTextSize]());
    d.WriteLog("考试交卷时间...2026年\r\n");
    d.WriteLog("【FTP操作题】得分: 10.00\r\n");
    d.WriteLog("准考证号...0001\r\n");
    std::string expected = mode >= 5 ? "考试交卷时间...2026年\r\n准考证号...0001\r\n"
                                     : "考试交卷时间...2026年\r\n【FTP操作题】得分: 10.00\r\n准考证号...0001\r\n";
    EXPECT_EQ(std::string(d.m_pLogText.get()), expected) << mode;
  }
}

TEST(MarkingLog, LogTextNeverPassesItsBuffer) {
  CMarkDispatcher d;
  d.m_pLogText.reset(new char[CMarkDispatcher::kLogTextSize]());
  const std::string line(1000, 'x');
  // 70 lines of 1000 bytes offer 70,000 bytes, which must be more than the buffer holds for this
  // test to mean anything. Single-byte text fills it to the last usable byte, so the double-byte
  // text after it finds no room.
  for (int i = 0; i < 70; ++i) d.WriteLog(line);
  d.WriteLog("中中中");
  EXPECT_EQ(d.m_LogTextLength, CMarkDispatcher::kLogTextSize - 1);
  EXPECT_EQ(std::string(d.m_pLogText.get()).size(), CMarkDispatcher::kLogTextSize - 1);
}

TEST(MarkingLog, RunTimeLogLinesAreDatedAndAppended) {
  DispatcherEnv env;
  // The clock is fixed at 08:05, so the expected line heads are exact; seconds do not appear in
  // them.
  env.clock().SetNow({2010, 6, 12, 6, 8, 5, 9, 0});
  std::filesystem::create_directories(env.exam());
  velmora::test::WriteFile(env.exam() / "RunTimeLog.log", "2010.06.12 08:00 Velmora start\r\n");
  CMarkDispatcher d;
  d.m_ExamFolder = test::kExamFolder;
  // This text brings its own line break and the next one does not; both must end in exactly one.
  d.AppendRunTimeLog("PPT操作题阅卷重置(Pt0)0.400000\r\n");
  d.AppendRunTimeLog("no line break");
  EXPECT_EQ(velmora::test::ReadFile(env.exam() / "RunTimeLog.log"),
            "2010.06.12 08:00 Velmora start\r\n"
            "2010.06.12 08:05 Quillon PPT操作题阅卷重置(Pt0)0.400000\r\n"
            "2010.06.12 08:05 Quillon no line break\r\n");
  // A folder that does not exist loses the line quietly.
  d.m_ExamFolder = "D:\\missing";
  d.AppendRunTimeLog("x");
  EXPECT_FALSE(std::filesystem::exists(env.root().drive('d') / "missing"));
}

TEST(MarkingLog, AllLogLines) {
  DispatcherEnv env;
  CMarkDispatcher d;
  d.AppendAllLog("第一行", true);
  // The number form prints six decimals, so 1.5 arrives as "1.500000". Without a line break the
  // next value continues on the same line.
  d.AppendAllLog(1.5, false);
  d.AppendAllLog("x", false);
  EXPECT_EQ(velmora::test::ReadFile(env.root().drive('c') / "LogFileTemp" / "AllLog.txt"),
            "第一行\t\r\n1.500000\tx\t");
}

TEST(MarkingLog, TableScramblerRoundTrips) {
  CMarkDispatcher d;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string coded = all;
  EXPECT_EQ(d.EncodeBytes(coded.data(), 256, 0x47), 256);
  // Coding may only reorder the 256 values. If two inputs shared one output, the sorted strings
  // would differ and decoding could not restore the text.
  std::string sorted = coded;
  std::sort(sorted.begin(), sorted.end());
  std::string identity = all;
  std::sort(identity.begin(), identity.end());
  EXPECT_EQ(sorted, identity);  // a permutation
  EXPECT_NE(coded, all);
  // Decoding needs the same key value, 0x47, that the coding used.
  EXPECT_TRUE(d.CodeBytes(1, coded.data(), 256, 0x47));
  EXPECT_EQ(coded, all);
}

}  // namespace
}  // namespace quillon
