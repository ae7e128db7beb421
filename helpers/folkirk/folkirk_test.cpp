// Folkirk loaded by name: question resets and the exam-folder backup.
#include "helpers/folkirk/folkirk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "helpers/squale/folder_tree_testutil.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace {

namespace fsys = std::filesystem;

// Read-only means here that the owner's write bit is missing; the bits of group and others do not
// count.
bool IsReadOnly(const fsys::path& p) { return (fsys::status(p).permissions() & fsys::perms::owner_write) == fsys::perms::none; }

// Clearing the whole record first keeps folderName zero-terminated, because strncpy copies at most
// 259 of its 260 bytes and adds no zero to a text that fills them.
ExamQuestionItem Item(int32_t kind, const char* folder) {
  ExamQuestionItem item;
  std::memset(&item, 0, sizeof item);
  item.categoryType = 4;
  item.kind = kind;
  std::strncpy(item.folderName, folder, sizeof item.folderName - 1);
  return item;
}

// Stand-ins for question applications: copies of sleep under their names,
// in a folder that every user may enter.
class Programs {
 public:
  Programs() {
    char tmpl[] = "/tmp/folkirk-apps-XXXXXX";
    folder_ = mkdtemp(tmpl);
    // mkdtemp creates the folder for its owner alone (0700). Opening it to 0755 lets the process
    // that runs as another user start a program from it.
    fsys::permissions(folder_, fsys::perms::all & ~fsys::perms::others_write & ~fsys::perms::group_write);
  }
  ~Programs() {
    for (auto& p : started_) {
      // Each program is ended and waited for before its file is removed; the wait is limited to
      // five seconds.
      p.Terminate();
      p.Wait(5000);
    }
    std::error_code ec;
    // The error_code form reports failure without throwing, which matters inside a destructor.
    fsys::remove_all(folder_, ec);
  }
  std::string Make(const std::string& name) {
    auto path = folder_ / name;
    // copy_file fails when the target exists, so a second request for a name reuses the first
    // copy. Names that differ only in case are separate files on a case-sensitive file system.
    if (!fsys::exists(path)) fsys::copy_file("/bin/sleep", path);
    return path.string();
  }
  // The program sleeps for 60 seconds, far longer than the waits in the tests, so an earlier end
  // shows that it was terminated. A failed start is reported and stored as an empty Process, so
  // that there is still something to return.
  platform::process::Process& Start(const std::string& name) {
    auto p = platform::process::Start({Make(name), "60"});
    EXPECT_TRUE(p.has_value()) << name;
    started_.push_back(p.value_or(platform::process::Process()));
    return started_.back();
  }

 private:
  fsys::path folder_;
  std::deque<platform::process::Process> started_;  // references stay valid
};

// Each test gets a fresh root with an unpacked paper, a backup made by the library itself, and a
// snapshot of the Word folder to compare with after a reset.
class FolkirkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Folkirk.dll")) << library_.error();
    folkirk_ = library_.Function<FolkirkFunction>("Folkirk");
    backup_ = library_.Function<BackupScrollFunction>("BackupScroll");
    ASSERT_TRUE(folkirk_ && backup_);
    // The paper as unpacked, and its backup beside it.
    velmora::test::WriteFile(Exam("Word/test.doc"), "original doc");
    velmora::test::WriteFile(Exam("Word/pic/a.bmp"), "picture");
    velmora::test::WriteFile(Exam("Word/locked.txt"), "read-only original");
    velmora::test::WriteFile(Exam("Excel/book.xls"), "book");
    // The attribute is set before the backup is taken, so the backup has to deal with a read-only
    // source file.
    fsys::permissions(Exam("Word/locked.txt"), fsys::perms::owner_write, fsys::perm_options::remove);
    ASSERT_TRUE(backup_("D:\\KS\\EXAM\\0001", "D:\\KS\\HLBACKUP\\0001"));
    // The snapshot covers Word alone; edits in the Excel folder therefore do not disturb the
    // comparison.
    original_ = helpers::FolderTree(Exam("Word"));
  }
  fsys::path Exam(const std::string& rel) { return root_.drive('d') / "KS/EXAM/0001" / rel; }
  fsys::path Backup(const std::string& rel) { return root_.drive('d') / "KS/HLBACKUP/0001" / rel; }
  // What a candidate does to the question folder.
  void Work() {
    fsys::permissions(Exam("Word/locked.txt"), fsys::perms::owner_write, fsys::perm_options::add);
    // The edits cover a changed file, an added file, an added folder, an added read-only file, and
    // a change in a neighbouring question that a reset must leave alone.
    velmora::test::WriteFile(Exam("Word/test.doc"), "edited doc");
    velmora::test::WriteFile(Exam("Word/new.txt"), "added");
    velmora::test::WriteFile(Exam("Word/pic/more/b.bmp"), "added");
    velmora::test::WriteFile(Exam("Word/readonly-new.txt"), "added");
    fsys::permissions(Exam("Word/readonly-new.txt"), fsys::perms::owner_write, fsys::perm_options::remove);
    velmora::test::WriteFile(Exam("Excel/book.xls"), "edited book");
  }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  FolkirkFunction folkirk_ = nullptr;
  BackupScrollFunction backup_ = nullptr;
  std::map<std::string, std::string> original_;
};

TEST_F(FolkirkTest, BackupCopiesTheWholeFolder) {
  EXPECT_EQ(helpers::FolderTree(Backup("")), helpers::FolderTree(Exam("")));
  // Copying clears the read-only attribute of the source entries.
  EXPECT_FALSE(IsReadOnly(Exam("Word/locked.txt")));
  // The copy is writable too, because the source attribute is cleared before the file is copied.
  EXPECT_FALSE(IsReadOnly(Backup("Word/locked.txt")));
  // A chain that cannot be created.
  velmora::test::WriteFile(root_.drive('d') / "file", "x");
  // A plain file stands where the target's parent folder would have to be, so the chain cannot be
  // created.
  EXPECT_FALSE(backup_("D:\\KS\\EXAM\\0001", "D:\\file\\sub"));
}

