/*
 * Makes the Chinese face names resolve to one installed family and builds fonts from cell or
 * character heights. The alias file is loaded into fontconfig and the same face table is
 * registered with Qt as substitutions; a fontconfig query then confirms the outcome. Fonts built
 * before that step may resolve to another family, so the installation comes first.
 */
#include "platform/qt/fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "platform/fs/fs.h"

namespace platform::ui {

namespace {

const char16_t* const kFaces[] = {u"黑体", u"SimHei", u"宋体", u"SimSun", u"新宋体", u"NSimSun"};

// The largest pixel size (em) whose cell is at most `cell` pixels high.
int EmForCell(QFont font, int cell) {
  font.setPixelSize(cell);
  const int full = QFontMetrics(font).height();
  // The first guess scales by the measured height: for a cell of 16 that measures 19, 256 / 19
  // gives 13. The loops then correct it by single pixels, as heights do not scale evenly.
  int em = full > cell ? std::max(1, cell * cell / full) : cell;
  font.setPixelSize(em + 1);
  while (em < cell && QFontMetrics(font).height() <= cell) font.setPixelSize(++em + 1);
  // The growing loop leaves the font one pixel above em, the size it last tried, so it is set back
  // before measuring again.
  font.setPixelSize(em);
  while (em > 1 && QFontMetrics(font).height() > cell) font.setPixelSize(--em);
  return em;
}

}  // namespace

bool IsChineseFace(const QString& face) {
  const QString name = face.trimmed();
  for (const char16_t* f : kFaces)
    if (name.compare(QString::fromUtf16(f), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString FontconfigMatch(const QString& face) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
  if (!pattern) return QString();
  const QByteArray name = face.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  // Both substitutions must precede the match: the first applies the configuration's aliases, the
  // second fills in what the pattern leaves unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  QString family;
  FcChar8* value = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
    family = QString::fromUtf8(reinterpret_cast<const char*>(value));
  // The string belongs to the match pattern, so it has been copied into family before this frees
  // it.
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

bool InstallChineseFonts() {
  const std::string conf = (fs::ProgramFolder() / "fonts" / "65-velmora-cjk.conf").string();
  // FcFalse keeps fontconfig quiet about an unreadable file; the result is not looked at here, as
  // the matches below decide the return value.
  if (FcInit()) FcConfigParseAndLoad(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(conf.c_str()), FcFalse);
  // Qt looks its families up itself before asking fontconfig for
  // fallbacks; the substitutions send it the same way.
  const QString family = QString::fromUtf8(kChineseFamily);
  for (const char16_t* face : kFaces) QFont::insertSubstitution(QString::fromUtf16(face), family);
  return FontconfigMatch(QStringLiteral("黑体")) == family && FontconfigMatch(QStringLiteral("宋体")) == family;
}

QFont LogicalFont(int height, int width, int weight, const QString& face) {
  QFont font(face);
  if (height > 0)
    font.setPixelSize(EmForCell(font, height));
  else
    font.setPixelSize(height < 0 ? -height : 12);
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  if (width > 0) {
    // Narrow or widen to the asked average width.
    const int natural = QFontMetrics(font).averageCharWidth();
    // Stretch is a percentage: width 8 asked of a face averaging 10 gives 80. It is measured after
    // size and weight are set, since both affect the natural width.
    if (natural > 0) font.setStretch(std::clamp(width * 100 / natural, 1, 4000));
  }
  return font;
}

}  // namespace platform::ui
