// The export of libPaivel.so, loaded by name as a caller would load it.
#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/testkit/temp_root.h"

namespace paivel {
namespace {

using Export = double (*)(const char*, const char*);

TEST(PaivelExport, MarkPaint) {
  velmora::test::TempRoot root;
  platform::module::Library library;
  ASSERT_TRUE(library.Load("Paivel.dll")) << library.error();
  auto mark = library.Function<Export>("MarkPaint");
  ASSERT_NE(mark, nullptr);
  // One menu command record (clear picture), key byte 0: stored plain.
  std::string file(53, '\0');
  std::string record(384, '\0');
  record[0] = 1;
  record[8] = static_cast<char>(37684 & 0xFF);
  record[9] = static_cast<char>(37684 >> 8);
  platform::fs::CreateDirectories("D:\\KS\\0001\\HT1");
  ASSERT_TRUE(platform::fs::WriteFileAtomic("D:\\KS\\0001\\HT1\\2", file + record));
  const char* rule = "&60; commandtype=tmenu; menuordlgid=id_menuclearpic;";
  EXPECT_DOUBLE_EQ(mark(rule, "D:\\KS\\0001\\HT1"), 0.6);
  EXPECT_DOUBLE_EQ(mark(rule, "D:\\KS\\0001\\HT1"), 0.6);  // every call starts afresh
  EXPECT_EQ(mark(rule, "D:\\KS\\none"), 0.0);
  EXPECT_EQ(mark(nullptr, nullptr), 0.0);
}

}  // namespace
}  // namespace paivel
