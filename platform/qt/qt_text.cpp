/*
 * Converts between GBK bytes and QString, with UTF-8 as the step between in both directions.
 */
#include "platform/qt/qt_text.h"

#include "platform/text/text.h"

namespace platform::ui {

QString FromGbk(std::string_view gbk) { return QString::fromStdString(text::GbkToUtf8Lossy(gbk)); }

std::string ToGbk(const QString& text) { return text::Utf8ToGbkLossy(text.toStdString()); }

}  // namespace platform::ui