TEST_F(FolkirkTest, ResetRestoresOnlyTheQuestionFolder) {
  // The spellings cover a plain name, a trailing separator and a different case; all three must
  // reach the same folder.
  for (const char* name : {"Word", "Word\\", "word"}) {
    SCOPED_TRACE(name);
    Work();
    // The previous pass cleared this attribute in the backup. Unless it is set again, the check of
    // the backup below would prove nothing after the first pass.
    fsys::permissions(Backup("Word/locked.txt"), fsys::perms::owner_write, fsys::perm_options::remove);
    EXPECT_TRUE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001\\", Item(1, name)));
    EXPECT_EQ(helpers::FolderTree(Exam("Word")), original_);
    EXPECT_FALSE(IsReadOnly(Exam("Word/locked.txt")));   // copied back as normal
    EXPECT_FALSE(IsReadOnly(Backup("Word/locked.txt")));  // and the backup lost the attribute
    EXPECT_EQ(velmora::test::ReadFile(Exam("Excel/book.xls")), "edited book");  // other questions stay
  }
}

TEST_F(FolkirkTest, ResetEndsTheApplicationsOfItsKind) {
  Programs programs;
  auto& word1 = programs.Start("WINWORD.EXE");
  // The lower-case copy shows that image names are matched without regard to case.
  auto& word2 = programs.Start("winword.exe");
  auto& excel = programs.Start("EXCEL.EXE");
  auto& frontpage = programs.Start("FRONTPG.EXE");
  auto& dreamweaver = programs.Start("Dreamweaver.exe");

  EXPECT_TRUE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001", Item(1, "Word")));
  // A wait that times out means that the program is still running.
  EXPECT_EQ(word1.Wait(300), platform::process::kWaitTimeout);  // kind 1 ends nothing

  Work();
  EXPECT_TRUE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001", Item(3, "Word")));
  EXPECT_EQ(word1.Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  EXPECT_EQ(word2.Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  EXPECT_EQ(excel.Wait(300), platform::process::kWaitTimeout);
  EXPECT_EQ(helpers::FolderTree(Exam("Word")), original_);

  // Kind 31 names two programs and both must end, while Excel, which belongs to another kind,
  // keeps running.
  EXPECT_TRUE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001", Item(31, "Word")));
  EXPECT_EQ(frontpage.Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  EXPECT_EQ(dreamweaver.Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  EXPECT_EQ(excel.Wait(100), platform::process::kWaitTimeout);
}

TEST_F(FolkirkTest, ProcessesOfOtherUsersAreLeftRunning) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
  Programs programs;
  std::string word = programs.Make("WINWORD.EXE");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group changes first, since after setuid the process no longer has the right to change
    // it. _exit ends the child without running the exit handlers it inherited from the test
    // program.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    execl(word.c_str(), word.c_str(), "60", static_cast<char*>(nullptr));
    _exit(4);
  }
  // Only once it runs as WINWORD.EXE of the other user does the reset meet it.
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    for (const auto& p : platform::process::List())
      if (p.pid == pid) return p.uid == 65534 && p.exeName == "WINWORD.EXE";
    return false;
  }));
  EXPECT_TRUE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001", Item(2, "Word")));
  // This leaves time for a wrongly sent termination to take effect before the check.
  usleep(200 * 1000);
  int status = 0;
  // With WNOHANG, waitpid returns 0 for a child that has not ended; had the reset killed it, the
  // call would return its pid.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);  // still running
  kill(pid, SIGKILL);
  // Collecting the child leaves no zombie behind for later tests.
  waitpid(pid, &status, 0);
}

TEST_F(FolkirkTest, FolderNamesThatLeaveThePaperAreRefused) {
  // The folder is edited first so that a reset that ran by mistake would show up as lost edits.
  Work();
  auto before = helpers::FolderTree(root_.drive('d'));
  // The names meet different rules: empty, a leading separator, a colon, or a component made only
  // of dots and spaces, alone or after a valid one.
  for (const char* name : {"", "..", "..\\..", "Word\\..\\..", "\\KS", "/tmp", "D:\\KS", "C:Word", ". ", "Word\\.\\"}) {
    EXPECT_FALSE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001", Item(2, name))) << name;
  }
  ExamQuestionItem unterminated = Item(2, "Word");
  // All 260 bytes are letters, which would make a valid name, so only the missing zero can cause
  // the refusal.
  std::memset(unterminated.folderName, 'a', sizeof unterminated.folderName);
  EXPECT_FALSE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001", unterminated));
  EXPECT_EQ(helpers::FolderTree(root_.drive('d')), before);
}

TEST_F(FolkirkTest, LinksInTheQuestionFolderAreRemovedNotFollowed) {
  velmora::test::WriteFile(root_.root() / "elsewhere/keep.txt", "keep");
  // The link is added after the backup was taken, so the restored folder must not contain it,
  // while the file behind it must survive.
  fsys::create_directory_symlink(root_.root() / "elsewhere", Exam("Word/link"));
  EXPECT_TRUE(folkirk_("D:\\KS\\HLBACKUP\\0001", "D:\\KS\\EXAM\\0001", Item(1, "Word")));
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "elsewhere/keep.txt"), "keep");
  EXPECT_EQ(helpers::FolderTree(Exam("Word")), original_);
}

}  // namespace
