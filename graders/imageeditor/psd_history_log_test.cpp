// The history log: levelling, entries and sessions, and the operations
// kept for one document. The logs below are written from the log's
// description, one situation each.
#include "graders/imageeditor/psd_history_log.h"

#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Crlf;
using test::Exam;

// The closing backslash is needed: TakeSavedPart compares the folder with the logged "在" value and
// puts the file name directly behind it.
constexpr const char* kFolder = "D:\\KS\\0001\\PS1\\";
constexpr const char* kCopy = "D:\\KS\\COPY_R.txt";

// Reads a levelled text back into entries and gathers their titles. An entry without a title adds
// "", since GetEntryTitle clears its output first, so the size of the result is also the entry
// count.
std::vector<std::string> Titles(const std::string& levelled) {
  CPsdHistoryLog log;
  log.SetText(levelled);
  std::vector<std::string> titles;
  std::string title;
  for (int k = 1; k <= log.GetEntryCount(); ++k) {
    log.GetEntryTitle(k, title);
    titles.push_back(title);
  }
  return titles;
}

TEST(PsdHistoryLog, NormaliseLine) {
  EXPECT_EQ(CPsdHistoryLog::NormaliseLine(""), "");
  EXPECT_EQ(CPsdHistoryLog::NormaliseLine("文件 a.psd 已打开"), "\t文件 a.psd 已打开");
  // Two TABs and a leading "选择" or "存储" give two lines, title and detail; "打开" at the same depth
  // and "选择" one level deeper stay as they are.
  EXPECT_EQ(CPsdHistoryLog::NormaliseLine("\t\t选择 矩形选框 工具"), "\t选择 矩形选框 工具\n\t\t选择 矩形选框 工具");
  EXPECT_EQ(CPsdHistoryLog::NormaliseLine("\t\t存储"), "\t存储\n\t\t存储");
  EXPECT_EQ(CPsdHistoryLog::NormaliseLine("\t\t打开"), "\t\t打开");
  EXPECT_EQ(CPsdHistoryLog::NormaliseLine("\t\t\t选择: 是"), "\t\t\t选择: 是");
  EXPECT_EQ(CPsdHistoryLog::NormaliseLine("\t色相/饱和度"), "\t色相/饱和度");
}

