// CQbxFunction's and CQbxWindowsCtrl's file members: tree copies with their
// questions, tree deletion, the standard boxes, the name/value editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/tirrel/file_util_dialogs.h"
#include "base/tirrel/qbx_ctrl_vc.h"
#include "base/tirrel/qbx_function.h"
#include "base/tirrel/qbx_name_string_queue.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "platform/fs/fs.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace fsys = std::filesystem;
namespace pfs = platform::fs;
namespace ui = platform::ui;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

namespace {

// Gives each test a fresh drive C: with a small source tree, and a sink that records message boxes
// and plays back scripted answers. The root must be declared before the path taken from it, since
// members are initialised in that order.
class FileUtil : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ui::SetMessageSink(&sink_);
    WriteFile(c_ / "src" / "a.txt", "alpha");
    // 12345 bytes need more than two of the copy's 5120-byte blocks, so the last one is partial.
    WriteFile(c_ / "src" / "big.bin", std::string(12345, 'b'));
    WriteFile(c_ / "src" / "sub" / "b.txt", "beta");
    WriteFile(c_ / "src" / "sub" / "c.txt", "gamma");
    fsys::create_directories(c_ / "src" / "empty");
  }
  // The sink is a member of the fixture, so the former one must be put back before this object is
  // destroyed.
  void TearDown() override { ui::SetMessageSink(previous_); }

  velmora::test::TempRoot root_;
  fsys::path c_ = root_.drive('c');
  ui::RecordingSink sink_;
  ui::MessageSink* previous_ = nullptr;
};

TEST_F(FileUtil, CopiesATreeOverReadOnlyTargets) {
  // The old text is 14 bytes and the new one 5, so leftovers of the old file would show in the
  // comparison below.
  WriteFile(c_ / "dst" / "a.txt", "old and longer");
  pfs::SetAttributes("C:\\dst\\a.txt", pfs::kAttrReadOnly);
  ui::MemoryProgressBar bar(20000);
  CQbxCtrlVC progress;
  progress.SetCtrl(&bar);
  ASSERT_TRUE(CQbxFunction::CopyFiles("C:\\src", "C:\\dst", &progress, nullptr));
  EXPECT_EQ(velmora::test::Run({"diff", "-r", (c_ / "src").string(), (c_ / "dst").string()}), 0);
  EXPECT_EQ(pfs::GetAttributes("C:\\dst\\a.txt") & pfs::kAttrReadOnly, 0u);
  EXPECT_TRUE(fsys::is_directory(c_ / "dst" / "empty"));
  // The steps add up to the bytes of the four files, 12359; folders add nothing.
  EXPECT_EQ(bar.GetPos(), 5 + 12345 + 4 + 5);
  EXPECT_TRUE(sink_.boxes().empty());

  // A source that does not exist yields an empty list: the target folder is made and the copy
  // reports success.
  EXPECT_TRUE(CQbxFunction::CopyFiles("C:\\nothing", "C:\\fresh", nullptr, nullptr));
  EXPECT_TRUE(fsys::is_directory(c_ / "fresh"));
  EXPECT_TRUE(fsys::is_empty(c_ / "fresh"));
}

TEST_F(FileUtil, ALockedSourceIsAskedAboutAndYesStops) {
  // Opening without sharing makes every attempt to open the source fail for as long as this handle
  // lives.
  pfs::File lock;
  ASSERT_TRUE(lock.Open("C:\\src\\big.bin", pfs::kAccessRead, pfs::kShareNone, pfs::kOpenExisting));
  // No starts a second round of attempts and Yes ends the copy, which is why exactly two boxes are
  // expected.
  sink_.Script(ui::IDNO);
  sink_.Script(ui::IDYES);
  EXPECT_FALSE(CQbxFunction::CopyFiles("C:\\src", "C:\\dst", nullptr, "安装"));
  auto boxes = sink_.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  std::string text = "不能打开文件:" + CQbxFunction::GetFullPath("C:\\src\\big.bin") +
                     "。\r\n 如果要中止安装程序，请按“是”；否则请按“否”，重试操作。";
  EXPECT_EQ(boxes[0].text, text);
  EXPECT_EQ(boxes[0].title, "安装--错误信息");
  EXPECT_EQ(boxes[0].flags & 0xF, ui::MB_YESNO);
  EXPECT_NE(boxes[0].flags & ui::MB_ICONQUESTION, 0u);
  // The copy so far stays; the target being written was closed, empty.
  EXPECT_EQ(ReadFile(c_ / "dst" / "a.txt"), "alpha");
  EXPECT_EQ(ReadFile(c_ / "dst" / "big.bin"), "");
  EXPECT_FALSE(fsys::exists(c_ / "dst" / "sub"));
  // Opening without sharing would fail if the stopped copy still held the target open.
  pfs::File again;
  EXPECT_TRUE(again.Open("C:\\dst\\big.bin", pfs::kAccessWrite, pfs::kShareNone, pfs::kOpenExisting));
}

