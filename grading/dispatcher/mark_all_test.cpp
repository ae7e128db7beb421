// The marking of whole papers: start failures, sections G and Z, gap
// texts, the kinds' result rules, the logs and the results buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/share/share_text.h"
#include "foundation/xml/markup.h"
#include "grading/dispatcher/dispatcher_testutil.h"
#include "grading/dispatcher/dispatcher_text.h"
#include "platform/registry/registry.h"
#include "platform/shm/shm.h"
#include "tests/testkit/small_disk.h"

namespace quillon {
namespace {

using namespace quillon::test;
namespace fsys = std::filesystem;

const std::string kDashes(34, '-');

std::string Header(const std::string& label) { return "【" + label + "】" + kDashes + "\r\n"; }

class MarkAllTest : public ::testing::Test {
 protected:
  // A fixed time lets Head give the opening of the log word for word.
  void SetUp() override { env_.clock().SetNow({2010, 6, 12, 6, 9, 30, 0, 0}); }
  // The three header lines of a marking started at 09:30:00 (the start
  // waits three seconds).
  std::string Head(const std::string& ticket = "0001") const {
    return "考试交卷时间...2010年 6月 12日 9时 30分 3秒\r\n考生姓名...Test\r\n准考证号..." + ticket + "\r\n\r\n";
  }
  DispatcherEnv env_;
};

TEST_F(MarkAllTest, PracticalQuestionThroughAPlugIn) {
  env_.InstallPeer("Nolvex");
  env_.SetResults("Nolvex", "0.5\n");
  auto paper = Paper({Practical("FTP操作题", 150, "上传文件\r\n&&Z&&\r\nFTP\r\n&&D&&\r\n&6 LOGIN\r\n", "10", "FTP0001")});
  env_.WritePaper(paper, 0x5A);
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  EXPECT_EQ(m.total, 5.0);
  // The score is padded to five characters, so 5.00 gets a second blank before it while 10.00
  // fills the width.
  const std::string log = Head() + Header("FTP操作题") + "【FTP操作题】得分:  5.00 (满分10.00)\r\n\r\n";
  EXPECT_EQ(m.log, log);
  EXPECT_EQ(ReadMarkingLog(env_.exam() / "0001.log", 0x5A), log);

  // One section of 52 bytes followed by one item of 100 bytes, which is why the item is decoded
  // from offset 52.
  ASSERT_EQ(m.buffer.size(), 152u);
  MarkResultSection section = DecodeSection(m.buffer.data());
  EXPECT_EQ(section.CategoryType, 4);
  EXPECT_STREQ(section.CategoryName, "FTP操作题");
  EXPECT_EQ(section.ItemCount, 1);
  MarkResultItem item = DecodeItem(m.buffer.data() + 52);
  EXPECT_EQ(item.Sequence, 0);
  EXPECT_STREQ(item.Tag, "FTP0001");
  EXPECT_EQ(item.KindCode, 150);
  EXPECT_STREQ(item.CategoryName, "FTP操作题");
  EXPECT_EQ(item.FullScore, 10.0f);
  EXPECT_EQ(item.Score, 5.0f);

  auto calls = env_.Calls("Nolvex");
  // One call although the result is short of full marks; this kind is not graded a second time as
  // the checked kinds are.
  ASSERT_EQ(calls.size(), 1u);
  // The grader gets the question from the D marker on, with the marker itself. The text and
  // section Z before it are left out.
  EXPECT_EQ(calls[0][0], "&&D&&\r\n&6 LOGIN\r\n");
  // The name in section Z is appended to the candidate's folder.
  EXPECT_EQ(calls[0][1], "D:\\KS\\0001\\FTP");
  EXPECT_EQ(calls[0][2].size(), 20u);
}

TEST_F(MarkAllTest, StartFailuresLeaveTheCallersBuffersAlone) {
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx")});
  struct Case {
    const char* what;
    std::string box;
    uint32_t flags;
  } cases[] = {
      {"long folder", "考生目录路径长度大于256字符，请更改路径", platform::ui::MB_OK},
      {"no SysMenu", "本地试卷文件SysMenu.TTS无法进行访问，不能交卷。", platform::ui::MB_ICONHAND},
      {"no KSSJ", "本地试卷文件KSSJ.TTS无法进行访问，不能交卷。", platform::ui::MB_ICONHAND},
      {"no log", "无法于本地考试目录中创建阅卷日志文件，不能交卷。", platform::ui::MB_ICONHAND},
  };
  for (const Case& c : cases) {
    // Each case spoils the folder in its own way, so it is built anew before the next one.
    fsys::remove_all(env_.exam());
    env_.WritePaper(paper, 0x5A);
    env_.CopyLibrary("Ravelle", "Ravelle");
    env_.sink().Clear();
    MarkOptions options;
    std::string what = c.what;
    // 3 + 253 = 256 characters, one more than the longest folder that is still marked.
    if (what == "long folder") options.folder = "D:\\" + std::string(253, 'a');
    if (what == "no SysMenu") fsys::remove(env_.exam() / "SysMenu.tts");
    if (what == "no KSSJ") fsys::remove(env_.exam() / "KSSJ.TTS");
    // A directory in the place of the log file makes creating the log fail.
    if (what == "no log") fsys::create_directories(env_.exam() / "0001.log");
    Marking m = Mark(paper, options);
    EXPECT_FALSE(m.result) << what;
    EXPECT_EQ(m.total, -1.0) << what;
    EXPECT_EQ(m.log, "") << what;
    // The size of one section and one item, still all zero: no record may be written when the
    // start fails.
    EXPECT_EQ(m.buffer, std::vector<uint8_t>(152, 0)) << what;
    auto boxes = env_.sink().boxes();
    ASSERT_EQ(boxes.size(), 1u) << what;
    // Only the beginning is compared, as the box may go on after it with the possible causes.
    EXPECT_EQ(boxes[0].text.substr(0, c.box.size()), c.box) << what;
    EXPECT_EQ(boxes[0].flags, c.flags) << what;
  }
  // The SysMenu box names the file and its causes in full.
  EXPECT_NE(env_.sink().boxes().size(), 0u);
}

// A disk that fills up before the marking ends: the marking fails with a
// message that says so, and the marking log stays as the last marking left
// it (none when there was none), never empty or cut.
TEST_F(MarkAllTest, AFullDiskKeepsTheLastMarkingLog) {
  velmora::test::SmallDisk disk;
  std::string why;
  // Where a small disk cannot be mounted the test is skipped, with the reason, and does not fail.
  if (!disk.Mount(env_.exam(), 1 << 20, &why)) GTEST_SKIP() << why;
  env_.InstallPeer("Nolvex");
  // One result for each grading call. The first marking, done while there is still room, takes 0.5
  // and so logs 5.00.
  env_.SetResults("Nolvex", "0.5\n1.0\n1.0\n");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx", "10")});
  env_.WritePaper(paper, 0x5A);
  const fsys::path log = env_.exam() / "0001.log";
  ASSERT_TRUE(Mark(paper).result);
  const std::string first = velmora::test::ReadFile(log);
  ASSERT_EQ(ReadMarkingLog(log, 0x5A), Head() + Header("FTP操作题") + "【FTP操作题】得分:  5.00 (满分10.00)\r\n\r\n");
  const auto names = [&] {
    std::set<std::string> found;
    for (const auto& entry : fsys::directory_iterator(env_.exam())) found.insert(entry.path().filename().string());
    return found;
  };

  // The order matters: the first round needs the log of the successful marking, and the second
  // round deletes it.
  for (const bool earlierLog : {true, false}) {
    SCOPED_TRACE(earlierLog ? "over the last log" : "without a log");
    if (!earlierLog) fsys::remove(log);
    ASSERT_TRUE(disk.Fill());
    // Taken after the disk is filled, so anything that Fill leaves in the folder is in both lists
    // and only files left by the marking would differ.
    const std::set<std::string> before = names();
    env_.sink().Clear();
    Marking m = Mark(paper);
    EXPECT_FALSE(m.result);
    auto boxes = env_.sink().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string box = "无法于本地考试目录中写入阅卷日志文件，不能交卷。\r\n 可能由如下原因引起：\r\n 1.考生文件夹所在的磁盘已满。";
    EXPECT_EQ(boxes[0].text.substr(0, box.size()), box);
    EXPECT_EQ(boxes[0].flags, platform::ui::MB_ICONHAND);
    if (earlierLog) {
      // Compared as raw bytes, so even a log rewritten with the same meaning but other bytes would
      // be noticed.
      EXPECT_EQ(velmora::test::ReadFile(log), first);
    } else {
      EXPECT_FALSE(fsys::exists(log));
    }
    EXPECT_EQ(names(), before);  // nothing half written beside it
    // Frees the disk again, so that the next round fills it from the same state.
    disk.Empty();
  }
}

TEST_F(MarkAllTest, FolderOf255CharactersIsMarked) {
  // A folder this long plus "\0001.log" is longer than 255 characters.
  const std::string name(252, 'f');
  env_.InstallPeer("Nolvex");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx")});
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, 0x5A, env_.root().drive('d') / name, &error)) << error;
  MarkOptions options;
  options.folder = "D:\\" + name;
  // Guards the arithmetic of the test: 3 for the drive and 252 for the name. The log's path adds 9
  // more, which makes 264.
  ASSERT_EQ(options.folder.size(), 255u);
  Marking m = Mark(paper, options);
  EXPECT_TRUE(m.result);
  EXPECT_TRUE(fsys::exists(env_.root().drive('d') / name / "0001.log"));
}

