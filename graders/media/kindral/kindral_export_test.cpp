// The export of libKindral.so, loaded by name as the dispatcher loads it:
// the caller key is not examined, the debug flag's low byte counts, and
// every call starts afresh.
#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace kindral {
namespace {

using Export = double (*)(const char*, const char*, const char*, int);

TEST(KindralExport, Flash2004Score) {
  velmora::test::TempRoot root;
  platform::ui::RecordingSink boxes;
  platform::ui::MessageSink* previous = platform::ui::SetMessageSink(&boxes);
  platform::module::Library library;
  ASSERT_TRUE(library.Load("Kindral.dll")) << library.error();
  auto score = library.Function<Export>("Flash2004Score");
  ASSERT_NE(score, nullptr);
  platform::fs::CreateDirectories("D:\\KS\\0001\\FL1");
  const char* xml = "D:\\KS\\0001\\FL1\\fl2004.xml";
  ASSERT_TRUE(platform::fs::WriteFileAtomic(
      xml, "<flash><Document><width>550</width></Document><Layer layername=\"a\" layerno=\"1\"/></flash>"));
  const char* rule =
      "&&D&&\r\n&6 RANGE::Document->flashsetting(width=550)\r\n"
      "&4 RANGE::Document->RANGE::Layer(layername=a)->exist(layerno=2)\r\n";
  EXPECT_DOUBLE_EQ(score(rule, xml, "any key", 0), 0.6);
  EXPECT_DOUBLE_EQ(score(rule, xml, nullptr, 0), 0.6);
  EXPECT_DOUBLE_EQ(score(rule, xml, nullptr, 0x100), 0.6);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_DOUBLE_EQ(score(rule, xml, nullptr, 1), 0.6);
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(score(rule, "D:\\KS\\0001\\FL1\\none.xml", nullptr, 0), 0.0);
  EXPECT_EQ(score("", xml, nullptr, 0), 0.0);
  platform::ui::SetMessageSink(previous);
}

}  // namespace
}  // namespace kindral