// No answer is scripted, so the box takes its default button. For the copy's question that is Yes,
// and one box is enough to end it; a default of No would retry without end.
TEST_F(FileUtil, AnUnansweredQuestionEndsTheCopy) {
  fsys::create_directories(c_ / "dst" / "a.txt");  // a folder where the file must go
  EXPECT_FALSE(CQbxFunction::CopyFiles("C:\\src", "C:\\dst", nullptr, nullptr));
  auto boxes = sink_.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("不能创建文件:", 0), 0u);
  EXPECT_EQ(boxes[0].title, "复制文件提示--错误信息");
}

TEST_F(FileUtil, CopyDialogRunsTheCopy) {
  EXPECT_TRUE(CQbxFunction::CopyFilesWithDlg("C:\\src", "D:\\copy", "正在复制", "复制"));
  EXPECT_EQ(ReadFile(root_.drive('d') / "copy" / "sub" / "c.txt"), "gamma");
  // CopyFiles returns false when a question was answered with Yes, so here the unscripted box took
  // its default and the dialog turned the result into false.
  EXPECT_FALSE(CQbxFunction::CopyFilesWithDlg("C:\\src", "Q:\\nowhere", "x", "y"));
}

// Deletion runs in listing order: a.txt goes, big.bin fails, and from there nothing more is
// removed.
TEST_F(FileUtil, TreeDeletionStopsAtAReadOnlyFileOrNot) {
  pfs::SetAttributes("C:\\src\\big.bin", pfs::kAttrReadOnly);
  EXPECT_FALSE(CQbxFunction::DeleteTree("C:\\src"));
  EXPECT_FALSE(fsys::exists(c_ / "src" / "a.txt"));  // listed before the read-only file
  EXPECT_TRUE(fsys::exists(c_ / "src" / "big.bin"));
  EXPECT_TRUE(fsys::exists(c_ / "src" / "sub" / "b.txt"));  // after it: kept
  // Unlike the call above, this one also removes the read-only file, so the whole tree is gone.
  EXPECT_TRUE(CQbxWindowsCtrl::DeleteTree("C:\\src"));
  EXPECT_FALSE(fsys::exists(c_ / "src"));

  WriteFile(c_ / "x" / "1.txt", "1");
  // The pattern matches what is inside the folder, so x itself stays.
  EXPECT_TRUE(CQbxFunction::DeleteTree("C:\\x\\*.*"));
  EXPECT_TRUE(fsys::is_directory(c_ / "x"));
  EXPECT_TRUE(fsys::is_empty(c_ / "x"));
  EXPECT_TRUE(CQbxFunction::DeleteTree("C:\\nothing"));
}

TEST_F(FileUtil, QuietCopyCountsFailures) {
  fsys::create_directories(c_ / "q");
  WriteFile(c_ / "q" / "a.txt", "old");
  pfs::SetAttributes("C:\\q\\a.txt", pfs::kAttrReadOnly);
  // The target comes first here and the source second. The two failures are b.txt and c.txt, whose
  // folder q\sub does not exist and is not made, while the read-only a.txt is overwritten.
  EXPECT_EQ(CQbxWindowsCtrl::CopyFiles("C:\\q", "C:\\src", "*.*", true), 2);  // sub\ is missing
  EXPECT_EQ(ReadFile(c_ / "q" / "a.txt"), "alpha");
  EXPECT_FALSE(fsys::exists(c_ / "q" / "empty"));
  // With the last argument false the files under sub are left out, so the missing q\sub causes no
  // failure.
  EXPECT_EQ(CQbxWindowsCtrl::CopyFiles("C:\\q", "C:\\src", "*.txt", false), 0);
  fsys::create_directories(c_ / "q" / "sub");
  // Once the subfolder exists, the same call as before copies its files too and counts no failure.
  EXPECT_EQ(CQbxWindowsCtrl::CopyFiles("C:\\q", "C:\\src", "*.*", true), 0);
  EXPECT_EQ(ReadFile(c_ / "q" / "sub" / "b.txt"), "beta");
  EXPECT_FALSE(CQbxWindowsCtrl::SetNewFont(nullptr, nullptr, "宋体", 9.0, false, false));
}