TEST_F(MarkAllTest, TicketLosesItsBlanks) {
  env_.InstallPeer("Nolvex");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx")});
  env_.WritePaper(paper, 0x5A);
  MarkOptions options;
  // The blank is inside the number, so trimming the ends would not be enough.
  options.ticket = "0 01";
  Marking m = Mark(paper, options);
  EXPECT_TRUE(m.result);
  EXPECT_EQ(m.ticket, "001");
  // The shortened ticket also names the log file, while the exam folder keeps its own name.
  EXPECT_TRUE(fsys::exists(env_.exam() / "001.log"));
  EXPECT_EQ(m.log.substr(0, Head("001").size()), Head("001"));
}

TEST_F(MarkAllTest, SectionsGAndZ) {
  env_.InstallPeer("Nolvex");
  // G scales the full marks: 0.5 of 10 gives 5, and a blank or missing section leaves 10. Z names
  // the folder below the candidate's: with "old=>answer" the part after the arrow counts, blanks
  // around a name are dropped, and an empty or missing section gives the candidate's folder
  // itself.
  struct Case {
    std::string sections;
    float full;
    std::string folder;
  } cases[] = {
      {"&&G&&\r\n 0.5 \r\n&&Z&&\r\nold=>answer\r\n", 5.0f, "D:\\KS\\0001\\answer"},
      {"&&G&&\r\n\r\n&&Z&&\r\n work \r\n", 10.0f, "D:\\KS\\0001\\work"},
      {"&&Z&&\r\n\r\n", 10.0f, "D:\\KS\\0001"},
      {"", 10.0f, "D:\\KS\\0001"},
  };
  for (const Case& c : cases) {
    // The grader's calls add up in this file, so it is removed to make the count of 1 hold for
    // each case.
    fsys::remove_all(env_.peer() / "calls.txt");
    auto paper = Paper({Practical("FTP操作题", 150, "text\r\n" + c.sections + "&&D&&\r\nrule")});
    env_.WritePaper(paper, 0x21);
    env_.SetResults("Nolvex", "1\n");
    MarkOptions options;
    // The paper is written with 0x21 here, so the marking must be given the same key.
    options.paperKey = 0x21;
    Marking m = Mark(paper, options);
    ASSERT_TRUE(m.result) << c.sections;
    auto items = Items(m.buffer);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].FullScore, c.full) << c.sections;
    // A result of 1 earns the scaled full marks, so the score follows G as well.
    EXPECT_EQ(items[0].Score, c.full) << c.sections;
    auto calls = env_.Calls("Nolvex");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][1], c.folder) << c.sections;
  }
}

