// The file and folder items on a tree made with real tools (cp, mv, mkdir,
// chmod, setfattr, zip), and the line log of the marker.
#include "graders/office/hestlor/mark_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "platform/desktop/special_folders.h"
#include "platform/fs/fs.h"
#include "tests/testkit/outside_file.h"
#include "tests/testkit/scoped_env.h"

namespace hestlor::test {
namespace {

class FileItems : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    velmora::test::WriteFile(InAnswer("a.txt"), "123456789");
    Tool({"mkdir", InAnswer("b.txt")});
    velmora::test::WriteFile(InAnswer("sub/c.txt"), "c");
    velmora::test::WriteFile(InAnswer("hidden.txt"), "h");
    Tool({"setfattr", "-n", "user.DOSATTRIB", "-v", "\"0x2\"", InAnswer("hidden.txt")});
    velmora::test::WriteFile(InAnswer("ro.txt"), "r");
    Tool({"chmod", "444", InAnswer("ro.txt")});
    Tool({"cp", InAnswer("a.txt"), InAnswer("copy.txt")});
    velmora::test::WriteFile(InAnswer("old.txt"), "moved");
    Tool({"mv", InAnswer("old.txt"), InAnswer("new.txt")});
    Tool({"mkdir", InAnswer("olddir")});
    Tool({"mv", InAnswer("olddir"), InAnswer("newdir")});
    velmora::test::WriteFile(InAnswer("note.txt"), "a b\r\n\"abc\"\tdef");
    velmora::test::WriteFile(InAnswer("src/1.txt"), "1");
    velmora::test::WriteFile(InAnswer("src/2.txt"), "2");
    velmora::test::WriteFile(InAnswer("src/deep/3.dat"), "3");
    velmora::test::WriteFile(InAnswer("other/4.txt"), "4");
    velmora::test::WriteFile(InAnswer("文件/五.txt"), "5");
    velmora::test::WriteFile(InAnswer("我的 Y.lnk"), "L");
    Zip("x.zip", "src");
    Zip("cn.zip", "文件");
    velmora::test::WriteFile(InAnswer("fake.zip"), "not an archive, src/1.txt src/2.txt");
    // A named pipe with no writer: reading it would wait for ever.
    Tool({"mkfifo", InAnswer("fifo.txt")});
  }

  // An archive of a folder of the answer folder (names GBK) made by zip
  // from the answer folder, so that its names are folder/...
  static void Zip(const std::string& archive, const std::string& folder) {
    std::error_code ignored;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(InAnswer(""));
    velmora::test::Run({"zip", "-qr", Utf8(archive), Utf8(folder)});
    std::filesystem::current_path(cwd, ignored);
  }
};

