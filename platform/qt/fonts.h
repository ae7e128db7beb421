// Chinese fonts for the dialogs.
//
// The dialogs name the faces "黑体" and "宋体" (and SimHei, SimSun). The
// project's fontconfig file (fonts/65-velmora-cjk.conf in the program
// folder) aliases them to WenQuanYi Zen Hei; InstallChineseFonts loads it
// into the process's fontconfig configuration and tells Qt the same, so
// that every widget and every fontconfig client of the process agree.
#pragma once

#include <QFont>
#include <QString>

namespace platform::ui {

// The family that serves the Chinese faces.
inline constexpr char kChineseFamily[] = "WenQuanYi Zen Hei";

// Loads the alias file; true when "黑体" and "宋体" now resolve to the
// Chinese family. Call once after the QApplication exists.
bool InstallChineseFonts();

// The family fontconfig picks for a face name ("" when none).
QString FontconfigMatch(const QString& face);

// True for the Chinese faces the dialogs name (宋体, 黑体 and their Latin
// names), which the Chinese family serves.
bool IsChineseFace(const QString& face);

// A font for a LOGFONT-style description: height in pixels, average
// character width in pixels (0 = the face's own), weight 0..1000, face. As
// the font mapper reads it, a positive height is the cell (ascent +
// descent) and a negative one the character height (the em); 0 is 12.
QFont LogicalFont(int height, int width, int weight, const QString& face);

}  // namespace platform::ui