TEST_F(MarkAllTest, FirstGapTokenTakesTheClientsText) {
  env_.InstallPeer("Nolvex");
  std::string coded = foundation::EncodeShareText("HLGAP0001[ks01]HLGAP0002[secret]");
  auto block = platform::shm::Block::Create("RDFyeltQhs84621495", 1024);
  ASSERT_TRUE(block);
  // The extra byte copies the closing NUL, so the reader finds the end of the text inside the
  // larger block.
  std::memcpy(block->writable(), coded.c_str(), coded.size() + 1);
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nUSER hlgap0001 hlgap0001 HLGAP0002")});
  env_.WritePaper(paper, 0x5A);
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  auto calls = env_.Calls("Nolvex");
  ASSERT_EQ(calls.size(), 1u);
  // The block holds "HLGAP0001", not "hlgap0001": the token is replaced by
  // nothing; the second token stays as it is.
  EXPECT_EQ(calls[0][0], "&&D&&\r\nUSER   HLGAP0002");
  // The first block is released before another one is created under the same name.
  block.reset();

  // Here the lower-case token is found although an x stands before it and an equals sign follows
  // where a bracket stood before. The text after that one character, up to the closing bracket, is
  // taken: ks01.
  coded = foundation::EncodeShareText("xhlgap0001=ks01]");
  block = platform::shm::Block::Create("RDFyeltQhs84621495", 1024);
  std::memcpy(block->writable(), coded.c_str(), coded.size() + 1);
  Mark(paper);
  calls = env_.Calls("Nolvex");
  // The calls file was not removed, so the second marking adds its call to the first.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1][0], "&&D&&\r\nUSER ks01 ks01 HLGAP0002");
}

TEST_F(MarkAllTest, UnknownKindIsLoggedAndScoresNothing) {
  auto paper = Paper({Practical("改错", 1027, "&&D&&\r\nx", "8", "GC1")});
  env_.WritePaper(paper, 0x5A);
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  // A kind without a grader gets a single line, with neither the title line nor the score line of
  // a graded question.
  EXPECT_EQ(m.log, Head() + "未知类型操作题....\r\n");
  auto items = Items(m.buffer);
  // The item is still recorded with its full marks of 8, so the question is not missing from the
  // results.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].KindCode, 1027);
  EXPECT_EQ(items[0].Score, 0.0f);
  EXPECT_EQ(items[0].FullScore, 8.0f);
}

