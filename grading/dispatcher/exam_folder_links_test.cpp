// A marking whose exam folder holds links a candidate made: the marking log
// and the fill-in answer list are never written, read or re-attributed
// through them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "grading/dispatcher/dispatcher_testutil.h"
#include "tests/testkit/outside_file.h"

namespace quillon {
namespace {

using namespace quillon::test;
namespace fsys = std::filesystem;

velmora::test::PaperDescription FillInPaper() {
  velmora::test::PaperQuestion q;
  q.score = "2";
  q.tag = "F";
  q.blanks = {{"[HL]abc[/HL]", "abc"}};
  velmora::test::PaperCategory c;
  c.name = "填空题";
  c.type = 5;
  c.kind = 105;
  c.score = "2";
  c.questions = {q};
  return Paper({c});
}

class ExamFolderLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.clock().SetNow({2010, 6, 12, 6, 9, 30, 0, 0});
    env_.WritePaper(FillInPaper(), 0x5A);
  }
  DispatcherEnv env_;
};

TEST_F(ExamFolderLinks, TheMarkingLogReplacesALinkInsteadOfWritingThroughIt) {
  velmora::test::OutsideFile outside(env_.root().root() / "outside" / "notes.txt", "the candidate's outside notes");
  fsys::create_symlink(outside.path(), env_.exam() / "0001.log");

  Marking m = Mark(FillInPaper());
  ASSERT_TRUE(m.result);
  EXPECT_TRUE(outside.Unchanged());
  EXPECT_FALSE(fsys::is_symlink(env_.exam() / "0001.log"));
  EXPECT_EQ(ReadMarkingLog(env_.exam() / "0001.log", 0x5A), m.log);
}

TEST_F(ExamFolderLinks, TheAnswerListIsNeitherReadNorReattributedThroughALink) {
  // The paper's own list moved outside, read-only and hidden, with a link
  // in its place: it holds the right answer, so reading it would score.
  const fsys::path list = env_.exam() / "hllstbin.Dat";
  velmora::test::OutsideFile outside(env_.root().root() / "outside" / "hllstbin.Dat", velmora::test::ReadFile(list));
  fsys::remove(list);
  fsys::create_symlink(outside.path(), list);

  Marking m = Mark(FillInPaper());
  ASSERT_TRUE(m.result);
  EXPECT_EQ(m.total, 0.0);
  EXPECT_TRUE(outside.Unchanged());  // mode 0400 and the hidden mark stay
  EXPECT_FALSE(outside.WasRead());
  EXPECT_TRUE(fsys::is_symlink(list));

  // The same paper with its list in place scores the blank.
  fsys::remove(list);
  fsys::copy_file(outside.path(), list);
  fsys::permissions(list, fsys::perms::owner_write, fsys::perm_options::add);
  Marking plain = Mark(FillInPaper());
  ASSERT_TRUE(plain.result);
  EXPECT_EQ(plain.total, 2.0);
}

}  // namespace
}  // namespace quillon