TEST(PsdHistoryLog, FileNamesOfTitles) {
  struct Case {
    const char* title;
    const char* name;
  } cases[] = {
      {"10:00 文件 a.psd 已打开", "a.psd"},
      {"10:00 文件 我的 图.psd 已关闭", "我的 图.psd"},
      {"10:00 文件 a.psd", " a.psd"},  // neither mark: the rest as it is
      {"文件 a.psd 已打开", ""},       // "文件" at the start names nothing
      {"色相/饱和度", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameOfTitle(c.title), c.name) << c.title;
}

TEST(PsdHistoryLog, DocumentSteps) {
  // A number is taken as it stands, also a negative one. Without "选择 文档" the wording decides, and
  // a title that names neither direction gives 0.
  struct Case {
    const char* title;
    int step;
  } cases[] = {
      {"选择 文档 2", 2},  {"选择 文档 -1", -1}, {"选择 上一步 文档", -1},
      {"选择 下一步 文档", 1}, {"选择 某个 文档", 0}, {"色相/饱和度", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentStepOf(c.title), c.step) << c.title;
}

// Seven entries: 1 to 4 form the first session and 5 to 7 the second, with closes at 4 and 7. The
// first close saved the file and the second did not, which the save checks below rely on.
TEST(PsdHistoryLog, EntriesSessionsAndSaves) {
  const std::string text =
      "\t10:00 文件 a.psd 已打开\n\t\t打开\n"
      "\t色相/饱和度\n\t\t色相/饱和度\n\t\t\t色相: 20\n"
      "\t存储\n\t\t存储\n"
      "\t10:05 文件 a.psd 已关闭\n\t\t关闭\n\t\t\t存储: 是\n"
      "\t10:06 文件 a.psd 已打开\n\t\t打开\n"
      "\t图层 1 选择\n\t\t选择\n"
      "\t10:09 文件 a.psd 已关闭\n\t\t关闭\n\t\t\t存储: 否\n";
  CPsdHistoryLog log;
  log.SetText(text);
  ASSERT_EQ(log.GetEntryCount(), 7);
  // An entry runs from its one-TAB line up to the next such line, deeper lines included.
  EXPECT_EQ(log.GetEntry(2), "\t色相/饱和度\n\t\t色相/饱和度\n\t\t\t色相: 20\n");
  EXPECT_EQ(log.GetEntry(8), "");
  std::string title;
  EXPECT_FALSE(log.GetEntryTitle(0, title));
  EXPECT_EQ(log.GetOperationName(4), "关闭");
  EXPECT_EQ(log.CountOpenOperations(), 2);
  // Two sessions: the last close does not start a third.
  EXPECT_EQ(log.CountSessions(), 2);
  EXPECT_EQ(Titles(log.GetSessionText(1)),
            (std::vector<std::string>{"10:00 文件 a.psd 已打开", "色相/饱和度", "存储", "10:05 文件 a.psd 已关闭"}));
  EXPECT_EQ(Titles(log.GetSessionText(2)),
            (std::vector<std::string>{"10:06 文件 a.psd 已打开", "图层 1 选择", "10:09 文件 a.psd 已关闭"}));
  EXPECT_EQ(log.GetSessionText(3), "");
  EXPECT_TRUE(log.FindTitleBetween(1, 4, "存储"));
  EXPECT_FALSE(log.FindTitleBetween(3, 4, "存储"));  // strictly between
  // The search covers the entries after the given one: from 1 it finds the save at 3, from 3 the
  // close at 4 with "存储: 是", and from 4 just the close at 7 with "存储: 否".
  EXPECT_TRUE(log.IsSavedBeforeClose(1));   // the save entry
  EXPECT_TRUE(log.IsSavedBeforeClose(3));   // the close that saved
  EXPECT_FALSE(log.IsSavedBeforeClose(4));  // the last close did not save
  CPsdHistoryLog plain;
  plain.SetText("\t色相/饱和度\n\t\t色相/饱和度\n");
  EXPECT_EQ(plain.CountSessions(), 1);
}

TEST(PsdHistoryLog, ActivateDocument) {
  CPsdHistoryLog log;
  log.SetText("\t10:00 文件 a.psd 已打开\n\t\t打开\n\t10:01 文件 b.jpg 已打开\n\t\t打开\n\t\t\tD:\\b.jpg\n");
  // ExtractFileOperations parses this copy and writes its result into it; the log's own text is
  // not read.
  std::string detail = log.GetText();
  // Extraction keeps both names in its lists; activating a name moves it to
  // the end of the open list.
  ASSERT_TRUE(log.ExtractFileOperations("a.psd", "a.psd", detail, kFolder));
  EXPECT_EQ(log.OpenList(), (std::vector<std::string>{"a.psd", "b.jpg"}));
  // Number 1 is a.psd in the window list, which the move leaves in opening order. With two names
  // in it, 3 and 0 are out of range.
  EXPECT_TRUE(log.ActivateDocument(1));
  EXPECT_EQ(log.OpenList(), (std::vector<std::string>{"b.jpg", "a.psd"}));
  EXPECT_FALSE(log.ActivateDocument(3));
  EXPECT_FALSE(log.ActivateDocument(0));
}

// The log files of one situation each, and what the extraction keeps.
struct LogCase {
  const char* what;
  const char* open;
  const char* save;
  // Written with "\n" and passed through Crlf before it is stored. Lines without TABs are titles
  // that NormaliseLine moves to level 1.
  const char* log;
  std::vector<std::string> kept;  // entry titles; empty: Load fails
  const char* message;            // the last hook message when Load fails
};

// Two rows traced: in the document switch row, opening b.jpg makes the window number 2, so 亮度/对比度
// is dropped; "上一步" gives 2 - 1 = 1, a.psd is active again and 曲线 is kept, but not the switch
// itself. In the restart row, the editor's start keeps the entries up to 存储, drops 曲线 and empties
// the lists; the second opening begins a new segment that its close confirms.
const LogCase kLogCases[] = {
    {"opened, edited, closed under the save name", "a.psd", "a.psd",
     "10:00 Photoshop 已启动\n"
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t\t\tD:\\KS\\0001\\PS1\\a.psd\n"
     "\t色相/饱和度\n\t\t色相/饱和度\n\t\t\t色相: 20\n"
     "\t\t选择 矩形选框 工具\n"
     "10:05 文件 a.psd 已关闭\n\t\t关闭\n\t\t\t存储: 是\n"
     "10:06 Photoshop 退出\n",
     {"10:00 文件 a.psd 已打开", "色相/饱和度", "选择 矩形选框 工具", "10:05 文件 a.psd 已关闭"},
     ""},
    {"another document between, then back with a document switch", "a.psd", "a.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n"
     "\t色阶\n\t\t色阶\n"
     "10:01 文件 b.jpg 已打开\n\t\t打开\n"
     "\t亮度/对比度\n\t\t亮度/对比度\n"
     "\t\t选择 上一步 文档\n"
     "\t曲线\n\t\t曲线\n"
     "10:05 文件 a.psd 已关闭\n\t\t关闭\n",
     {"10:00 文件 a.psd 已打开", "色阶", "曲线", "10:05 文件 a.psd 已关闭"},
     ""},
    {"still open at the end, never saved", "a.psd", "a.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t色阶\n\t\t色阶\n",
     {},
     "the file which required to open didn't opened!"},
    {"anytype: b.jpg opened, closed as b.psd", "b.jpg", "anytype",
     "10:00 文件 b.jpg 已打开\n\t\t打开\n\t色阶\n\t\t色阶\n10:05 文件 b.psd 已关闭\n\t\t关闭\n",
     {"10:00 文件 b.jpg 已打开", "色阶", "10:05 文件 b.psd 已关闭"},
     ""},
    {"closed under another name does not count", "a.psd", "c.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t色阶\n\t\t色阶\n10:05 文件 a.psd 已关闭\n\t\t关闭\n",
     {},
     "the file which required to open didn't opened!"},
    {"saved as JPEG (upper-case format) in the answer folder, rule says jpg", "a.psd", "a.JPG",
     "10:00 文件 a.psd 已打开\n\t\t打开\n"
     "\t色阶\n\t\t色阶\n"
     "\t\t存储\n\t\t\t在: d:\\ks\\0001\\ps1\\\n\t\t\t为: JPEG\n"
     "\t曲线\n\t\t曲线\n",
     {"10:00 文件 a.psd 已打开", "色阶", "存储"},
     ""},
    {"saved as JPEG into another folder", "a.psd", "a.jpg",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t色阶\n\t\t色阶\n"
     "\t\t存储\n\t\t\t在: D:\\KS\\\n\t\t\t为: JPEG\n",
     {},
     "the file which required to open didn't opened!"},
    {"saved under another base name", "a.psd", "b.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t色阶\n\t\t色阶\n"
     "\t\t存储\n\t\t\t在: D:\\KS\\0001\\PS1\\B.psd\n",
     {"10:00 文件 a.psd 已打开", "色阶", "存储"},
     ""},
    {"plain save, then the editor restarted and the file edited again", "a.psd", "a.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t色阶\n\t\t色阶\n\t\t存储\n"
     "\t曲线\n\t\t曲线\n"
     "10:10 Photoshop 已启动\n"
     "10:11 文件 a.psd 已打开\n\t\t打开\n\t亮度/对比度\n\t\t亮度/对比度\n"
     "10:15 文件 a.psd 已关闭\n\t\t关闭\n",
     {"10:00 文件 a.psd 已打开", "色阶", "存储", "10:11 文件 a.psd 已打开", "亮度/对比度", "10:15 文件 a.psd 已关闭"},
     ""},
    {"a switch to a document that was never opened", "a.psd", "a.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t\t选择 文档 3\n",
     {},
     "the file which need to move not exist!"},
    {"a switch past the largest number (once an overflow)", "a.psd", "a.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t\t选择 文档10000000000\n",
     {},
     "the file which need to move not exist!"},
    {"a switch below the smallest number", "a.psd", "a.psd",
     "10:00 文件 a.psd 已打开\n\t\t打开\n\t\t选择 文档-10000000000\n",
     {},
     "the file which need to move not exist!"},
    {"closes without opens", "a.psd", "a.psd",
     "10:05 文件 a.psd 已关闭\n\t\t关闭\n10:06 文件 a.psd 已关闭\n\t\t关闭\n",
     {},
     "the file which required to open didn't opened!"},
    {"an empty log", "a.psd", "a.psd", "", {}, "this question not answer!"},
    {"blank lines only", "a.psd", "a.psd", "\n\n\n", {}, "this question not answer!"},
    {"garbage without tabs or marks", "a.psd", "a.psd", "\x01\x02\xff\xfe garbage\n\x81", {},
     "the file which required to open didn't opened!"},
};

TEST(PsdHistoryLog, LoadKeepsTheOperationsOnTheDocument) {
  for (const LogCase& c : kLogCases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so that the last message read below belongs to this row.
    Exam exam;
    Exam::Write(kCopy, Crlf(c.log));
    CPsdHistoryLog log;
    std::string detail;
    bool loaded = log.Load(kCopy, c.open, c.save, detail, kFolder);
    // A row expects success exactly when it lists kept titles, because Load fails when nothing is
    // left.
    EXPECT_EQ(loaded, !c.kept.empty());
    if (loaded) {
      EXPECT_EQ(Titles(detail), c.kept);
    } else {
      // back() on an empty vector is undefined, hence ASSERT: it leaves the test at once, and the
      // rows after it are not run.
      ASSERT_FALSE(exam.Hooked().empty());
      // Just the last message is compared: a failed switch reports in ActivateDocument and again
      // in ExtractFileOperations, and the row names the second.
      EXPECT_EQ(exam.Hooked().back(), c.message);
    }
  }
}

TEST(PsdHistoryLog, LoadRefusesWhatItCannotRead) {
  Exam exam;
  CPsdHistoryLog log;
  std::string detail;
  EXPECT_FALSE(log.Load(kCopy, "", "a.psd", detail, kFolder));
  // This test writes no log, so the copy is absent; a folder in its place gives the same message.
  EXPECT_FALSE(log.Load(kCopy, "a.psd", "a.psd", detail, kFolder));
  EXPECT_FALSE(log.Load("D:\\KS", "a.psd", "a.psd", detail, kFolder));  // a folder
  EXPECT_EQ(exam.Hooked(), (std::vector<std::string>{"the file which is operated is null!", "no special file exist!",
                                                     "no special file exist!"}));
}

// Five entries, with saves at 2 and 4: the first has no parameters, the second a folder and a
// format. A part ends at the last save that counts, hence the sizes 2 and 4, and 曲线 at 5 is in
// neither.
TEST(PsdHistoryLog, TakeSavedPart) {
  const std::string segment =
      "\t10:00 文件 a.psd 已打开\n\t\t打开\n"
      "\t存储\n\t\t存储\n"
      "\t色阶\n\t\t色阶\n"
      "\t存储\n\t\t存储\n\t\t\t在: D:\\KS\\0001\\PS1\\\n\t\t\t为: JPEG\n"
      "\t曲线\n\t\t曲线\n";
  // entries is compared when result is 1. "a.gif" shares the base "a" with the image, but "jpeg"
  // does not contain "gif", so no save counts.
  struct Case {
    const char* save;
    const char* folder;
    int result;
    size_t entries;
  } cases[] = {
      {"a.psd", kFolder, 1, 2},                 // the plain save (no "在")
      {"a.jpg", kFolder, 1, 4},                 // the JPEG save into the folder
      {"a.jpg", "D:\\KS\\0002\\", 0, 0},
      {"a.gif", kFolder, 0, 0},
      {"anytype", kFolder, 1, 4},               // both count; the last one ends the part
      {"anytype", "D:\\other\\", 1, 2},         // only the save without parameters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    CPsdHistoryLog log;
    std::string out;
    EXPECT_EQ(log.TakeSavedPart(segment, "a.psd", c.save, c.folder, out), c.result);
    // out is not written when the result is 0, so its size is checked on success alone.
    if (c.result) {
      EXPECT_EQ(Titles(out).size(), c.entries);
    }
  }
  CPsdHistoryLog log;
  std::string out;
  EXPECT_EQ(log.TakeSavedPart("", "a.psd", "a.psd", kFolder, out), 0);
}

TEST(PsdHistoryLog, NameLists) {
  Exam exam;
  std::vector<std::string> list;
  EXPECT_FALSE(AppendFileName(list, ""));
  EXPECT_TRUE(AppendFileName(list, "a"));
  EXPECT_TRUE(AppendFileName(list, "b"));
  EXPECT_TRUE(RemoveFileName(list, "a"));
  EXPECT_EQ(list, std::vector<std::string>{"b"});
  // "a" went out with the first removal, so this one fails and leaves the list as it is.
  EXPECT_FALSE(RemoveFileName(list, "a"));
  // The single message comes from the second removal; refusing the empty name reports nothing.
  EXPECT_EQ(exam.Hooked(), std::vector<std::string>{"this file not open!"});
}

}  // namespace
}  // namespace lumbrel
