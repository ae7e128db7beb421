// Draws the client's pictures into the resources folder (run by hand when
// a picture changes; the files are kept in the repository):
//   velmora_draw_client_pictures <folder>
// The message-box background (HLJPG 318) and the CONFIRM and BACK button
// icons (264-266, 298-300: hover, pressed, normal); the backgrounds of the
// small, result and waiting dialogs (HLJPG 316, 317, 321, 322, 325, 347,
// 348, 379, 396, 432) and their button icons; the work panel's bar and
// corner (319, 320); the exam screen's backgrounds (357, and 302 for the
// record kinds that show the exam date), its button faces, option keys
// and navigation icons; the login's bitmap file
// RES/NIGOL.DLL, the hand-in
// picture RES/HSINIF.DLL (Windows bitmaps despite their names) and
// DefaultPhoto.JPG.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A vertical gradient over the picture with a faint 16-pixel grid.
void GridFace(QPainter& p, const QImage& image, QColor top, QColor bottom, QColor grid) {
  QLinearGradient sky(0, 0, 0, image.height());
  sky.setColorAt(0, top);
  sky.setColorAt(1, bottom);
  p.fillRect(image.rect(), sky);
  p.setPen(grid);
  for (int x = 0; x < image.width(); x += 16) p.drawLine(x, 0, x, image.height());
  for (int y = 0; y < image.height(); y += 16) p.drawLine(0, y, image.width(), y);
}

QImage Background(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  // A faint grid and a lit panel on the left, where an emblem would sit.
  GridFace(p, image, QColor(28, 58, 118), QColor(10, 24, 60), QColor(255, 255, 255, 14));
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
QImage ButtonIcon(const QString& caption, QColor base, int state, QSize size = QSize(64, 22)) {
  const int w = size.width(), h = size.height();
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QColor top = state == 1 ? base.lighter(140) : state == 2 ? base.darker(130) : base.lighter(115);
  QColor bottom = state == 2 ? base.darker(110) : base.darker(125);
  QLinearGradient face(0, 0, 0, h);
  face.setColorAt(0, top);
  face.setColorAt(1, bottom);
  const QRectF r = state == 2 ? QRectF(1.5, 1.5, w - 3, h - 3) : QRectF(0.5, 0.5, w - 2, h - 2);
  p.setBrush(face);
  p.setPen(QPen(state == 1 ? QColor(255, 240, 160) : QColor(220, 230, 255), 1));
  p.drawRoundedRect(r, 6, 6);
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(std::max(12, h * 13 / 22));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, caption);
  return image;
}


// Dialog backgrounds are drawn at a scale in pixels per dialog unit (1.5
// unless a picture says otherwise); labels sit at
// dialog-unit positions so that they meet the boxes of the template when the
// picture is stretched over the client area.
constexpr double kScale = 1.5;

struct Label {
  int x, y;  // dialog units: the right end of the label, its top
  const char16_t* text;
};

QFont Face(int pixels, bool bold = true) {
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A dialog background: the sky of the message box, a lighter panel, a title
// and labels. light: a pale face for dialogs mostly covered by controls.
// scale: pixels per dialog unit (the template's own, so that the picture is
// not enlarged and soft). fields: boxes (dialog units) whose black text
// needs a pale ground on the dark face.
QImage DialogBackground(int widthDu, int heightDu, const QString& title, const std::vector<Label>& labels,
                        bool light = false, double scale = kScale, const std::vector<QRect>& fields = {}) {
  const int width = int(widthDu * scale), height = int(heightDu * scale);
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  GridFace(p, image, light ? QColor(226, 234, 246) : QColor(28, 58, 118),
           light ? QColor(196, 210, 232) : QColor(10, 24, 60),
           light ? QColor(0, 0, 80, 16) : QColor(255, 255, 255, 14));
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = light ? QColor(20, 40, 90) : QColor(235, 242, 255);
  p.setPen(ink);
  p.setFont(Face(std::max(14, std::min(28, height / 12))));
  p.drawText(QRect(0, int(4 * scale), width, int(22 * scale)), Qt::AlignCenter, title);
  p.setPen(QPen(light ? QColor(90, 120, 180) : QColor(96, 146, 226), 2));
  p.drawLine(QPointF(width * 0.2, 27 * scale), QPointF(width * 0.8, 27 * scale));
  p.setPen(QPen(QColor(96, 146, 226), 1));
  p.setBrush(QColor(236, 242, 252));
  for (const QRect& f : fields)
    p.drawRoundedRect(QRectF(f.x() * scale - 2, f.y() * scale - 1, f.width() * scale + 4, f.height() * scale + 2), 3, 3);
  p.setBrush(Qt::NoBrush);
  p.setFont(Face(int(9 * scale)));
  p.setPen(ink);
  for (const Label& l : labels)
    p.drawText(QRectF(0, l.y * scale, l.x * scale - 6, 15 * scale), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromUtf16(l.text));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(96, 146, 226));
  p.setBrush(Qt::NoBrush);
  p.drawRect(image.rect().adjusted(0, 0, -1, -1));
  return image;
}

