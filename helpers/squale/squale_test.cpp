// The archive exports as their callers use them: loaded by name, Windows
// path texts, one call each.
#include "helpers/squale/squale.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "helpers/squale/lzari_coder.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "helpers/squale/folder_tree_testutil.h"
#include "helpers/squale/planted_links_testutil.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/unix_socket.h"
#include "tests/testkit/wait.h"

namespace {

namespace fsys = std::filesystem;
namespace fs = platform::fs;

class SqualeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Squale.dll")) << library_.error();
    compress_ = library_.Function<HlCompressFunction>("HlCompress");
    uncompress_ = library_.Function<HlUnCompressFunction>("HlUnCompress");
    ASSERT_NE(compress_, nullptr);
    ASSERT_NE(uncompress_, nullptr);
  }
  fsys::path D(const std::string& rel) { return root_.drive('d') / rel; }
  fsys::path C(const std::string& rel) { return root_.drive('c') / rel; }
  void MakePaper() {
    velmora::test::WriteFile(D("src/P1/a.txt"), "alpha");
    velmora::test::WriteFile(D("src/P1/sub/b.txt"), "beta");
    velmora::test::WriteFile(D("src/P1/empty.txt"), "");
  }
  const std::map<std::string, std::string> kPaper = {
      {"a.txt", "alpha"}, {"empty.txt", ""}, {"sub", "/"}, {"sub/b.txt", "beta"}};
  std::map<std::string, std::string> Under(const std::string& prefix) {
    std::map<std::string, std::string> m;
    if (prefix.empty()) {
      m = kPaper;
    } else {
      m[prefix] = "/";
      for (const auto& [k, v] : kPaper) m[prefix + "/" + k] = v;
    }
    return m;
  }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  HlCompressFunction compress_ = nullptr;
  HlUnCompressFunction uncompress_ = nullptr;
};

TEST_F(SqualeTest, EveryModeRoundTrips) {
  const struct {
    int32_t mode;
    bool merged, archiveKept;
  } kModes[] = {{1, true, false}, {100, false, false}, {101, true, false}, {102, true, true}, {201, false, true}};
  MakePaper();
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.mode);
    fs::RemoveTree("D:\\p");
    ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 0));
    EXPECT_TRUE(fsys::exists(C("arc/P1.HLC")));
    EXPECT_FALSE(fsys::exists(C("arc/P1.HLC.cmb")));
    EXPECT_EQ(helpers::FolderTree(D("src/P1")), kPaper);  // sources stay

    ASSERT_TRUE(uncompress_("C:\\arc\\P1.HLC", "D:\\p", m.mode));
    EXPECT_EQ(helpers::FolderTree(D("p")), Under(m.merged ? "" : "P1"));
    EXPECT_EQ(fsys::exists(C("arc/P1.HLC")), m.archiveKept);
  }
}

// A tree nested deeper than any path can name goes into the archive and
// comes out whole.
TEST_F(SqualeTest, TreesOfAnyDepthRoundTrip) {
  ASSERT_TRUE(velmora::test::MakeDeepChain(D("src/P1"), 2000, "bottom"));
  ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 0));
  ASSERT_TRUE(uncompress_("C:\\arc\\P1.HLC", "D:\\p", 201));
  EXPECT_EQ(velmora::test::ReadDeepChain(D("p/P1")), std::make_pair(2000, std::string("bottom")));
  EXPECT_EQ(velmora::test::ReadDeepChain(D("src/P1")), std::make_pair(2000, std::string("bottom")));
  velmora::test::RemoveDeepChain(D("src/P1"));
  velmora::test::RemoveDeepChain(D("p/P1"));
}

TEST_F(SqualeTest, FirstFolderMustBearTheArchiveName) {
  MakePaper();
  ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\X9.HLC", 0));
  for (int32_t mode : {1, 100, 201}) {
    EXPECT_FALSE(uncompress_("C:\\arc\\X9.HLC", "D:\\p", mode)) << mode;
    EXPECT_TRUE(helpers::FolderTree(D("p")).empty()) << mode;  // checked before anything is written
    EXPECT_TRUE(fsys::exists(C("arc/X9.HLC"))) << mode;
  }
  EXPECT_TRUE(uncompress_("C:\\arc\\X9.HLC", "D:\\p", 102));
  EXPECT_EQ(helpers::FolderTree(D("p")), kPaper);

  // The comparison ignores case; the archive path is found in any case too.
  ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\p1.hlc", 0));
  EXPECT_TRUE(uncompress_("c:\\ARC\\P1.HLC", "D:\\q\\", 1));
  EXPECT_EQ(helpers::FolderTree(D("q")), kPaper);
  EXPECT_FALSE(fsys::exists(C("arc/p1.hlc")));
}