TEST_F(FileItems, RuleLinesOnTheTree) {
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"ExistFile(a.txt)", 1},
      {"ExistFile", 1},
      {"existfile(A.TXT)", 1},
      {"CreateFile(*.txt)", 1},
      {"ExistFile(a.txt, CRC=CBF43926)", 1},
      {"ExistFile(a.txt, CRC=cbf43926)", 1},
      {"ExistFile(a.txt, CRC=12345678)", 0},
      {"ExistFile(missing.txt, CRC=CBF43926)", 0},
      {"ExistFile(a.txt, b.txt)", 0.5},
      {"ExistFile(sub\\c.txt, sub/c.txt)", 1},
      {"ExistFile(文件\\五.txt)", 1},
      {"NotExistFile(b.txt)", 1},
      {"DeleteFile(a.txt)", 0},
      {"NotExistFile(old.txt, a.txt)", 0.5},
      {"ExistDir(sub, b.txt)", 1},
      {"ExistDir(a.txt)", 0},
      {"NotExistDir(olddir)", 1},
      {"NotExistDir(olddir, a.txt)", 1},
      {"NotExistDir(sub, a.txt)", 0.5},
      {"DeleteDir(sub)", 0},
      {"StrictDeleteFile(sub\\gone.txt)", 1},
      {"StrictDeleteFile(gonedir\\gone.txt)", 0},
      {"StrictDeleteFile(sub\\c.txt)", 0},
      {"StrictDeleteFolder(olddir)", 1},
      {"StrictDeleteFolder(sub)", 0},
      {"FileAttr(ro.txt=+R-H)", 1},
      {"FileAttr(hidden.txt=+R-H)", 0},
      {"FileAttr(hidden.txt=+h-r)", 1},
      {"FileAttr(sub=+D, a.txt=-D-R)", 1},
      {"FileAttr(hidden.txt=+H+X)", 1},
      {"FileAttr(missing.txt=+R)", 0},
      // Files made and copied here carry the archive mark Windows gives
      // them; one whose attributes were set without it has none, nor has a
      // folder.
      {"FileAttr(a.txt=+A)", 1},
      {"FileAttr(copy.txt=+A, new.txt=+A)", 1},
      {"FileAttr(a.txt=-A)", 0},
      {"FileAttr(hidden.txt=-A)", 1},
      {"FileAttr(sub=-A)", 1},
      {"FileCopy(a.txt, copy.txt)", 1},
      {"CopyFile(a.txt, note.txt)", 0},
      {"FileCopy(a.txt)", 0},
      {"FileMove(old.txt, new.txt)", 1},
      {"RenFile(a.txt, copy.txt)", 0},
      {"FileMove(old.txt, new.txt, x)", 0},
      {"FileMove(old.txt, CRC=1, new.txt, CRC=0)", 0},
      {"FileMove(new.txt, CRC=1)", 0},
      {"DirMove(olddir, newdir)", 1},
      {"RenDir(sub, newdir)", 0},
      {"FileContent(F=note.txt, IncludeText=abc)", 1},
      {"FileContent(F=note.txt, Text=ababcdef)", 1},
      {"FileContent(F=note.txt, Text=abc, IncludeText=bcd)", 1},
      {"FileContent(F=note.txt, IncludeText=xyz)", 0},
      {"FileContent(F=missing.txt, IncludeText=a)", 0},
      {"ZipFile(x.zip, src, *.txt)", 1},
      {"ZipFile(x.zip, src, *.*)", 1},
      {"ZipFile(cn.zip, 文件, *.txt)", 1},
      {"ZipFile(x.zip, other, *.*)", 0},
      {"ZipFile(fake.zip, src, *.txt)", 0},
      {"ZipFile(x.zip, src)", 0},
      {"ZipFile(x.zip, src, *.none)", 0},
      {"ZipFile(missing.zip, src, *.txt)", 0},
      // A blank separates arguments as a comma does; a name with a blank
      // is written quoted.
      {"ExistFile(\"我的 Y.lnk\")", 1},
      {"ExistFile(我的 Y.lnk)", 0},
      // An empty quoted name is an argument, and no file has it.
      {"ExistFile(\"\")", 0},
      {"ExistFile(a.txt, \"\")", 0.5},
      // A pipe is no file that can be read: refused, never waited on.
      {"ExistFile(fifo.txt, CRC=0)", 0},
      {"FileContent(F=fifo.txt, IncludeText=a)", 0},
      {"FileCopy(fifo.txt, a.txt)", 0},
      {"FileCopy(a.txt, fifo.txt)", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << Utf8(c.line);
  }
  // The checksums of the move form as Python computes them.
  std::string crc;
  Tool({velmora::test::Python(), Peer(), "crc", InAnswer("new.txt")}, &crc);
  crc.resize(crc.find_last_not_of("\r\n") + 1);
  EXPECT_DOUBLE_EQ(Grade("&10 FileMove(old.txt, CRC=1, new.txt, CRC=" + crc + ")\r\n"), 1);
  EXPECT_DOUBLE_EQ(Grade("&10 FileMove(a.txt, CRC=CBF43926, new.txt, CRC=" + crc + ")\r\n"), 0);
}