// A square glyph icon (minimise, close) of the login.
QImage GlyphIcon(bool close) {
  QImage image(26, 18, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(close ? QColor(190, 60, 50) : QColor(60, 100, 170));
  p.setPen(QColor(230, 236, 255));
  p.drawRoundedRect(QRectF(0.5, 0.5, 25, 17), 4, 4);
  p.setPen(QPen(Qt::white, 2));
  if (close) {
    p.drawLine(QPointF(9, 5), QPointF(17, 13));
    p.drawLine(QPointF(17, 5), QPointF(9, 13));
  } else {
    p.drawLine(QPointF(8, 12), QPointF(18, 12));
  }
  return image;
}

// The login's window: a lit panel with the input labels (template 129).
QImage LoginBitmap() {
  QImage image = DialogBackground(512, 385, QStringLiteral("Velmora 考试系统"), {});
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF panel(175 * kScale, 128 * kScale, 180 * kScale, 185 * kScale);
  p.setBrush(QColor(236, 242, 252));
  p.setPen(QPen(QColor(96, 146, 226), 2));
  p.drawRoundedRect(panel, 10, 10);
  p.setBrush(QColor(40, 80, 150));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(panel.left(), panel.top(), panel.width(), 18 * kScale), 10, 10);
  p.setPen(Qt::white);
  p.setFont(Face(int(8 * kScale)));
  p.drawText(QRectF(panel.left() + 8, panel.top(), 120 * kScale, 18 * kScale), Qt::AlignVCenter,
             QStringLiteral("考生登录"));
  p.setPen(QColor(20, 40, 90));
  const Label labels[] = {{225, 160, u"准考证号"}, {225, 179, u"证件号码"}, {225, 198, u"登录密码"},
                          {226, 240, u"密码"},     {311, 240, u"试卷"}};
  p.setFont(Face(int(7 * kScale)));
  for (const Label& l : labels)
    p.drawText(QRectF(185 * kScale, l.y * kScale, (l.x - 185) * kScale - 4, 14 * kScale),
               Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf16(l.text));
  // White fields: the typed text is black.
  p.setPen(QColor(150, 170, 200));
  p.setBrush(Qt::white);
  for (int y : {161, 180, 199}) p.drawRect(QRectF(227 * kScale, y * kScale, 104 * kScale, 12 * kScale));
  return image;
}

// The hand-in picture: the candidate number and the step boxes (template 315).
QImage FinishBitmap() {
  return DialogBackground(512, 384, QStringLiteral("正在交卷，请稍候"),
                          {{192, 162, u"准考证号"}, {183, 204, u"当前步骤"}}, false, kScale, {{194, 164, 135, 12}});
}

// The end-of-exam notice (HLJPG 317): shown over the whole desktop, so it is
// drawn at a desktop's size with a large text.
QImage ExamEndPicture() {
  QImage image(1024, 768, QImage::Format_RGB32);
  QPainter p(&image);
  GridFace(p, image, QColor(28, 58, 118), QColor(10, 24, 60), QColor(255, 255, 255, 14));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(235, 242, 255));
  p.setFont(Face(112));
  p.drawText(QRect(0, 220, 1024, 160), Qt::AlignCenter, QStringLiteral("考试结束"));
  p.setPen(QPen(QColor(96, 146, 226), 4));
  p.drawLine(QPointF(212, 410), QPointF(812, 410));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(96, 146, 226));
  p.drawRect(image.rect().adjusted(0, 0, -1, -1));
  return image;
}

