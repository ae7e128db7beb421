// The 属性 and 创建快捷方式 dialogs on an Xvfb display, made from real files
// and folders with Chinese names as the actions make them, compared with
// the golden images in golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and
// looked at before they are kept): 属性 for one file, for a folder and for
// picks whose attributes differ (partly ticked boxes), and 创建快捷方式 with
// the target's name offered.
#include <QCursor>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"
#include "tools/fileactions/attributes_dialog.h"
#include "tools/fileactions/shortcut_dialog.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class FileActionDialogShots : public ::testing::Test {
 protected:
  void SetUp() override {
    QCursor::setPos(1200, 900);  // no button under the pointer
    ASSERT_TRUE(fs::CreateDirectories(kWork));
    work_ = *fs::ToNative(kWork);
  }

  // A file (or a folder) named (UTF-8) in the work folder with the
  // attributes set through the file layer; its native path.
  fsys::path Make(const std::string& name, uint32_t attributes, bool folder = false) {
    const fsys::path native = work_ / name;
    if (folder)
      fsys::create_directory(native);
    else
      velmora::test::WriteFile(native, "t");
    EXPECT_TRUE(fs::SetAttributes(fs::FromNative(native), attributes)) << name;
    return native;
  }

  // The 属性 dialog as the action opens it for the picks.
  static void CheckAttributes(const std::vector<fsys::path>& picked, const QString& title, const char* golden) {
    const fileactions::PickedAttributes read = fileactions::ReadPicked(picked);
    ASSERT_EQ(read.entries.size(), picked.size()) << read.refused.join("\n").toStdString();
    fileactions::AttributesDialog dialog(fileactions::ShownNameOf(picked), read.entries);
    EXPECT_EQ(dialog.windowTitle(), title);
    Check(&dialog, golden);
  }

  static void Check(QWidget* dialog, const char* golden) {
    EXPECT_TRUE(velmora::test::FitsScreen(dialog)) << golden;
    EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(dialog, 0, 0),
                                             std::string("tools/fileactions/golden/") + golden + ".png", kShare,
                                             kLevels));
  }

  static constexpr const char* kWork = "D:\\KS\\0001\\WIN1";
  // The test's own display draws these dialogs the same each run, pixel for
  // pixel. They are small: one letter changed in a label is about 90 pixels,
  // 0.2 %, which the usual few percent would let through.
  static constexpr double kShare = 0.0005;
  static constexpr int kLevels = 8;

  velmora::test::TempRoot root_;
  fsys::path work_;
};

TEST_F(FileActionDialogShots, AttributesOfOneFile) {
  const fsys::path file = Make(U8(u8"通知.txt"), fs::kAttrReadOnly | fs::kAttrArchive);
  CheckAttributes({file}, QStringLiteral(u"通知.txt 属性"), "attributes_file");
}

TEST_F(FileActionDialogShots, AttributesOfAFolder) {
  const fsys::path folder = Make(U8(u8"文档"), fs::kAttrHidden, true);
  CheckAttributes({folder}, QStringLiteral(u"文档 属性"), "attributes_folder");
}

TEST_F(FileActionDialogShots, AttributesOfPicksThatDiffer) {
  // 只读 on both (ticked), 隐藏 and 存档 on one each (partly ticked).
  const fsys::path first = Make(U8(u8"通知.txt"), fs::kAttrReadOnly | fs::kAttrArchive);
  const fsys::path second = Make(U8(u8"说明.txt"), fs::kAttrReadOnly | fs::kAttrHidden);
  CheckAttributes({first, second}, QStringLiteral(u"多个项目 属性"), "attributes_mixed");
}

TEST_F(FileActionDialogShots, Shortcut) {
  const fsys::path target = Make(U8(u8"成绩表.xls"), fs::kAttrArchive);
  fileactions::ShortcutDialog dialog(target, fileactions::ShortcutPlaces(target));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral(u"创建快捷方式"));
  Check(&dialog, "shortcut");
}

}  // namespace