TEST_F(SqualeTest, SingleFilesAreNotCompared) {
  velmora::test::WriteFile(D("f/answer.txt"), "answer");
  velmora::test::WriteFile(D("f/zero.txt"), "");
  ASSERT_TRUE(compress_("D:\\f\\answer.txt", "D:\\a\\Other.HLC", 0));
  ASSERT_TRUE(uncompress_("D:\\a\\Other.HLC", "D:\\out", 1));
  ASSERT_TRUE(compress_("D:\\f\\zero.txt", "D:\\a\\Z.HLC", 0));
  ASSERT_TRUE(uncompress_("D:\\a\\Z.HLC", "D:\\out", 1));
  EXPECT_EQ(helpers::FolderTree(D("out")), (std::map<std::string, std::string>{{"answer.txt", "answer"}, {"zero.txt", ""}}));
}

TEST_F(SqualeTest, MembersThatCannotBeCreatedAreSkippedOnlyInSkippingModes) {
  MakePaper();
  ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 0));
  fsys::create_directories(D("p/a.txt"));  // a folder where a file must go
  EXPECT_FALSE(uncompress_("C:\\arc\\P1.HLC", "D:\\p", 1));
  EXPECT_TRUE(fsys::exists(C("arc/P1.HLC")));
  EXPECT_TRUE(uncompress_("C:\\arc\\P1.HLC", "D:\\p", 101));
  EXPECT_EQ(helpers::FolderTree(D("p")).at("sub/b.txt"), "beta");
  EXPECT_FALSE(fsys::exists(C("arc/P1.HLC")));
}

TEST_F(SqualeTest, BadArchivesAreRefusedAndKept) {
  MakePaper();
  ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 0));
  std::string code = velmora::test::ReadFile(C("arc/P1.HLC"));

  // A pack with a hostile member name, coded properly.
  std::string hostile;
  auto i32 = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) hostile += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  };
  hostile += "evil";
  i32(0), i32(4), hostile += '\0', hostile += "..\\..\\..\\evil", i32(13), i32(0), i32(1);
  hostile += "This is a file list .", i32(21);
  velmora::test::WriteFile(root_.root() / "hostile.cmb", hostile);
  squale::CLzariCoder coder;
  ASSERT_TRUE(coder.EncodeFile((root_.root() / "hostile.cmb").string(), (root_.root() / "hostile.HLC").string()));

  const std::pair<const char*, std::string> kArchives[] = {
      {"truncated", code.substr(0, code.size() / 2)},
      {"header only", code.substr(0, 4)},
      {"short header", code.substr(0, 3)},
      {"size zero", std::string(4, '\0')},
      {"garbage", "\x10\x00\x00\x00garbage garbage garbage"},
      {"hostile", velmora::test::ReadFile(root_.root() / "hostile.HLC")},
  };
  for (const auto& [label, bytes] : kArchives) {
    velmora::test::WriteFile(C("bad/P1.HLC"), bytes);
    EXPECT_FALSE(uncompress_("C:\\bad\\P1.HLC", "D:\\dest\\x", 1)) << label;
    EXPECT_EQ(velmora::test::ReadFile(C("bad/P1.HLC")), bytes) << label;
    EXPECT_FALSE(fsys::exists(D("dest/x/P1.HLC.cmb"))) << label;
    EXPECT_TRUE(helpers::FolderTree(D("dest/x")).empty()) << label;
    EXPECT_EQ(helpers::FolderTree(D("dest")).size(), 1u) << label;
  }
}

