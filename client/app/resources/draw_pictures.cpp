// Draws the client's pictures into the resources folder (run by hand when
// a picture changes; the files are kept in the repository):
//   velmora_draw_client_pictures <folder>
// The message-box background (HLJPG 318) and the CONFIRM and BACK button
// icons (264-266, 298-300: hover, pressed, normal).
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage Background(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(28, 58, 118));
  sky.setColorAt(1, QColor(10, 24, 60));
  p.fillRect(image.rect(), sky);
  // A faint grid and a lit panel on the left, where an emblem would sit.
  p.setPen(QColor(255, 255, 255, 14));
  for (int x = 0; x < width; x += 16) p.drawLine(x, 0, x, height);
  for (int y = 0; y < height; y += 16) p.drawLine(0, y, width, y);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(60, 50, 46);
  glow.setColorAt(0, QColor(120, 170, 255, 160));
  glow.setColorAt(1, QColor(120, 170, 255, 0));
  p.setBrush(glow);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(60, 50), 46, 46);
  // An exclamation mark in a ring.
  p.setPen(QPen(QColor(235, 242, 255), 4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(60, 50), 24, 24);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(235, 242, 255));
  p.drawRoundedRect(QRectF(57, 34, 6, 20), 3, 3);
  p.drawEllipse(QPointF(60, 62), 3.5, 3.5);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(96, 146, 226));
  p.setBrush(Qt::NoBrush);
  p.drawRect(image.rect().adjusted(0, 0, -1, -1));
  p.setPen(QColor(50, 90, 160));
  p.drawRect(image.rect().adjusted(2, 2, -3, -3));
  return image;
}

// A rounded button face with its caption; state 0 normal, 1 hover, 2 pressed.
QImage ButtonIcon(const QString& caption, QColor base, int state) {
  QImage image(64, 22, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QColor top = state == 1 ? base.lighter(140) : state == 2 ? base.darker(130) : base.lighter(115);
  QColor bottom = state == 2 ? base.darker(110) : base.darker(125);
  QLinearGradient face(0, 0, 0, 22);
  face.setColorAt(0, top);
  face.setColorAt(1, bottom);
  const QRectF r = state == 2 ? QRectF(1.5, 1.5, 61, 19) : QRectF(0.5, 0.5, 62, 20);
  p.setBrush(face);
  p.setPen(QPen(state == 1 ? QColor(255, 240, 160) : QColor(220, 230, 255), 1));
  p.drawRoundedRect(r, 6, 6);
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, caption);
  return image;
}

bool Save(const QImage& image, const QString& path, const char* format, int quality = -1) {
  if (image.save(path, format, quality)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora_draw_client_pictures <resources folder>\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  bool ok = Save(Background(400, 132), dir.filePath("hljpg_318.jpg"), "JPEG", 92);
  const QColor confirm(40, 130, 70), back(150, 60, 50);
  const struct {
    int id;
    QString caption;
    QColor base;
    int state;
  } icons[] = {
      {264, QStringLiteral("确认"), confirm, 1}, {265, QStringLiteral("确认"), confirm, 2},
      {266, QStringLiteral("确认"), confirm, 0}, {298, QStringLiteral("返回"), back, 1},
      {299, QStringLiteral("返回"), back, 2},    {300, QStringLiteral("返回"), back, 0},
  };
  for (const auto& icon : icons)
    ok = Save(ButtonIcon(icon.caption, icon.base, icon.state), dir.filePath(QStringLiteral("icon_%1.png").arg(icon.id)), "PNG") && ok;
  return ok ? 0 : 1;
}
