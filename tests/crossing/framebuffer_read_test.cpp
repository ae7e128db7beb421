// The test kit's reading of Xvfb's screen file (framebuffer.h) against
// netpbm's xwdtopnm reading the same file, on a screen whose colours the
// test's own X connection set: two windows, one partly over the other, on
// the black root.
#include <gtest/gtest.h>

#include <QImage>

#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/testkit/framebuffer.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace {

namespace fsys = std::filesystem;

TEST(FramebufferReadTest, XvfbsScreenFileReadsAsXwdtopnmReadsIt) {
  velmora::test::XvfbServer server(560, 30);
  ASSERT_TRUE(server.running());
  ASSERT_FALSE(server.framebuffer().empty());
  setenv("DISPLAY", server.display().c_str(), 1);
  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  const Window under = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 300, 200, 0, 0, 0x123456);
  const Window over = XCreateSimpleWindow(x, DefaultRootWindow(x), 100, 50, 200, 100, 0, 0, 0xFFA000);
  XMapWindow(x, under);
  XMapWindow(x, over);
  XSync(x, False);
  const auto at = [&](int px, int py) { return velmora::test::ReadXwdFramebuffer(server.framebuffer()).pixel(px, py); };
  EXPECT_TRUE(velmora::test::WaitFor([&] { return at(150, 100) == qRgb(0xFF, 0xA0, 0x00); })) << std::hex << at(150, 100);
  EXPECT_EQ(at(10, 10), qRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(at(250, 170), qRgb(0x12, 0x34, 0x56));  // below the upper window
  EXPECT_EQ(at(320, 10), qRgb(0, 0, 0));

  // netpbm's reader of the same file, pixel for pixel.
  const fsys::path ppm = fsys::temp_directory_path() / ("framebuffer-" + std::to_string(getpid()) + ".ppm");
  ASSERT_EQ(std::system(("/usr/bin/xwdtopnm '" + server.framebuffer() + "' > '" + ppm.string() + "' 2>/dev/null").c_str()), 0);
  QImage theirs(QString::fromStdString(ppm.string()));
  fsys::remove(ppm);
  const QImage ours = velmora::test::ReadXwdFramebuffer(server.framebuffer());
  ASSERT_FALSE(ours.isNull());
  EXPECT_EQ(ours.size(), QSize(1024, 768));
  EXPECT_EQ(ours, theirs.convertToFormat(QImage::Format_RGB32));

  XCloseDisplay(x);
  unsetenv("DISPLAY");
}

TEST(FramebufferReadTest, AFileThatIsNoScreenReadsAsNoPicture) {
  velmora::test::TempRoot root;
  velmora::test::WriteFile(root.root() / "short", std::string(40, '\0'));
  velmora::test::WriteFile(root.root() / "text", std::string(400, 'x'));
  for (const char* name : {"short", "text", "missing"})
    EXPECT_TRUE(velmora::test::ReadXwdFramebuffer((root.root() / name).string()).isNull()) << name;
}

}  // namespace