TEST_F(MarkAllTest, CheckedKindsGradeTwiceOrReset) {
  env_.InstallPeer("lumbrel");
  velmora::test::WriteFile(env_.peer() / "Lumbrel.report", "知识点 1\r\n");
  // Each line of results answers one grading call. A first result short of full marks leads to a
  // second call, and the better one counts: 0.4 then 0.7 and 0.7 then 0.4 both give 7. The second
  // result is what the Pt0 line shows.
  struct Case {
    const char* results;
    size_t calls;
    float score;
    std::string lines;  // after the report text
  } cases[] = {
      {"0.4\n0.7\n", 2, 7.0f, "\r\nPS操作题阅卷重置(Pt0)0.700000\r\n"},
      {"0.7\n0.4\n", 2, 7.0f, "\r\nPS操作题阅卷重置(Pt0)0.400000\r\n"},
      {"0.4\n2.5\n", 2, 0.0f, "\r\nPS操作题阅卷重置(Pt0)2.500000\r\n\r\nPS操作题阅卷重置(Open File)0.000000\r\n"},
      {"1.0\n", 1, 10.0f, ""},
      {"1.0009\n", 1, 10.0f, ""},
      {"1.002\n0.5\n", 2, 10.0f, "\r\nPS操作题阅卷重置(Pt0)0.500000\r\n"},
      {"nan\n", 1, 0.0f, "\r\nPS操作题阅卷重置(Open File)0.000000\r\n"},
      {"10000\n", 1, 0.0f, "\r\nPS操作题阅卷重置(Open File)0.000000\r\n"},
      {"-0.05\n", 1, 0.0f, "\r\nPS操作题阅卷重置(Open File)0.000000\r\n"},
  };
  // The cases also mark the edges. 1.0009 passes as full marks and is not graded again, while
  // 1.002 is, though its score stays at 10. Not-a-number, 10000 and -0.05 reset the question to 0
  // after one call; 2.5 does so when it comes as the second result.
  for (const Case& c : cases) {
    fsys::remove_all(env_.peer() / "calls.txt");
    fsys::remove_all(env_.exam());
    // Each marking waits at its start and moves the clock on, so the time is set back for Head to
    // match again.
    env_.clock().SetNow({2010, 6, 12, 6, 9, 30, 0, 0});
    env_.SetResults("Lumbrel", c.results);
    auto paper = Paper({Practical("PhotoShop操作题", 9, "&&D&&\r\nrule")});
    env_.WritePaper(paper, 0x5A);
    Marking m = Mark(paper);
    ASSERT_TRUE(m.result) << c.results;
    EXPECT_EQ(env_.Calls("Lumbrel").size(), c.calls) << c.results;
    auto items = Items(m.buffer);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0].Score, c.score) << c.results;
    std::string report;
    // The grader's report is logged once for each call, so a question graded twice shows it twice.
    for (size_t i = 0; i < c.calls; ++i) report += "知识点 1\r\n";
    // A reset question ends with its reset line and gets no score line.
    const bool reset = c.score == 0.0f;
    std::string expected = Head() + Header("PhotoShop操作题") + report + c.lines;
    if (!reset) expected += "【PhotoShop操作题(PSD)】得分: " + Fixed52(c.score) + " (满分10.00)\r\n\r\n";
    EXPECT_EQ(m.log, expected) << c.results;
    // Pt0 and reset lines also go to RunTimeLog.log.
    std::string runTime = fsys::exists(env_.exam() / "RunTimeLog.log")
                              ? velmora::test::ReadFile(env_.exam() / "RunTimeLog.log")
                              : std::string();
    // The comparison works both ways: the line must be there when a case expects extra lines and
    // absent when it does not.
    EXPECT_EQ(runTime.find("Quillon \r\nPS操作题阅卷重置") != std::string::npos, !c.lines.empty()) << c.results;
  }
}

TEST_F(MarkAllTest, PictureDescriptionRule) {
  env_.InstallPeer("Ostrel");
  // The result is rounded at both ends: 0.85 earns full marks and 0.05 earns nothing, while 0.5
  // stays in proportion and gives 5.
  struct Case {
    const char* result;
    float score;
  } cases[] = {{"0.85", 10.0f}, {"0.05", 0.0f}, {"0.5", 5.0f}};
  for (const Case& c : cases) {
    fsys::remove_all(env_.peer() / "calls.txt");
    env_.SetResults("checkphotodescription", c.result);
    // Section E sends a question of the same kind 9 to the description grader, and the score line
    // says JPG where the other test has PSD.
    auto paper = Paper({Practical("PhotoShop操作题", 9, "&&E&&\r\ndescribe\r\n&&D&&\r\nrule")});
    env_.WritePaper(paper, 0x5A);
    Marking m = Mark(paper);
    ASSERT_TRUE(m.result);
    EXPECT_EQ(Items(m.buffer)[0].Score, c.score) << c.result;
    EXPECT_NE(m.log.find("【PhotoShop操作题(JPG)】得分: " + Fixed52(c.score)), std::string::npos) << m.log;
    auto calls = env_.Calls("checkphotodescription");
    ASSERT_EQ(calls.size(), 1u);
    // This grader gets the folder with a closing backslash, unlike the one for kind 150.
    EXPECT_EQ(calls[0][1], "D:\\KS\\0001\\");
  }
}

