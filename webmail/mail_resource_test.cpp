// The attachment store's paths and the folder helpers.
#include "webmail/mail_resource.h"

#include <gtest/gtest.h>

#include "tests/testkit/temp_root.h"

namespace webmail {
namespace {

TEST(MailResource, OnlyDigitIdsAndPlainNamesBecomePaths) {
  EXPECT_EQ(ResourceFolder("D:\\MAIL\\", "10101001"), "D:\\MAIL\\resource\\10101001\\");
  // A web folder without its final separator must give the same form of path as one that has it.
  EXPECT_EQ(ResourceFolder("D:\\MAIL", "7"), "D:\\MAIL\\resource\\7\\");
  // These cover an empty id, separators, a sign, a letter, a leading space and a drive colon; each
  // must yield no folder at all.
  for (const char* id : {"", "..", "1\\..", "1/2", "-1", "12a", " 1", "C:"}) EXPECT_FALSE(ResourceFolder("D:\\MAIL\\", id)) << id;
  EXPECT_EQ(AttachmentPath("D:\\MAIL\\", "5", "议程.doc"), "D:\\MAIL\\resource\\5\\议程.doc");
  // "表" ends in the byte 0x5C in GBK and is no separator.
  EXPECT_TRUE(AttachmentPath("D:\\MAIL\\", "5", "表.doc"));
  // The id is valid here, so each refusal comes from the name check alone.
  for (const char* name : {"", ".", "..", "..\\x", "a\\b", "a/b", "C:x", "\\x", "../../etc/passwd"})
    EXPECT_FALSE(AttachmentPath("D:\\MAIL\\", "5", name)) << name;
}

TEST(MailResource, EmptyFolderKeepsTheFolderDeleteFolderTreeRemovesIt) {
  velmora::test::TempRoot root;
  const auto base = root.drive('D') / "MAIL" / "resource";
  velmora::test::WriteFile(base / "1" / "a.txt", "a");
  // Two nested levels make the delete recurse into a folder that itself holds a folder.
  velmora::test::WriteFile(base / "1" / "sub" / "deep" / "b.txt", "b");
  velmora::test::WriteFile(base / "2" / "c.txt", "c");
  velmora::test::WriteFile(root.drive('D') / "MAIL" / "keep.txt", "k");

  // The trailing separator is deliberate input: the folder must still go, while its sibling "2"
  // stays.
  DeleteFolderTree("D:\\MAIL\\resource\\1\\");
  EXPECT_FALSE(std::filesystem::exists(base / "1"));
  EXPECT_TRUE(std::filesystem::exists(base / "2" / "c.txt"));
  DeleteFolderTree("D:\\MAIL\\resource\\nothing");  // nothing to do

  velmora::test::WriteFile(base / "3" / "x" / "y.txt", "y");
  EmptyFolder("D:\\MAIL\\resource");
  EXPECT_TRUE(std::filesystem::is_directory(base));
  EXPECT_TRUE(std::filesystem::is_empty(base));
  EXPECT_TRUE(std::filesystem::exists(root.drive('D') / "MAIL" / "keep.txt"));

  // The copy goes straight into the emptied folder, so it also needs that folder to exist still.
  velmora::test::WriteFile(root.drive('C') / "src.doc", "data");
  EXPECT_TRUE(CopyOneFile(false, "C:\\src.doc", "D:\\MAIL\\resource\\copy.doc"));
  // The target now exists, so failIfExists turns the same copy into a failure.
  EXPECT_FALSE(CopyOneFile(true, "C:\\src.doc", "D:\\MAIL\\resource\\copy.doc"));
  EXPECT_EQ(velmora::test::ReadFile(base / "copy.doc"), "data");
}

}  // namespace
}  // namespace webmail