// ZipFile asks for the files of a folder, which on Windows are its regular
// files: links (to files and folders, inside and outside, dangling), pipes
// and sockets planted in the folder are not files the archive must hold,
// and a link is never followed. A regular file the archive lacks still
// fails the rule.
TEST_F(FileItems, ZipFileCountsRegularFilesOnly) {
  velmora::test::OutsideFile outside(root_.root() / "outside" / "theirs.txt", "abc from someone else");
  velmora::test::WriteFile(InAnswer("mixed/a.txt"), "a");
  velmora::test::WriteFile(InAnswer("mixed/sub/b.txt"), "b");
  Zip("mixed.zip", "mixed");
  std::filesystem::create_symlink(outside.path(), InAnswer("mixed/link.txt"));
  std::filesystem::create_symlink("a.txt", InAnswer("mixed/inner.txt"));
  std::filesystem::create_symlink("gone.txt", InAnswer("mixed/dangling.txt"));
  std::filesystem::create_directory_symlink(outside.path().parent_path(), InAnswer("mixed/sub/linked"));
  std::filesystem::create_directory_symlink(outside.path().parent_path(), InAnswer("linkdir"));
  Tool({"mkfifo", InAnswer("mixed/pipe.txt")});
  Tool({velmora::test::Python(), "-c", "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])",
        InAnswer("mixed/socket.txt")});
  std::filesystem::create_directories(InAnswer("links"));
  std::filesystem::create_symlink(InAnswer("mixed/a.txt"), InAnswer("links/a.txt"));
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"ZipFile(mixed.zip, mixed, *.*)", 1},
      {"ZipFile(mixed.zip, mixed, *.txt)", 1},
      {"ZipFile(mixed.zip, mixed\\sub, *.*)", 1},
      // Nothing but links: no file at all.
      {"ZipFile(mixed.zip, links, *.*)", 0},
      {"ZipFile(mixed.zip, linkdir, *.*)", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << c.line;
  velmora::test::WriteFile(InAnswer("mixed/late.txt"), "late");
  EXPECT_DOUBLE_EQ(Grade("&10 ZipFile(mixed.zip, mixed, *.*)\r\n"), 0);
  EXPECT_TRUE(outside.Unchanged());
  EXPECT_FALSE(outside.WasRead());
}

// Makes path size bytes long (sparse): head at its start (what it held
// when head is empty), tail at its end.
void SparseFile(const std::string& path, uint64_t size, const std::string& head, const std::string& tail) {
  if (!head.empty()) velmora::test::WriteFile(path, head);
  std::filesystem::resize_file(path, size - tail.size());
  std::ofstream(path, std::ios::binary | std::ios::app) << tail;
  ASSERT_EQ(std::filesystem::file_size(path), size);
}