TEST_F(SqualeTest, DeletedSourcesOnlyAfterTheArchiveIsWritten) {
  MakePaper();
  ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 1));
  EXPECT_TRUE(fsys::is_directory(D("src/P1")));
  EXPECT_TRUE(helpers::FolderTree(D("src/P1")).empty());
  ASSERT_TRUE(uncompress_("C:\\arc\\P1.HLC", "D:\\p", 1));
  EXPECT_EQ(helpers::FolderTree(D("p")), kPaper);

  // A file held open without sharing fails the pack; nothing is lost.
  MakePaper();
  fs::File held;
  ASSERT_TRUE(held.Open("D:\\src\\P1\\sub\\b.txt", fs::kAccessRead, fs::kShareNone, fs::kOpenExisting));
  EXPECT_FALSE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 1));
  held.Close();
  EXPECT_EQ(helpers::FolderTree(D("src/P1")), kPaper);
  EXPECT_FALSE(fsys::exists(C("arc/P1.HLC")));
  EXPECT_FALSE(fsys::exists(C("arc/P1.HLC.cmb")));
}

TEST_F(SqualeTest, ArchiveInsideItsSourceAndReplacement) {
  MakePaper();
  ASSERT_TRUE(compress_("D:\\src\\P1", "D:\\src\\P1\\P1.HLC", 0));
  velmora::test::WriteFile(D("src/P1/a.txt"), "changed");
  ASSERT_TRUE(compress_("D:\\src\\P1", "D:\\src\\P1\\P1.HLC", 0));  // replaces, leaves itself out
  ASSERT_TRUE(uncompress_("D:\\src\\P1\\P1.HLC", "D:\\p", 201));
  auto expected = Under("P1");
  expected["P1/a.txt"] = "changed";
  EXPECT_EQ(helpers::FolderTree(D("p")), expected);
}

TEST_F(SqualeTest, MissingSourceAndEmptyPaths) {
  velmora::test::WriteFile(C("arc/P1.HLC"), "old archive");
  EXPECT_FALSE(compress_("D:\\nothing", "C:\\arc\\P1.HLC", 0));
  EXPECT_FALSE(fsys::exists(C("arc/P1.HLC")));  // the old archive is gone
  EXPECT_FALSE(compress_("D:\\nothing", "", 0));

  MakePaper();
  ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 0));
  EXPECT_FALSE(uncompress_("C:\\arc\\P1.HLC", "", 1));
  EXPECT_FALSE(uncompress_("C:\\arc\\missing.HLC", "D:\\p", 1));
  EXPECT_TRUE(fsys::exists(C("arc/P1.HLC")));
  EXPECT_FALSE(fsys::exists(fsys::current_path() / "P1.HLC.cmb"));
  EXPECT_FALSE(compress_(nullptr, "C:\\x.HLC", 0));
  EXPECT_FALSE(uncompress_(nullptr, "D:\\p", 1));
}

