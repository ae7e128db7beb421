// Picture sizes from file headers against Python Pillow: Pillow writes the
// pictures and reads their sizes back; our reader must agree, also on files
// cut short after the header and on headers that claim a huge size. Then
// the image check on pictures without width or height attributes.
#include "graders/webpage/drassik/picture_size.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"
#include "tests/testkit/outside_file.h"

namespace drassik::test {
namespace {

// Writes the pictures into argv[1] and prints "name width height" for each
// as Pillow opens it again ("name -" when Pillow cannot).
constexpr const char* kMakePictures = R"(
import os, struct, sys, zlib, warnings
from PIL import Image
warnings.simplefilter('ignore')
d = sys.argv[1]
def save(name, size, fmt, mode='RGB', **kw):
    Image.new(mode, size, (200, 30, 30) if mode == 'RGB' else 1).save(os.path.join(d, name), fmt, **kw)
save('a.gif', (31, 17), 'GIF', mode='P')
save('b.png', (640, 1), 'PNG')
save('c.jpg', (123, 457), 'JPEG')
save('d.bmp', (1, 300), 'BMP')
save('e.jpg', (800, 600), 'JPEG', progressive=True)
save('f.png', (3000, 2000), 'PNG')
# Cut short after the header: the data is gone, the size stays.
for src, dst, keep in (('f.png', 'g.png', 60), ('e.jpg', 'h.jpg', 700), ('c.jpg', 'i.jpg', 10)):
    data = open(os.path.join(d, src), 'rb').read()
    open(os.path.join(d, dst), 'wb').write(data[:keep])
# A PNG header that claims 20000 x 5000 pixels over a few bytes of data.
def chunk(t, b): return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b) & 0xffffffff)
open(os.path.join(d, 'j.png'), 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 20000, 5000, 8, 2, 0, 0, 0))
    + chunk(b'IDAT', zlib.compress(b'\0' * 10)) + chunk(b'IEND', b''))
open(os.path.join(d, 'k.gif'), 'wb').write(b'not a picture at all')
for name in sorted(os.listdir(d)):
    try:
        with Image.open(os.path.join(d, name)) as im:
            print(name, im.size[0], im.size[1])
    except Exception:
        print(name, '-')
)";

class PictureSizeTest : public CheckTest {
 protected:
  // Pillow's view of the pictures it made in the answer folder.
  std::string MakePictures() {
    std::optional<std::filesystem::path> folder = platform::fs::ToNative(kAnswerFolder);
    EXPECT_TRUE(folder);
    std::string out;
    EXPECT_EQ(velmora::test::Run({velmora::test::Python(), "-c", kMakePictures, folder->string()}, &out), 0) << out;
    return out;
  }
};

TEST_F(PictureSizeTest, HeadersAgreeWithPillow) {
  std::istringstream pillow(MakePictures());
  std::string name, width, height;
  int pictures = 0, refused = 0;
  while (pillow >> name >> width) {
    std::optional<std::pair<int32_t, int32_t>> ours = PictureFileSize(std::string(kAnswerFolder) + "\\" + name);
    if (width == "-") {
      EXPECT_FALSE(ours) << name;
      ++refused;
      continue;
    }
    pillow >> height;
    ASSERT_TRUE(ours) << name;
    EXPECT_EQ(std::to_string(ours->first) + "x" + std::to_string(ours->second), width + "x" + height) << name;
    ++pictures;
  }
  EXPECT_EQ(pictures, 9);  // i.jpg is cut inside its header, k.gif is no picture
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(PictureFileSize(std::string(kAnswerFolder) + "\\missing.png"));
}

TEST_F(PictureSizeTest, ImagesWithoutSizeAttributes) {
  MakePictures();
  Open(R"(<HTML><BODY>
<IMG src="c.jpg">
<IMG src="c.jpg" width=246>
<IMG src="f.png" height="50%">
<IMG src="g.png">
<IMG src="j.png">
<IMG src="i.jpg">
<IMG src="k.gif" alt="broken">
<IMG src="none.gif">
</BODY></HTML>)");
  const CheckCase cases[] = {
      {"", "宽度=123 高度=457", 1.0},
      {"序号=1", "宽度=246 高度=914", 1.0},      // scaled by the written width
      {"序号=2", "宽度=3000 高度=50%", 1.0},      // a percentage scales nothing
      {"序号=3", "宽度=3000 高度=2000", 1.0},     // cut short after the header
      {"序号=4", "宽度=20000 高度=5000", 1.0},    // the header's claim, never decoded
      {"序号=5", "宽度=0 高度=0", 1.0},           // cut inside the header
      {"序号=6", "宽度=0 高度=0", 1.0},
      {"序号=7", "宽度=0 高度=0", 1.0},
  };
  Expect(&CWebPageMarker::MarkImage, cases);
}

// A candidate's links to pictures and pages outside the answer folder: the
// browser reads neither, as if the files could not be opened.
TEST_F(PictureSizeTest, PicturesAndPagesBehindLinksAreNotRead) {
  MakePictures();
  const std::filesystem::path answer = *platform::fs::ToNative(kAnswerFolder);
  velmora::test::OutsideFile picture(root_.root() / "outside" / "c.jpg", velmora::test::ReadFile(answer / "c.jpg"));
  std::filesystem::create_symlink(picture.path(), answer / "link.jpg");
  const std::string page = "<HTML><BODY><IMG src=\"c.jpg\"></BODY></HTML>";
  velmora::test::OutsideFile outsidePage(root_.root() / "outside" / "page.htm", page);
  std::filesystem::create_symlink(outsidePage.path(), answer / "linked.htm");
  std::filesystem::create_directory_symlink(root_.root() / "outside", answer / "folder");
  Put("plain.htm", page);

  Open(R"(<HTML><BODY>
<IMG src="link.jpg">
<IMG src="folder/c.jpg">
<IMG src="c.jpg">
</BODY></HTML>)");
  const CheckCase cases[] = {
      {"", "宽度=0 高度=0", 1.0},
      {"序号=1", "宽度=0 高度=0", 1.0},
      {"序号=2", "宽度=123 高度=457", 1.0},
  };
  Expect(&CWebPageMarker::MarkImage, cases);

  CWebPageMarker browser;
  ASSERT_TRUE(browser.StartBrowser());
  EXPECT_EQ(browser.MarkLine("打开(plain.htm)", nullptr), 1.0);
  EXPECT_NE(browser.MarkLine("打开(linked.htm)", nullptr), 1.0);
  EXPECT_NE(browser.MarkLine("打开(folder\\page.htm)", nullptr), 1.0);
  for (const velmora::test::OutsideFile* f : {&picture, &outsidePage}) {
    EXPECT_TRUE(f->Unchanged()) << f->path();
    EXPECT_FALSE(f->WasRead()) << f->path();
  }
}

}  // namespace
}  // namespace drassik::test