// Links a candidate made in the answer folder to files and folders outside
// it, and huge sparse files: the items cannot open them, as they cannot
// open a pipe, and nothing outside is read or changed. A file past the
// whole-file limit is refused by every item that reads files.
TEST_F(FileItems, LinksAndHugeFilesCannotBeOpened) {
  velmora::test::OutsideFile outside(root_.root() / "outside" / "theirs.txt", "abc from someone else");
  std::filesystem::create_symlink(outside.path(), InAnswer("link.txt"));
  std::filesystem::create_directory_symlink(outside.path().parent_path(), InAnswer("linked"));
  velmora::test::WriteFile(InAnswer("huge.txt"), "abc");
  std::filesystem::resize_file(InAnswer("huge.txt"), uint64_t{4} << 30);  // sparse
  velmora::test::WriteFile(InAnswer("theirs.txt"), "abc from someone else");
  // Files one byte past the whole-file limit, which the checksum and archive
  // items would read and find right, and an archive of exactly the limit
  // whose names lie at its end and across the end of a searched stretch.
  const uint64_t limit = platform::fs::kWholeFileLimit;
  SparseFile(InAnswer("over.txt"), limit + 1, "abc", "end");
  SparseFile(InAnswer("over2.txt"), limit + 1, "abc", "end");
  SparseFile(InAnswer("over.zip"), limit + 1, "PK src/1.txt src/2.txt src/deep/3.dat", "");
  std::string span = "PK";
  span.resize((size_t{1} << 20) - 4, '\0');
  span += "src/deep/3.dat";
  velmora::test::WriteFile(InAnswer("at.zip"), span);
  SparseFile(InAnswer("at.zip"), limit, "", "src/1.txt src/2.txt");
  std::string overCrc;
  Tool({velmora::test::Python(), Peer(), "crc", InAnswer("over.txt")}, &overCrc);
  overCrc.resize(overCrc.find_last_not_of("\r\n") + 1);
  const std::string overRule = "ExistFile(over.txt, CRC=" + overCrc + ")";
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"FileContent(F=theirs.txt, IncludeText=abc)", 1},  // the same text in a plain file
      {"FileContent(F=link.txt, IncludeText=abc)", 0},
      {"FileContent(F=linked\\theirs.txt, IncludeText=abc)", 0},
      {"FileContent(F=huge.txt, IncludeText=abc)", 0},
      {"ExistFile(theirs.txt, CRC=42098C89)", 1},
      {"ExistFile(link.txt, CRC=42098C89)", 0},
      {"ExistFile(linked\\theirs.txt, CRC=42098C89)", 0},
      {"FileCopy(theirs.txt, link.txt)", 0},
      {overRule.c_str(), 0},
      {"FileCopy(over.txt, over2.txt)", 0},
      {"ZipFile(over.zip, src, *.*)", 0},
      {"ZipFile(at.zip, src, *.*)", 1},
      {"ZipFile(at.zip, other, *.*)", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << c.line;
  EXPECT_TRUE(outside.Unchanged());
  EXPECT_FALSE(outside.WasRead());
}

TEST_F(FileItems, LineLogAndWeights) {
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("&2 ExistFile(a.txt, b.txt)\r\n", &log), 0.1);
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "考试文件夹中文件是否存在：\t完成50.00%\r\n");
  EXPECT_DOUBLE_EQ(Grade("&5 FileAttr(hidden.txt=+R-H)\r\n", &log), 0);
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "改文件属性是否正确：\t此项操作不正确！完成 0.00%\r\n");
  EXPECT_DOUBLE_EQ(Grade("&5 NotExistDir(sub, olddir)\r\n", &log), 0.25);
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "考试文件夹中文件夹是不否存在：\t此项操作正确完成50.00%\r\n");
  EXPECT_DOUBLE_EQ(Grade("&5 FileCopy(a.txt, copy.txt)\r\n&5 StrictDeleteFile(sub\\c.txt)\r\n", &log), 0.5);
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "文件拷贝是否正确：\t此项操作正确！完成100.00%\r\n完成 0.00%\r\n");
}

TEST_F(FileItems, UnknownItemScoresNothingAndSaysSoWhenVerbose) {
  std::string log;
  office::g_bShowMessages = true;
  EXPECT_DOUBLE_EQ(Grade("&5 ExistFiles(a.txt)\r\n&5 ExistFile(a.txt)\r\n", &log), 0.5);
  office::g_bShowMessages = false;
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "完成 0.00%\r\n考试文件夹中文件是否存在：\t完成100.00%\r\n");
  const auto boxes = boxes_.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, "错误");
  EXPECT_EQ(boxes[0].text.rfind("错误的阅卷格式", 0), 0u);
  EXPECT_EQ(boxes[1].title, "本行成绩");
}