// A candidate can put links, a FIFO and a socket into the answer folder. The
// pack holds the folder's own files and folders only: no link is packed or
// followed (to a file or folder outside, to the folder itself or its parent,
// to a file inside, or to nothing), nothing outside changes, a FIFO never
// blocks, and the hand-in still succeeds. Each case on a fresh folder.
TEST_F(SqualeTest, LinksFifosAndSocketsInTheFolderAreLeftOutAndNothingOutsideChanges) {
  const fsys::path paper = D("src/P1");
  const fsys::path secret = D("outside/secret.txt");
  int listening = -1;
  const std::pair<const char*, std::function<void()>> kCases[] = {
      {"link to an outside file", [&] { fsys::create_symlink(secret, paper / "link.txt"); }},
      {"link to an outside folder", [&] { fsys::create_directory_symlink(D("outside/tree"), paper / "outdir"); }},
      {"link to the parent", [&] { fsys::create_directory_symlink("..", paper / "up"); }},
      {"link to the folder itself", [&] { fsys::create_directory_symlink(".", paper / "sub" / "self"); }},
      {"link to a file inside", [&] { fsys::create_symlink("../a.txt", paper / "sub" / "inside.txt"); }},
      {"link to nothing", [&] { fsys::create_symlink("/nonexistent/nothing", paper / "dangling"); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo((paper / "pipe").c_str(), 0600), 0); }},
      {"socket",
       [&] {
         listening = velmora::test::BindUnixSocket((paper / "sock").string());
         ASSERT_GE(listening, 0);
       }},
  };
  for (const auto& [label, plant] : kCases) {
    SCOPED_TRACE(label);
    fsys::remove_all(D("src"));
    fsys::remove_all(D("p"));
    fsys::remove_all(D("outside"));
    MakePaper();
    velmora::test::WriteFile(secret, "secret");
    velmora::test::WriteFile(D("outside/tree/deep.txt"), "deep");
    ASSERT_TRUE(fs::SetAttributes("D:\\outside\\secret.txt", fs::kAttrReadOnly | fs::kAttrHidden));
    struct stat before {};
    ASSERT_EQ(stat(secret.c_str(), &before), 0);
    char xattrBefore[64] = {};
    const ssize_t xattrLength = getxattr(secret.c_str(), "user.DOSATTRIB", xattrBefore, sizeof xattrBefore);
    plant();

    auto packing = std::async(std::launch::async, [this] { return compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 0); });
    // A packer that waits for a writer on the FIFO is let go (and the case
    // fails) rather than left hanging.
    if (packing.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "packing waits on the FIFO";
      const fsys::path fifo = paper / "pipe";
      fsys::remove(fifo);
      while (packing.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
      }
    }
    if (listening >= 0) close(listening);
    listening = -1;
    EXPECT_TRUE(packing.get());
    EXPECT_TRUE(uncompress_("C:\\arc\\P1.HLC", "D:\\p", 201));
    EXPECT_EQ(helpers::FolderTree(D("p")), Under("P1"));

    struct stat after {};
    ASSERT_EQ(stat(secret.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    char xattrAfter[64] = {};
    EXPECT_EQ(getxattr(secret.c_str(), "user.DOSATTRIB", xattrAfter, sizeof xattrAfter), xattrLength);
    EXPECT_EQ(std::string(xattrAfter, sizeof xattrAfter), std::string(xattrBefore, sizeof xattrBefore));
    EXPECT_EQ(helpers::FolderTree(D("outside")),
              (std::map<std::string, std::string>{{"secret.txt", "secret"}, {"tree", "/"}, {"tree/deep.txt", "deep"}}));
  }
}

// A candidate's link or hard link where a member lands is replaced by the
// member, or the unpack is refused; nothing outside changes, in every mode
// (the paper's and the update's 1, the practice set's 101, the
// workstation's 201), as root and as the ordinary user.
TEST_F(SqualeTest, ALinkWhereAMemberLandsIsReplacedOrRefusedAndNothingOutsideChanges) {
  velmora::test::WriteFile(D("src/SRC/m.txt"), helpers::kMemberBytes);
  ASSERT_TRUE(compress_("D:\\src\\SRC", "C:\\master\\SRC.HLC", 0));
  const struct {
    int mode;
    bool merged;  // the first folder's contents land in the destination
  } kModes[] = {{1, true}, {100, false}, {101, true}, {102, true}, {201, false}};
  for (const bool ordinary : {false, true}) {
    if (ordinary && geteuid() != 0) continue;  // this user already is the ordinary one
    for (const auto& mode : kModes) {
      for (const auto& c : helpers::PlantedLinks()) {
        SCOPED_TRACE(std::string(c.label) + ", mode " + std::to_string(mode.mode) + (ordinary ? ", as nobody" : ""));
        fsys::remove_all(D("p"));
        fsys::remove_all(D("outside"));
        fsys::remove_all(C("arc"));
        fsys::create_directories(C("arc"));
        fsys::copy_file(C("master/SRC.HLC"), C("arc/SRC.HLC"));
        helpers::MakeOutside(D("outside"));
        const fsys::path landing = mode.merged ? D("p") : D("p/SRC");
        c.plant(landing, D("outside"));
        const auto unpack = [&]() -> std::string { return uncompress_("C:\\arc\\SRC.HLC", "D:\\p", mode.mode) ? "1" : "0"; };
        const std::string result = ordinary ? velmora::test::AsOrdinaryUser(root_.root(), unpack) : unpack();
        ASSERT_TRUE(result == "1" || result == "0") << result;
        EXPECT_EQ(helpers::CheckPlanted(c, landing, D("outside"), result == "1"), "");
      }
    }
  }
}

}  // namespace