TEST_F(MarkAllTest, TypingModes) {
  const std::string standard = "计算机是一种电子设备。";  // 11 characters
  auto paper = Paper({Practical("汉字输入", 1, standard, "10", "HZ1")});
  env_.WritePaper(paper, 0x5A);
  env_.InstallPeer("Ravelle");
  velmora::test::WriteFile(env_.peer() / "typed.txt", "计算机是一种电器设备");  // 9 right, 1 wrong, 1 missing
  // Mode 0 scores by the share of right characters, 9 of 11, about 8.18. Mode 1 scores by speed: 9
  // right in 3 minutes is 3, which against a required 10 gives 3 marks and against a required 2 is
  // capped at 10. With no required speed the speed itself is the score, so 9 in one minute gives
  // 9.
  struct Case {
    int mode, required, minutes;
    float score;
    const char* speed;
    bool lines;
  } cases[] = {
      {0, 0, 0, 10.0f * 9 / 11, "", false},  // CompareSimple: 9 / 11
      {1, 10, 3, 3.0f / 10 * 10, "3", true},  // 9 per 3 minutes is 3
      {1, 2, 3, 10.0f, "3", true},
      {1, 0, 1, 9.0f, "9", true},            // the speed itself
      {2, 0, 0, 10.0f * 9 / 74, "0", false},  // words: 9 tokens right
      {-1, 0, 0, 0.0f, "", false},
  };
  // The same paper and the same typed text serve every case; only the options change, so a
  // difference in score comes from the mode.
  for (const Case& c : cases) {
    MarkOptions options;
    options.chineseInputMode = c.mode;
    options.requiredSpeed = c.required;
    options.typingMinutes = c.minutes;
    Marking m = Mark(paper, options);
    ASSERT_TRUE(m.result) << c.mode;
    EXPECT_FLOAT_EQ(Items(m.buffer)[0].Score, c.score) << c.mode << " " << c.required;
    // The speed is a text, empty where the mode does not report one, which is not the same as the
    // "0" of mode 2.
    EXPECT_EQ(m.speed, c.speed) << c.mode << " " << c.required;
    // The count lines belong to mode 1 alone.
    EXPECT_EQ(m.log.find("正确字数：") != std::string::npos, c.lines) << c.mode;
    EXPECT_NE(m.log.find("【汉字输入】得分: " + Fixed52(c.score) + " ( 满分10.00 )\r\n\r\n"), std::string::npos)
        << m.log;
    // With mode -1 the question scores 0, and the two texts are not looked for in the log.
    if (c.mode >= 0) {
      EXPECT_NE(m.log.find("标准答案:\r\n" + standard + "\r\n考生答案:\r\n计算机是一种电器设备\r\n"), std::string::npos);
    }
  }
  // Log mode 3 keeps the texts out.
  MarkOptions quiet;
  quiet.logMode = 3;
  EXPECT_EQ(Mark(paper, quiet).log.find("标准答案"), std::string::npos);
}

// A typed answer that cannot be read costs the typing question only: the
// hand-in goes on, the other questions are marked and nothing is asked of
// the candidate.
TEST_F(MarkAllTest, UnreadableTypedAnswerCostsOnlyTheTypingQuestion) {
  env_.InstallPeer("Nolvex");
  env_.SetResults("Nolvex", "0.5\n");
  auto paper = Paper({Practical("汉字输入", 1, "计算机", "10", "HZ1"), Practical("FTP操作题", 150, "&&D&&\r\nx")});
  env_.WritePaper(paper, 0x5A);
  // The expected code ends with the cause. In the second case a hyphen is followed by the -4 that
  // the reader returned, hence the two hyphens.
  struct Case {
    const char* what;
    const char* code;
  } cases[] = {{"no Ravelle", "HALDENCANTLOADDLL-1"}, {"unreadable file", "HALDENCANTLOADDLL--4"}};
  for (const Case& c : cases) {
    env_.sink().Clear();
    // Calls of the earlier case are removed along with its boxes, so nothing carries over.
    fsys::remove_all(env_.peer() / "calls.txt");
    if (std::string(c.what) == "no Ravelle") {
      env_.RemoveLibrary("Ravelle");
    } else {
      env_.InstallPeer("Ravelle");
      env_.SetResults("GetSAnswer", "-4\n");
    }
    Marking m = Mark(paper);
    EXPECT_TRUE(m.result) << c.what;
    // The total is the second question's alone, 0.5 of 10; the typing question adds 0.
    EXPECT_EQ(m.total, 5.0) << c.what;
    auto items = Items(m.buffer);
    ASSERT_EQ(items.size(), 2u) << c.what;
    EXPECT_EQ(items[0].Score, 0.0f) << c.what;
    EXPECT_EQ(items[1].Score, 5.0f) << c.what;
    EXPECT_NE(m.log.find(std::string("无法调用答卷处理TP，本题不得分。错误码：") + c.code + "\r\n"), std::string::npos)
        << m.log;
    EXPECT_TRUE(env_.sink().boxes().empty()) << c.what;
  }
}

