// RTF files as whole texts: UTF-16 files with the byte-order mark read as
// their GBK twins, files without it as ANSI bytes, line ends, and errors.
#include <gtest/gtest.h>

#include "controls/feltran/editor_testutil.h"
#include "controls/feltran/plain_text_file.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace {

using feltran::CPlainTextFile;
using feltran::LinesOfFile;

TEST(PlainTextFile, LinesOfAnsiAndUtf16Files) {
  // "中a" then a line break, "b": GBK D6 D0, UTF-16LE 2D 4E.
  const std::string ansi = "\xD6\xD0" "a\r\nb";
  const std::string utf16 = std::string("\xFF\xFE\x2D\x4E" "a\0\r\0\n\0b\0", 12);
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {ansi, "\xD6\xD0" "a\r\nb\r\n"},
      {utf16, "\xD6\xD0" "a\r\nb\r\n"},
      {std::string("\x2D\x4E" "a\0", 4), std::string("\x2D\x4E" "a\0\r\n", 6)},  // no mark: ANSI bytes
      {"one\ntwo\r\n", "one\r\ntwo\r\n"},
      {"cr\r", "cr\r\n"},
      {"a\r\r\nb", "a\r\nb\r\n"},
      {"", ""},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "?\r\n"},  // what GBK lacks
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOfFile(c.bytes, "\r\n"), c.text);
}

TEST(PlainTextFile, ReadAndWriteWholeFiles) {
  velmora::test::TempRoot root;
  platform::fs::SetSystemRoot(root.root());
  feltran::test::ScriptedDialogs dialogs;
  CPlainTextFile file("rtf", "\r\n");
  std::string name = (root.root() / "a.rtf").string(), text;
  ASSERT_TRUE(file.WriteWhole(name, "{\\rtf1 x\r\ny}\n"));
  EXPECT_EQ(velmora::test::ReadFile(root.root() / "a.rtf"), "{\\rtf1 x\r\r\ny}\r\n");
  ASSERT_TRUE(file.ReadWhole(name, text));
  EXPECT_EQ(text, "{\\rtf1 x\r\ny}\r\n");
  std::string missing = (root.root() / "none.rtf").string();
  EXPECT_FALSE(file.ReadWhole(missing, text));
  EXPECT_EQ(file.ErrorText(), "The system cannot find the file specified.");
  // An empty name asks; cancelling reads nothing.
  std::string empty;
  dialogs.fileNames.push_back(std::nullopt);
  EXPECT_FALSE(file.ReadWhole(empty, text));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0], "open rtf-files (*.rtf)|*.rtf|All Files (*.*)|*.*||");
}

}  // namespace