// The desktop, favourites and Start menu as the client makes them at its
// start for the person's home: a folder made on the desktop counts there,
// and what the paper left there is not gone while nothing was done.
TEST_F(FileItems, DesktopItemsLookWhereThePersonWorks) {
  velmora::test::ScopedEnv env;
  const std::filesystem::path home = root_.root() / "home";
  env.Set("HOME", home.string());
  env.Set("XDG_CONFIG_HOME", std::nullopt);
  ASSERT_EQ(platform::desktop::InstallSpecialFolders(), 0);
  const std::filesystem::path desktop = home / "Desktop";
  Tool({"mkdir", (desktop / Utf8("新建文件夹")).string()});
  velmora::test::WriteFile(desktop / Utf8("旧.txt"), "left by the paper");
  velmora::test::WriteFile(home / Utf8("收藏夹") / Utf8("网址.url"), "[InternetShortcut]\r\nURL=http://a.test/\r\n");
  Tool({velmora::test::Python(), Peer(), "lnk", (home / Utf8("「开始」菜单") / "Y.lnk").string(),
        "C:\\WINDOWS\\notepad.exe"});
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"ExistDesktopDir(新建文件夹)", 1},
      {"DeleteDesktopDir(新建文件夹)", 0},
      {"ExistDesktopFile(旧.txt)", 1},
      {"DeleteDeskTopFile(旧.txt)", 0},
      {"ExistDesktopFile(a.txt)", 0},  // in the answer folder only
      {"ExistFavoriteFile(网址.url)", 1},
      {"DeleteFavoriteFile(网址.url)", 0},
      {"StartMenuShortCut(Y.lnk)", 1},
      {"DeleteStartMenuShortCut(Y.lnk)", 0},
      {"ProgramGroupShortCut(Y.lnk)", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << c.line;
}

// A text typed in the Linux text editor is saved in UTF-8 (mousepad with no
// byte order mark, other editors with one), in Notepad in GBK; the file's
// text counts in each, written here by Python's codecs.
TEST_F(FileItems, FileContentInEveryEncodingOfTheEditors) {
  const std::string text = "计算机等级考试 ABC";
  for (const char* codec : {"utf-8", "utf-8-sig", "gbk"}) {
    Tool({velmora::test::Python(), "-c", "import sys\nopen(sys.argv[1], 'wb').write(sys.argv[2].encode(sys.argv[3]))",
          InAnswer("typed.txt"), Utf8(text), codec});
    struct Case {
      std::string line;
      double r;
    } cases[] = {
        {"FileContent(F=typed.txt, Text=计算机等级考试ABC)", 1},  // blanks are not compared
        {"FileContent(F=typed.txt, IncludeText=等级考试)", 1},
        {"FileContent(F=typed.txt, Text=计算机等级考试)", 0},
        {"FileContent(F=typed.txt, IncludeText=计算机考试)", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade("&10 " + c.line + "\r\n"), c.r) << c.line << " " << codec;
  }
}

// Snapshot of every path under the answer folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string key = entry.path().string();
    files[key] = entry.is_regular_file() ? velmora::test::ReadFile(entry.path()) : "<dir>";
  }
  return files;
}

TEST_F(FileItems, BadInputChangesNothing) {
  velmora::test::WriteFile(root_.drive('D') / "secret.txt", "s");
  const auto before = Snapshot(InAnswer(""));
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      // ".." never leaves the drive: the drive's root is as far as it goes.
      {"ExistFile(..\\..\\..\\..\\..\\..\\etc\\passwd)", 0},
      {"NotExistFile(..\\..\\..\\..\\..\\..\\etc\\passwd)", 1},
      {"ExistFile(..\\..\\..\\..\\..\\secret.txt)", 1},
      {"ExistFile(C:\\x.txt)", 0},
      {"FileCopy(/etc/hostname, ..\\..\\..\\nothing)", 0},
      {"FileAttr(=+R)", 0},
      {"FileAttr(ro.txt)", 0},  // not written file=flags
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << c.line;

  // A file locked by another open: its checksum cannot be taken.
  platform::fs::File lock;
  ASSERT_TRUE(lock.Open("D:\\KS\\0001\\WIN1\\a.txt", platform::fs::kAccessRead | platform::fs::kAccessWrite,
                        platform::fs::kShareNone, platform::fs::kOpenExisting));
  EXPECT_DOUBLE_EQ(Grade("&10 ExistFile(a.txt, CRC=CBF43926)\r\n"), 0);
  EXPECT_DOUBLE_EQ(Grade("&10 FileCopy(a.txt, copy.txt)\r\n"), 0);
  lock.Close();
  EXPECT_EQ(Snapshot(InAnswer("")), before);
}

}  // namespace
}  // namespace hestlor::test
