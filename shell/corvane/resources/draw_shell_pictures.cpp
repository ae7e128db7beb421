// Draws the practice shell's pictures into the resources folder (run by
// hand when a picture changes; the files are kept in the repository):
//   velmora_draw_shell_pictures <folder>
// The main dialog's background (HLJPG 151, 1024 × 768), the application
// icon (128), the Start icons (141 normal, 148 hover, 146 pressed), the
// Exit icons (145, 144, 142) and the environment-check bitmap (154).
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage Background() {
  QImage image(1024, 768, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 768);
  sky.setColorAt(0, QColor(22, 70, 96));
  sky.setColorAt(1, QColor(8, 30, 48));
  // Covers every pixel first, since a new QImage holds undefined contents; the translucent layers
  // below then blend with known colours.
  p.fillRect(image.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  // Alpha 12 of 255 is about 5% white, so the grid stays faint. With a step of 24 it has 43
  // vertical lines (x = 0 to 1008) and 32 horizontal ones (y = 0 to 744).
  p.setPen(QColor(255, 255, 255, 12));
  for (int x = 0; x < 1024; x += 24) p.drawLine(x, 0, x, 768);
  for (int y = 0; y < 768; y += 24) p.drawLine(0, y, 1024, y);
  // The title band and the panel behind the lists.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 28));
  // Centred: (1024 - 784) / 2 = 120 pixels stay free at either side. The pen is off, so the
  // translucent fill gets no outline.
  p.drawRoundedRect(QRectF(120, 240, 784, 430), 18, 18);
  QFont title(QStringLiteral("WenQuanYi Zen Hei"));
  title.setPixelSize(46);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(236, 244, 250));
  p.drawText(QRect(0, 70, 1024, 70), Qt::AlignCenter, QStringLiteral("Velmora 练习盘"));
  QFont sub(QStringLiteral("WenQuanYi Zen Hei"));
  sub.setPixelSize(20);
  p.setFont(sub);
  p.setPen(QColor(170, 205, 225));
  p.drawText(QRect(0, 140, 1024, 36), Qt::AlignCenter, QStringLiteral("计算机操作技能 · 模拟练习"));
  return image;
}

// A round button face with a symbol: the triangle of Start or the cross
// of Exit, in the look of the state.
QImage ButtonIcon(QColor face, bool start, int shift) {
  QImage image(64, 64, QImage::Format_ARGB32);
  // Clears the undefined pixels; what lies outside the disc stays transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The light centre (28, 26) lies up and left of the disc centre (31, 31), so the face looks
  // raised. Every coordinate carries shift: with 1, disc, light and symbol move together one pixel
  // right and down.
  QRadialGradient g(28 + shift, 26 + shift, 34);
  g.setColorAt(0, face.lighter(150));
  g.setColorAt(1, face);
  p.setBrush(g);
  p.setPen(QPen(face.darker(160), 2));
  p.drawEllipse(QRectF(5 + shift, 5 + shift, 52, 52));
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  if (start) {
    QPainterPath tri;
    tri.moveTo(25 + shift, 19 + shift);
    tri.lineTo(45 + shift, 31 + shift);
    tri.lineTo(25 + shift, 43 + shift);
    tri.closeSubpath();
    p.drawPath(tri);
  } else {
    // The cross consists of lines, which only a pen draws, so the pen switched off for the filled
    // triangle is set again here.
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(22 + shift, 22 + shift, 40 + shift, 40 + shift);
    p.drawLine(40 + shift, 22 + shift, 22 + shift, 40 + shift);
  }
  return image;
}

QImage AppIcon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 120, 160));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(8, 9, 16, 24);
  p.drawLine(16, 24, 24, 9);
  return image;
}

QImage EnvCheckBitmap() {
  QImage image(120, 44, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 44);
  g.setColorAt(0, QColor(60, 150, 90));
  g.setColorAt(1, QColor(30, 100, 60));
  p.fillRect(image.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(12, 22, 18, 30);
  p.drawLine(18, 30, 30, 13);
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(16);
  p.setFont(font);
  // Starts at x = 36 to clear the tick, whose line ends at 30; the tick's white pen colours the
  // text too.
  p.drawText(QRect(36, 0, 84, 44), Qt::AlignCenter, QStringLiteral("环境检测"));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Counted after QApplication has taken its own options, such as -platform, out of argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  bool ok = Background().save(out.filePath(QStringLiteral("hljpg_151.jpg")), "JPG", 90);
  // save() stands left of && so that it runs even after an earlier failure: the remaining pictures
  // are still attempted, and the exit code still becomes 1.
  ok = AppIcon().save(out.filePath(QStringLiteral("icon_128.png"))) && ok;
  const QColor start(40, 150, 80), exit(190, 60, 50);
  ok = ButtonIcon(start, true, 0).save(out.filePath(QStringLiteral("icon_141.png"))) && ok;
  ok = ButtonIcon(start.lighter(125), true, 0).save(out.filePath(QStringLiteral("icon_148.png"))) && ok;
  // Dividing the brightness by 1.3 takes the green from 150 to about 115; together with the shift
  // of 1 this gives the pressed look.
  ok = ButtonIcon(start.darker(130), true, 1).save(out.filePath(QStringLiteral("icon_146.png"))) && ok;
  ok = ButtonIcon(exit, false, 0).save(out.filePath(QStringLiteral("icon_145.png"))) && ok;
  ok = ButtonIcon(exit.lighter(125), false, 0).save(out.filePath(QStringLiteral("icon_144.png"))) && ok;
  ok = ButtonIcon(exit.darker(130), false, 1).save(out.filePath(QStringLiteral("icon_142.png"))) && ok;
  ok = EnvCheckBitmap().save(out.filePath(QStringLiteral("bitmap_154.png"))) && ok;
  return ok ? 0 : 1;
}