// The exam screen's background, stretched over templates of 512 × 391 up
// to 720 × 452 dialog units: a pale face, a title band at the top (the
// paper's title and the candidate's texts sit on it, in black) and a band
// at the bottom for the clock and the command row. No text or emblem, so
// that no template's controls cover any. tint: the colour of the bands.
QImage ExamScreenBackground(QColor tint) {
  const int width = 1024, height = 782;  // 2 pixels per dialog unit of template 354
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  GridFace(p, image, QColor(214, 226, 244), QColor(236, 240, 248), QColor(0, 0, 80, 12));
  const int top = 60, bottom = 68;  // 30 and 34 dialog units
  QLinearGradient band(0, 0, width, 0);
  band.setColorAt(0, tint.lighter(150));
  band.setColorAt(1, tint.lighter(185));
  p.fillRect(QRect(0, 0, width, top), band);
  p.fillRect(QRect(0, height - bottom, width, bottom), band);
  p.fillRect(QRect(0, top, width, 3), tint);
  p.fillRect(QRect(0, height - bottom - 3, width, 3), tint);
  return image;
}

// A grey silhouette for a candidate without a photo.
QImage DefaultPhoto() {
  QImage image(144, 210, QImage::Format_RGB32);
  image.fill(QColor(214, 220, 228));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 160, 176));
  p.drawEllipse(QPointF(72, 78), 34, 40);
  p.drawRoundedRect(QRectF(22, 130, 100, 100), 40, 40);
  p.setPen(QColor(90, 100, 120));
  p.setFont(Face(14));
  p.drawText(QRectF(0, 176, 144, 30), Qt::AlignCenter, QStringLiteral("无照片"));
  return image;
}

// An answer option of the exam screen: unchosen, a pale key with a dark
// letter; chosen, a filled green key with a white letter and a tick, so
// that the candidate's answer shows at a glance.
QImage OptionIcon(const QString& glyph, bool on) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF key(1.5, 1.5, 29, 29);
  if (on) {
    QLinearGradient face(0, 0, 0, 32);
    face.setColorAt(0, QColor(60, 170, 90));
    face.setColorAt(1, QColor(20, 110, 50));
    p.setBrush(face);
    p.setPen(QPen(QColor(15, 80, 35), 2));
  } else {
    QLinearGradient face(0, 0, 0, 32);
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, QColor(222, 232, 248));
    p.setBrush(face);
    p.setPen(QPen(QColor(96, 146, 226), 1.5));
  }
  p.drawRoundedRect(key, 6, 6);
  p.setFont(Face(18));
  p.setPen(on ? Qt::white : QColor(30, 60, 120));
  p.drawText(key.adjusted(0, -1, 0, -1), Qt::AlignCenter, glyph);
  if (on) {
    p.setPen(QPen(QColor(255, 226, 80), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(20, 24), QPointF(23, 27), QPointF(29, 19)}));
  }
  return image;
}

// A round media button (play or record); state 0 normal, 1 hover, 2
// pressed, 3 out of use.
QImage MediaIcon(bool record, int state) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QColor base = state == 3 ? QColor(150, 156, 168) : QColor(40, 90, 160);
  if (state == 1) base = base.lighter(135);
  if (state == 2) base = base.darker(125);
  QRadialGradient face(12, 10, 22);
  face.setColorAt(0, base.lighter(150));
  face.setColorAt(1, base);
  p.setBrush(face);
  p.setPen(QPen(QColor(220, 230, 255), 1.5));
  const double shift = state == 2 ? 1 : 0;
  p.drawEllipse(QRectF(1.5 + shift, 1.5 + shift, 28, 28));
  p.setPen(Qt::NoPen);
  if (record) {
    p.setBrush(state == 3 ? QColor(210, 210, 214) : QColor(230, 60, 50));
    p.drawEllipse(QPointF(16 + shift, 16 + shift), 7, 7);
  } else {
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(12 + shift, 9 + shift), QPointF(24 + shift, 16 + shift), QPointF(12 + shift, 23 + shift)}));
  }
  return image;
}