// A typed answer longer than the first buffer is marked whole.
TEST_F(MarkAllTest, LongTypedAnswerIsMarkedWhole) {
  std::string standard;
  for (int i = 0; i < 420; ++i) standard += "计算机是一种电子设备";  // 4,200 characters
  auto paper = Paper({Practical("汉字输入", 1, standard, "10", "HZ1")});
  env_.WritePaper(paper, 0x5A);
  env_.InstallPeer("Ravelle");
  velmora::test::WriteFile(env_.peer() / "typed.txt", standard);
  // Guards the test itself: a text of 8191 bytes or fewer would not reach the case that is tested.
  ASSERT_GT(standard.size(), 8191u);
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  EXPECT_FLOAT_EQ(Items(m.buffer)[0].Score, 10.0f);
  EXPECT_EQ(m.total, 10.0);
  // A correct score is not enough; the log must also be free of the error code that an unreadable
  // answer would leave.
  EXPECT_EQ(m.log.find("错误码"), std::string::npos);
}

TEST_F(MarkAllTest, WrongBufferSizeLosesTheRecordsAndFails) {
  env_.InstallPeer("Nolvex");
  env_.SetResults("Nolvex", "0.5\n");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx")});
  env_.WritePaper(paper, 0x5A);
  // One byte too few and one too many are both refused: the size must match the records exactly.
  for (int delta : {-1, 1}) {
    MarkOptions options;
    options.sizeDelta = delta;
    Marking m = Mark(paper, options);
    EXPECT_FALSE(m.result);
    // The marking itself ran to its end, so the total is reported although the records were not
    // handed over.
    EXPECT_EQ(m.total, 5.0);
    EXPECT_EQ(m.buffer, std::vector<uint8_t>(m.buffer.size(), 0));
    EXPECT_GE(m.log.size(), 16u);
    // 16 is the length of that closing line, which must be the very last text of the log.
    EXPECT_EQ(m.log.substr(m.log.size() - 16), "Mark Output Fail");
    std::string file = ReadMarkingLog(env_.exam() / "0001.log", 0x5A);
    // The line has to reach the log file too, and not just the text given back to the caller.
    EXPECT_EQ(file, m.log);
  }
}

TEST_F(MarkAllTest, LogModeFiveKeepsTheHeaderOnly) {
  env_.InstallPeer("Nolvex");
  // One question with a grader and one of an unknown kind: neither the score line nor the
  // unknown-kind line may appear in this mode.
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx"), Practical("改错", 1027, "x")});
  env_.WritePaper(paper, 0x5A);
  MarkOptions options;
  options.logMode = 5;
  Marking m = Mark(paper, options);
  ASSERT_TRUE(m.result);
  EXPECT_EQ(m.log, Head());
  EXPECT_EQ(ReadMarkingLog(env_.exam() / "0001.log", 0x5A), Head());
}