TEST_F(FileUtil, StandardBoxes) {
  sink_.Script(ui::IDYES);
  EXPECT_TRUE(CQbxFunction::CheckYesNo("继续吗?", nullptr));
  // Without a script the default button answers, which for CheckYesNo is the second one, the
  // opposite of the copy's question.
  EXPECT_FALSE(CQbxFunction::CheckYesNo("继续吗?", "标题"));  // the default button: No
  struct Case {
    int answer, result;
  } cases[] = {{ui::IDABORT, 1}, {ui::IDRETRY, 0}, {ui::IDIGNORE, -1}};
  for (const Case& c : cases) {
    sink_.Script(c.answer);
    EXPECT_EQ(CQbxFunction::CheckAbortRetryIgnore("?", nullptr), c.result);
  }
  EXPECT_EQ(CQbxFunction::MsgBox("完成", nullptr), ui::IDOK);
  auto boxes = sink_.boxes();
  // One box per call, in call order: two Yes/No, three Abort/Retry/Ignore, then the plain message
  // at index 5.
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_EQ(boxes[0].title, "确认对话框");
  EXPECT_EQ(boxes[1].title, "标题");
  EXPECT_EQ(boxes[0].flags, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2 | ui::MB_TOPMOST);
  EXPECT_EQ(boxes[2].flags & 0xF, ui::MB_ABORTRETRYIGNORE);
  EXPECT_EQ(boxes[5].title, "提示对话框");
}

// A name/value editor that changes what it is given.
class ScriptedEditor : public ui::Questions {
 public:
  // Records the rows as received before changing them. The erase needs at least one row, so the
  // list under test must not be empty.
  bool EditNameValues(std::string_view title, std::vector<std::pair<std::string, std::string>>& items) override {
    seenTitle = title;
    seen = items;
    items.erase(items.begin());                // delete the first name
    items.push_back({" KEEP ", "新值"});      // an existing name, other spelling
    items.push_back({"added", "1"});
    return answer;
  }
  bool answer = false;
  std::string seenTitle;
  std::vector<std::pair<std::string, std::string>> seen;
};

// The list starts as gone=x, keep=old. The editor drops "gone", leaves the old "keep" row and
// appends " KEEP " and "added". The later row wins, so the list ends with KEEP and added, although
// the editor reported Cancel.
TEST(NameValueEditor, ChangesReachTheListEvenOnCancel) {
  CQbxNameStringQueue list;
  list.SetValue("gone", "x");
  list.SetValue("keep", "old");
  ScriptedEditor editor;
  ui::Questions* previous = ui::SetQuestions(&editor);
  EXPECT_FALSE(CQbxFunction::EditNameStringQueue(list, nullptr));
  EXPECT_EQ(editor.seenTitle, "名称量编辑");
  ASSERT_EQ(editor.seen.size(), 2u);
  EXPECT_EQ(editor.seen[1].second, "old");
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetValue("gone"), nullptr);
  EXPECT_STREQ(list.GetValue("keep"), "新值");
  EXPECT_STREQ(list.GetItemName(0), "KEEP");
  EXPECT_STREQ(list.GetValue("ADDED"), "1");
  editor.answer = true;
  // The second run starts from KEEP and added. The editor erases KEEP but appends it again under
  // another spelling, so it counts as kept and the list still holds two pairs.
  EXPECT_TRUE(CQbxFunction::EditNameStringQueue(list, "设置"));
  EXPECT_EQ(editor.seenTitle, "设置");
  ui::SetQuestions(previous);

  CQbxNameValueDlg dlg(list);
  EXPECT_TRUE(dlg.OnModifyAdd(" added ", "2"));
  EXPECT_TRUE(dlg.OnDeleteName("KEEP"));
  EXPECT_FALSE(dlg.OnDeleteName("none"));
  auto rows = dlg.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].second, "2");
}

// The ten bytes are cut to four, then a position of 6 lengthens the file again with two zero
// bytes. The expected text needs its explicit length because of those zeros.
TEST(QbxFunctionFiles, SetCurrentSizeCutsAndExtends) {
  velmora::test::TempRoot root;
  fsys::path path = root.root() / "f.bin";
  WriteFile(path, "0123456789");
  std::FILE* f = std::fopen(path.c_str(), "rb+");
  std::fseek(f, 4, SEEK_SET);
  EXPECT_TRUE(CQbxFunction::SetCurrentSize(f));
  std::fseek(f, 6, SEEK_SET);
  EXPECT_TRUE(CQbxFunction::SetCurrentSize(f));
  std::fclose(f);
  EXPECT_EQ(ReadFile(path), std::string("0123\0\0", 6));
  EXPECT_FALSE(CQbxFunction::SetCurrentSize(nullptr));
}

}  // namespace