// A 16 × 16 icon of the navigation panel: a key of the colour with a
// short glyph; filled: answered (a white glyph on the colour), else the
// colour's glyph on white.
QImage NavIcon(const QString& glyph, QColor colour, bool filled) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(filled ? colour : QColor(255, 255, 255));
  p.setPen(QPen(colour.darker(130), 1));
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont font = Face(glyph.size() > 1 ? 8 : 11);
  p.setFont(font);
  p.setPen(filled ? Qt::white : colour.darker(140));
  p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, glyph);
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

  // Backgrounds of the client's dialogs.
  // Templates in "System" 10 are 2 pixels per dialog unit, 377's "宋体" 9
  // is 1.5; the work panel's pictures keep their first size.
  const std::vector<QRect> confirmFields = {{145, 70, 237, 15}, {145, 91, 98, 15},  {293, 91, 89, 15},
                                            {145, 111, 98, 15}, {293, 111, 89, 15}, {145, 131, 98, 15},
                                            {293, 131, 89, 15}, {143, 189, 98, 15}, {317, 189, 63, 15}};
  std::vector<QRect> waitFields = {{254, 87, 243, 14}};
  for (int y : {107, 128, 149, 170, 191})
    for (int x : {254, 400}) waitFields.push_back({x, y, 96, 14});
  waitFields.push_back({254, 213, 96, 14});
  const struct {
    int id, w, h;
    QString title;
    std::vector<Label> labels;
    bool light;
    double scale;
    std::vector<QRect> fields;
  } backgrounds[] = {
      {316, 250, 119, QStringLiteral("请选择网页编辑软件"), {}, false, 2, {}},
      {396, 199, 118, QStringLiteral("请输入复查密码"), {{77, 33, u"复查密码"}}, false, 2, {}},
      {322, 200, 150, QStringLiteral("服务器地址设置"), {{55, 68, u"服务器IP"}}, false, 2, {}},
      {321, 400, 300, QStringLiteral("考生信息确认"),
       {{143, 70, u"考试名称"}, {143, 91, u"准考证号"}, {291, 91, u"姓名"}, {143, 111, u"学籍号"},
        {291, 111, u"性别"}, {143, 131, u"学校名称"}, {291, 131, u"桌号"}, {141, 189, u"考试时间"},
        {315, 189, u"考试场次"}, {64, 232, u"考生须知"}},
       false, 2, confirmFields},
      {432, 400, 300, QStringLiteral("考生须知"), {}, false, 2, {}},
      {325, 512, 384, QStringLiteral("等待考试开始"),
       {{252, 87, u"考试名称"}, {252, 107, u"准考证号"}, {398, 107, u"姓名"}, {252, 128, u"学籍号"},
        {398, 128, u"性别"}, {252, 149, u"学校名称"}, {398, 149, u"桌号"}, {252, 170, u"考试场次"},
        {398, 170, u"IP地址"}, {252, 191, u"考试时间"}, {398, 191, u"工作站"}, {252, 213, u"选修模块"},
        {84, 265, u"考试纪律"}},
       false, 2, waitFields},
      {347, 512, 384, QStringLiteral("答题卡"), {}, true, 2, {}},
      {348, 512, 384, QStringLiteral("答题卡"), {}, true, 2, {}},
      {379, 467, 433, QStringLiteral("评分结果"), {}, true, 1.5, {}},
      {319, 800, 60, QString(), {}, true, kScale, {}},
      {320, 400, 250, QString(), {}, true, kScale, {}},
  };
  for (const auto& b : backgrounds)
    ok = Save(DialogBackground(b.w, b.h, b.title, b.labels, b.light, b.scale, b.fields),
              dir.filePath(QStringLiteral("hljpg_%1.jpg").arg(b.id)), "JPEG", 90) && ok;
  ok = Save(ExamEndPicture(), dir.filePath("hljpg_317.jpg"), "JPEG", 90) && ok;
  ok = Save(ExamScreenBackground(QColor(40, 80, 150)), dir.filePath("hljpg_357.jpg"), "JPEG", 90) && ok;
  ok = Save(ExamScreenBackground(QColor(30, 120, 100)), dir.filePath("hljpg_302.jpg"), "JPEG", 90) && ok;
  // Button icons: pointer over, otherwise, pressed, each with its size.
  const QColor blue(40, 90, 160), green(40, 130, 70), red(150, 60, 50), grey(90, 100, 120);
  const struct {
    int over, normal, pressed;
    QString caption;
    QColor base;
    QSize size;
  } buttons[] = {
      {231, 230, 229, QStringLiteral("登 录"), blue, {104, 32}},
      {232, 237, 236, QStringLiteral("确 定"), green, {90, 34}},
      {235, 234, 233, QStringLiteral("返 回"), red, {90, 34}},
      {406, 405, 404, QStringLiteral("保 存"), green, {84, 30}},
      {272, 271, 270, QStringLiteral("返 回"), red, {84, 30}},
      {288, 293, 292, QStringLiteral("FrontPage"), blue, {204, 44}},
      {291, 290, 289, QStringLiteral("DreamWeaver"), grey, {204, 44}},
      {353, 352, 351, QStringLiteral("返 回"), red, {100, 36}},
  };
  for (const auto& b : buttons) {
    const int ids[] = {b.over, b.normal, b.pressed}, states[] = {1, 0, 2};
    for (int i = 0; i < 3; ++i)
      ok = Save(ButtonIcon(b.caption, b.base, states[i], b.size), dir.filePath(QStringLiteral("icon_%1.png").arg(ids[i])),
                "PNG") && ok;
  }
  // The exam screen's button faces: normal, pointer over, out of use (the
  // skin's third icon) and pressed, as the screen's skins name them.
  const QSize wide(100, 34), face(80, 32);
  const struct {
    int normal, over, third, pressed;
    QString caption;
    QColor base;
    QSize size;
  } faces[] = {
      {244, 246, 245, 257, QStringLiteral("交 卷"), red, wide},
      {250, 249, 248, 0, QStringLiteral("举 手"), grey, wide},
      {247, 255, 254, 256, QStringLiteral("开始答题"), green, face},
      {253, 252, 251, 0, QStringLiteral("重做本题"), grey, face},
      {410, 409, 407, 408, QStringLiteral("操作演示"), blue, face},
      {420, 419, 417, 418, QStringLiteral("查看附件"), blue, face},
      {307, 310, 308, 309, QStringLiteral("结束打字"), red, face},
      {363, 362, 360, 361, QStringLiteral("未做题目"), blue, wide},
      {367, 366, 364, 365, QStringLiteral("评 分"), green, wide},
      {368, 375, 373, 374, QStringLiteral("上一题"), blue, wide},
      {372, 371, 369, 370, QStringLiteral("下一题"), blue, wide},
  };
  for (const auto& f : faces) {
    const int ids[] = {f.normal, f.over, f.third, f.pressed};
    for (int i = 0; i < 4; ++i) {
      if (ids[i] == 0) continue;
      const QImage picture = i == 2 ? ButtonIcon(f.caption, QColor(150, 156, 168), 0, f.size)
                                    : ButtonIcon(f.caption, f.base, i == 1 ? 1 : i == 3 ? 2 : 0, f.size);
      ok = Save(picture, dir.filePath(QStringLiteral("icon_%1.png").arg(ids[i])), "PNG") && ok;
    }
  }
  const int play[] = {339, 342, 340, 341}, record[] = {335, 338, 336, 337};
  const int mediaStates[] = {0, 1, 3, 2};  // normal, over, third, pressed
  for (int i = 0; i < 4; ++i) {
    ok = Save(MediaIcon(false, mediaStates[i]), dir.filePath(QStringLiteral("icon_%1.png").arg(play[i])), "PNG") && ok;
    ok = Save(MediaIcon(true, mediaStates[i]), dir.filePath(QStringLiteral("icon_%1.png").arg(record[i])), "PNG") && ok;
  }
  ok = Save(GlyphIcon(false), dir.filePath("icon_395.png"), "PNG") && ok;
  // The option keys (off, on) of letters A to F, and of true and false.
  const struct {
    int off, on;
    QString glyph;
  } options[] = {{182, 181, QStringLiteral("A")}, {204, 203, QStringLiteral("B")}, {206, 205, QStringLiteral("C")},
                 {202, 207, QStringLiteral("D")}, {210, 209, QStringLiteral("E")}, {208, 211, QStringLiteral("F")},
                 {311, 314, QStringLiteral("√")}, {313, 312, QStringLiteral("×")}};
  for (const auto& o : options) {
    ok = Save(OptionIcon(o.glyph, false), dir.filePath(QStringLiteral("icon_%1.png").arg(o.off)), "PNG") && ok;
    ok = Save(OptionIcon(o.glyph, true), dir.filePath(QStringLiteral("icon_%1.png").arg(o.on)), "PNG") && ok;
  }
  // The navigation panel: a category's drawer, and its questions by type
  // (not answered, answered) or, for operation questions, by kind.
  const QColor choice(40, 90, 160), fill(130, 70, 150), net(30, 120, 120), other(90, 100, 120);
  const struct {
    int id;
    QString glyph;
    QColor colour;
    bool filled;
  } nav[] = {
      // category drawers by type: -1, 0, 1, 2, 3, 4, 5, 6, 7, other
      {175, QStringLiteral("题"), other, true}, {282, QStringLiteral("单"), choice, true},
      {174, QStringLiteral("多"), choice, true}, {169, QStringLiteral("选"), fill, true},
      {176, QStringLiteral("判"), choice, true}, {147, QStringLiteral("操"), green, true},
      {177, QStringLiteral("填"), fill, true},   {146, QStringLiteral("程"), fill, true},
      {178, QStringLiteral("网"), net, true},    {179, QStringLiteral("?"), other, true},
      // objective questions: not answered, answered
      {185, QStringLiteral("单"), choice, false}, {186, QStringLiteral("单"), choice, true},
      {187, QStringLiteral("多"), choice, false}, {188, QStringLiteral("多"), choice, true},
      {196, QStringLiteral("选"), fill, false},   {197, QStringLiteral("选"), fill, true},
      {191, QStringLiteral("判"), choice, false}, {192, QStringLiteral("判"), choice, true},
      {193, QStringLiteral("填"), fill, false},   {198, QStringLiteral("填"), fill, true},
      {184, QStringLiteral("程"), fill, false},   {183, QStringLiteral("程"), fill, true},
      {194, QStringLiteral("网"), net, false},    {195, QStringLiteral("网"), net, true},
      {189, QStringLiteral("题"), other, false},  {190, QStringLiteral("题"), other, true},
      // operation questions by kind
      {157, QStringLiteral("文"), QColor(160, 110, 30), true}, {145, QStringLiteral("打"), QColor(60, 60, 70), true},
      {170, QStringLiteral("W"), QColor(40, 80, 170), true},   {171, QStringLiteral("W"), QColor(30, 60, 130), true},
      {153, QStringLiteral("X"), QColor(30, 120, 60), true},   {164, QStringLiteral("P"), QColor(200, 90, 40), true},
      {149, QStringLiteral("A"), QColor(120, 60, 150), true},  {158, QStringLiteral("e"), QColor(30, 110, 200), true},
      {162, QStringLiteral("@"), QColor(20, 130, 140), true},  {166, QStringLiteral("Ps"), QColor(20, 50, 110), true},
      {154, QStringLiteral("F"), QColor(190, 40, 40), true},   {148, QStringLiteral("A"), QColor(150, 30, 40), true},
      {172, QStringLiteral("操"), other, true},                {156, QStringLiteral("FP"), QColor(40, 100, 170), true},
      {163, QStringLiteral("画"), QColor(200, 120, 30), true}, {150, QStringLiteral("C"), QColor(90, 60, 150), true},
      {168, QStringLiteral("VB"), QColor(60, 90, 160), true},  {159, QStringLiteral("记"), QColor(100, 110, 120), true},
      {151, QStringLiteral("音"), QColor(30, 140, 110), true}, {165, QStringLiteral("Pr"), QColor(90, 40, 120), true},
      {167, QStringLiteral("Ps"), QColor(20, 50, 110), true},  {155, QStringLiteral("Fx"), QColor(150, 110, 30), true},
      {161, QStringLiteral("L"), QColor(40, 130, 60), true},   {160, QStringLiteral("模"), QColor(110, 80, 60), true},
      {152, QStringLiteral("操"), other, true},                {305, QStringLiteral("F"), QColor(20, 130, 140), true},
      // the selected question
      {199, QStringLiteral("▶"), QColor(230, 150, 20), true},
  };
  for (const auto& n : nav)
    ok = Save(NavIcon(n.glyph, n.colour, n.filled), dir.filePath(QStringLiteral("icon_%1.png").arg(n.id)), "PNG") && ok;
  ok = Save(GlyphIcon(false), dir.filePath("icon_394.png"), "PNG") && ok;
  ok = Save(GlyphIcon(true), dir.filePath("icon_416.png"), "PNG") && ok;
  // Files beside the program.
  dir.mkpath(QStringLiteral("RES"));
  ok = Save(LoginBitmap(), dir.filePath("RES/NIGOL.DLL"), "BMP") && ok;
  ok = Save(FinishBitmap(), dir.filePath("RES/HSINIF.DLL"), "BMP") && ok;
  ok = Save(DefaultPhoto(), dir.filePath("DefaultPhoto.JPG"), "JPEG", 90) && ok;
  return ok ? 0 : 1;
}