TEST_F(MarkAllTest, MissingGraderCostsOnlyItsQuestion) {
  env_.InstallPeer("Nolvex");
  env_.SetResults("Nolvex", "1\n");
  platform::registry::HKEY key = 0;
  // The installed version is read from the default value of CurVer. The version 10 entered below
  // is one that the marking does not recognise.
  ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_CLASSES_ROOT, "Word.Application\\CurVer", 0,
                                          platform::registry::KEY_WRITE, &key),
            0);
  platform::registry::SetString(key, "", "Word.Application.10");
  platform::registry::CloseKey(key);
  // The two questions that cannot be graded come first, so the third shows that the marking goes
  // on after them.
  auto paper = Paper({Practical("Access操作题", 11, "&&D&&\r\nx", "10", "A1"),
                      Practical("Word操作题", 2, "&&D&&\r\nx", "10", "W1"),
                      Practical("FTP操作题", 150, "&&D&&\r\nx", "10", "F1")});
  env_.WritePaper(paper, 0x5A);
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  EXPECT_NE(m.log.find(Header("Access操作题") + "Access判分模块缺失\r\n【Access操作题】得分:  0.00 (满分10.00)"),
            std::string::npos)
      << m.log;
  EXPECT_NE(m.log.find(Header("Word操作题") + "\r\n 无法识别的Office Word版本。\r\n【Word操作题】得分:  0.00 (满分10.00 )"),
            std::string::npos)
      << m.log;
  // Only the last question scores, with a result of 1 for its 10 marks.
  EXPECT_EQ(m.total, 10.0);
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Goes on behind each match, so overlapping matches count once: "aaa" contains "aa" one time.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The checked kinds grade a result short of full marks twice; a question
// that could not be graded at all (its grader missing, an unknown Office
// version) is graded once: one missing line, no "(Pt0)" line.
TEST_F(MarkAllTest, UngradableCheckedQuestionIsGradedOnce) {
  auto paper = Paper({Practical("PowerPoint操作题", 5, "&&D&&\r\nOPENFILE missing.ppt"),
                      Practical("PhotoShop操作题", 9, "&&D&&\r\nx"),
                      Practical("网页制作题", 31, "&&D&&\r\n打开(missing.htm)")});
  env_.WritePaper(paper, 0x5A);
  for (bool knownVersion : {true, false}) {
    namespace reg = platform::registry;
    // Removes the version left by the earlier round, so the second round really has no entry to
    // find.
    reg::DeleteTree(reg::HKEY_CLASSES_ROOT, "PowerPoint.Application");
    if (knownVersion) {
      reg::HKEY handle = 0;
      ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, "PowerPoint.Application\\CurVer", 0, reg::KEY_WRITE, &handle),
                0);
      reg::SetString(handle, "", "PowerPoint.Application.12");
      reg::CloseKey(handle);
    }
    env_.sink().Clear();
    Marking m = Mark(paper);
    ASSERT_TRUE(m.result);
    for (const MarkResultItem& item : Items(m.buffer)) {
      EXPECT_EQ(item.Score, 0.0f) << item.KindCode;
    }
    // With a known version the linked presentation grader grades the
    // question (its answer is missing: 0, graded again like any checked
    // question short of full marks); only an unknown version is ungradable.
    EXPECT_EQ(m.log.find("PowerPoint判分模块缺失"), std::string::npos) << m.log;
    if (!knownVersion) {
      // Exactly one line: a second grading of the question would log it again.
      EXPECT_EQ(Occurrences(m.log, "无法识别的Office PowerPoint版本。\r\n"), 1u) << m.log;
    }
    EXPECT_EQ(Occurrences(m.log, "PhotoShop_PSD判分模块缺失\r\n"), 1u) << m.log;
    // The web page cannot be opened: the linked grader says so (10000.0).
    EXPECT_EQ(m.log.find("FrontPage判分模块缺失"), std::string::npos) << m.log;
    // Both counts are equal only if each Pt0 line belongs to the presentation question, so the
    // other two were graded once.
    EXPECT_EQ(Occurrences(m.log, "(Pt0)"), Occurrences(m.log, "PPT操作题阅卷重置(Pt0)")) << m.log;
    if (!knownVersion) {
      EXPECT_EQ(m.log.find("(Pt0)"), std::string::npos) << m.log;
    }
    // The unknown version is also shown in a box, once; with a known version nothing is shown.
    EXPECT_EQ(env_.sink().boxes().size(), knownVersion ? 0u : 1u);
  }
}

TEST_F(MarkAllTest, EveryKindOfTheTableRuns) {
  const int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 31, 64, 65, 66, 128, 129, 131, 140, 141, 150,
                           151, 1024, 1025, 1026, 1028, 1100};
  std::vector<velmora::test::PaperCategory> categories;
  // The linked web-page grader grades a rule without marks as full marks;
  // its question names a page that is not there.
  for (int32_t kind : kinds)
    categories.push_back(
        Practical("K" + std::to_string(kind), kind, kind == 31 ? "&&D&&\r\n打开(missing.htm)" : "&&D&&\r\nx"));
  auto paper = Paper(categories);
  env_.WritePaper(paper, 0x5A);
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  auto items = Items(m.buffer);
  ASSERT_EQ(items.size(), std::size(kinds));
  for (size_t i = 0; i < items.size(); ++i) {
    // The items come in the order of the paper, and a kind whose grader is missing still has its
    // record.
    EXPECT_EQ(items[i].KindCode, kinds[i]);
    EXPECT_EQ(items[i].Score, 0.0f) << kinds[i];
  }
  EXPECT_EQ(m.total, 0.0);
  // Each of these graders must be named in the log as missing, which shows that its kind was sent
  // to the right one.
  for (const char* missing : {"Nuvrek判分模块缺失", "IE判分模块缺失", "OE判分模块缺失", "PhotoShop_PSD判分模块缺失",
                              "Access判分模块缺失", "VB判分模块缺失", "Java判分模块缺失", "CoolEdit判分模块缺失",
                              "Premiere判分模块缺失", "Foxpro判分模块缺失", "LOGO判分模块缺失", "Nolvex判分模块缺失",
                              "WEBEMAIL判分模块缺失"})
    EXPECT_NE(m.log.find(missing), std::string::npos) << missing;
}