namespace {

// The size of the largest file in a native folder that is neither the
// pack (".cmb") nor one of the names given: the coded archive or the file
// it is coded into; -1 when there is none.
int64_t CodedSize(const fsys::path& folder, const std::set<std::string>& before) {
  int64_t largest = -1;
  std::error_code ec;
  for (const auto& e : fsys::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (before.count(name) || (name.size() >= 4 && name.compare(name.size() - 4, 4, ".cmb") == 0)) continue;
    std::error_code sizeError;
    const auto size = fsys::file_size(e.path(), sizeError);
    if (!sizeError) largest = std::max(largest, static_cast<int64_t>(size));
  }
  return largest;
}

// A pack killed at six moments of a call, each tied to what the call has
// written (sizes drawn from a fixed seed): the archive's name then holds
// nothing or a whole archive that unpacks to the old or the new folder.
// A later call leaves nothing of the killed ones behind.
TEST_F(SqualeTest, AKilledPackLeavesNoCutArchive) {
  MakePaper();
  std::mt19937 random(20261215);
  std::string text;
  for (int i = 0; i < (3 << 20) / 8; ++i) text += "w" + std::to_string(random() % 100000) + " ";
  velmora::test::WriteFile(D("big/P1/words.txt"), text);
  velmora::test::WriteFile(D("big/P1/sub/more.txt"), text.substr(0, text.size() / 2));
  const auto bigTree = helpers::FolderTree(D("big/P1"));

  const fsys::path folder = C("arc");
  const fsys::path archive = C("arc/P1.HLC");
  const fsys::path pack = C("arc/P1.HLC.cmb");
  // Names in the folder before a call, the archive's own excepted (the call
  // deletes it before the pack begins).
  std::set<std::string> before;
  const int64_t partial = std::uniform_int_distribution<int64_t>(4, 64 << 10)(random);
  const int64_t more = partial + std::uniform_int_distribution<int64_t>(64 << 10, 256 << 10)(random);
  const auto coded = [&](int64_t size) { return fsys::exists(pack) && CodedSize(folder, before) >= size; };
  const struct Moment {
    const char* name;
    std::function<bool()> reached;
  } moments[] = {
      {"at once", [] { return true; }},
      {"old archive deleted", [&] { return !fsys::exists(archive); }},
      {"pack begun", [&] { return fsys::exists(pack); }},
      {"coding begun", [&] { return coded(partial); }},
      {"coding well under way", [&] { return coded(more); }},
      {"archive in place", [&] { return fsys::exists(archive) && !fsys::exists(pack); }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    ASSERT_TRUE(compress_("D:\\src\\P1", "C:\\arc\\P1.HLC", 0));  // the old archive
    before.clear();
    for (const auto& e : fsys::directory_iterator(folder)) before.insert(e.path().filename().string());
    before.erase("P1.HLC");
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)!write(started[1], "s", 1);
      _exit(compress_("D:\\big\\P1", "C:\\arc\\P1.HLC", 0) ? 0 : 1);
    }
    close(started[1]);
    char c = 0;
    ASSERT_EQ(read(started[0], &c, 1), 1);
    close(started[0]);
    int status = 0;
    bool ended = false;
    const bool reached = velmora::test::WaitFor(
        [&] {
          if (moment.reached()) return true;
          ended = waitpid(child, &status, WNOHANG) == child;
          return ended;
        },
        velmora::test::kEventWaitMs, std::chrono::microseconds(200));
    if (!ended) {
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(reached && !ended) << "the call ended before the moment";

    fs::RemoveTree("D:\\p");
    if (fsys::exists(C("arc/P1.HLC"))) {
      ASSERT_TRUE(uncompress_("C:\\arc\\P1.HLC", "D:\\p", 102)) << "a cut archive";
      const auto unpacked = helpers::FolderTree(D("p"));
      EXPECT_TRUE(unpacked == kPaper || unpacked == bigTree);
    }
  }
  ASSERT_TRUE(compress_("D:\\big\\P1", "C:\\arc\\P1.HLC", 0));
  EXPECT_EQ(helpers::FolderTree(folder).size(), 1u);  // the archive alone
  ASSERT_TRUE(uncompress_("C:\\arc\\P1.HLC", "D:\\p2", 102));
  EXPECT_EQ(helpers::FolderTree(D("p2")), bigTree);
}

}  // namespace