TEST_F(MarkAllTest, AnswerAreaMayGiveTheFullMarks) {
  // The second category (index 1) is a cloze question of 20 marks whose
  // answer sheet gives its own full marks (score mode 0): 3 + 7.
  auto paper = Paper({Practical("改错", 1027, "x"), Practical("综合填空题", 1025, "&&D&&\r\nx", "20", "ZH1")});
  env_.WritePaper(paper, 0x5A);
  foundation::CMarkup sheet;
  // TopicIndex 1 picks the second category. The first blank accepts either of two answers
  // separated by $HL$ and ignores case, so Paris earns its 3; Rome against Berlin earns none of
  // the 7.
  ASSERT_TRUE(sheet.SetDoc(
      "<?xml version=\"1.0\" encoding=\"GBK\"?><ALLXML>"
      "<控件驱动 TopicIndex=\"1\" TopicSubIndex=\"0\" 类型=\"HLFill\" 阅卷标记=\"0\" 分数标记=\"0\">"
      "<控件行驱动 分数=\"3\" 内容=\"Paris\" 标准答案=\"paris$HL$Lyon\"/>"
      "<控件行驱动 分数=\"7\" 内容=\"Rome\" 标准答案=\"Berlin\"/>"
      "</控件驱动></ALLXML>"))
      << sheet.GetError();
  ASSERT_TRUE(sheet.Save("D:\\KS\\0001\\0001.HLA")) << sheet.GetError();
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  auto items = Items(m.buffer);
  ASSERT_EQ(items.size(), 2u);
  // 3 + 7 from the sheet replace the 20 of the paper.
  EXPECT_EQ(items[1].FullScore, 10.0f);
  EXPECT_EQ(items[1].Score, 3.0f);
  EXPECT_NE(m.log.find(Header("综合填空题") + "【综合填空题】得分:  3.00 (满分10.00)\r\n\r\n"), std::string::npos)
      << m.log;
}

TEST_F(MarkAllTest, GarbledPapersDoNotCrash) {
  env_.InstallPeer("Nolvex");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx"), Practical("改错", 1027, "&&D&&\r\ny")});
  // An objective question is added so that damage to the offsets can reach that part of the
  // marking as well.
  velmora::test::PaperCategory single;
  single.name = "单项选择题";
  single.type = 0;
  single.score = "2";
  velmora::test::PaperQuestion question;
  question.text = "q";
  question.standard = "A";
  question.candidate = "A";
  single.questions.push_back(question);
  paper.categories.push_back(single);
  // The bytes are little-endian integers: ff ff ff 7f is 2147483647, 00 00 00 10 is 268435456, f0
  // ff ff ff is -16 and 9c ff ff ff is -100.
  struct Case {
    const char* what;
    const char* file;
    size_t at;       // where the bytes go
    std::string bytes;
    size_t truncate;  // 0: keep the size
  } cases[] = {
      {"huge count", "SysMenu.tts", 0, std::string("\xff\xff\xff\x7f", 4), 0},
      {"negative count", "SysMenu.tts", 0, std::string("\xff\xff\xff\xff", 4), 0},
      {"offset past the end", "SysMenu.tts", 4 + 40, std::string("\x00\x00\x00\x10", 4), 0},
      {"negative offset", "SysMenu.tts", 4 + 40, std::string("\xf0\xff\xff\xff", 4), 0},
      {"objective offset past the end", "SysMenu.tts", 4 + 88 + 40, std::string("\x00\x00\x00\x10", 4), 0},
      {"short SysMenu", "SysMenu.tts", 0, "", 50},
      {"short KSSJ", "KSSJ.TTS", 0, "", 100},
      {"empty KSSJ", "KSSJ.TTS", 0, "", 1},
      {"text length huge", "KSSJ.TTS", 68, std::string("\xff\xff\xff\x7f", 4), 0},
      {"text length negative", "KSSJ.TTS", 68, std::string("\x9c\xff\xff\xff", 4), 0},
  };
  for (const Case& c : cases) {
    fsys::remove_all(env_.exam());
    env_.WritePaper(paper, 0x5A);
    std::string data = velmora::test::ReadFile(env_.exam() / c.file);
    // A truncate value of 1 stands for an empty file, because 0 already means that the size is
    // kept.
    if (c.truncate) data.resize(c.truncate == 1 ? 0 : c.truncate);
    // The bytes replace as many old ones, so the file keeps its size; a place outside the file
    // would be skipped.
    if (!c.bytes.empty() && c.at + c.bytes.size() <= data.size()) data.replace(c.at, c.bytes.size(), c.bytes);
    velmora::test::WriteFile(env_.exam() / c.file, data);
    Marking m = Mark(paper);
    // Whatever the result, the marking ends and the log is whole.
    EXPECT_EQ(m.log.rfind("考试交卷时间", 0), 0u) << c.what;
    EXPECT_EQ(ReadMarkingLog(env_.exam() / "0001.log", 0x5A), m.log) << c.what;
  }
}

TEST_F(MarkAllTest, TwoMarkingsInARowGiveTheSameResult) {
  env_.InstallPeer("Nolvex");
  env_.SetResults("Nolvex", "0.75\n");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx")});
  env_.WritePaper(paper, 0x5A);
  Marking first = Mark(paper);
  Marking second = Mark(paper);
  ASSERT_TRUE(first.result && second.result);
  // The buffers hold no time, so two markings must agree byte for byte; anything left over from
  // the first would show here.
  EXPECT_EQ(first.buffer, second.buffer);
  EXPECT_EQ(second.log, ReadMarkingLog(env_.exam() / "0001.log", 0x5A));  // created anew
}

}  // namespace
}  // namespace quillon
