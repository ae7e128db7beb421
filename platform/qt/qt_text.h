// GBK texts at the widget edge: the system keeps GBK bytes, Qt wants
// QString. Bytes that are not GBK are shown as U+FFFD.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform::ui {

QString FromGbk(std::string_view gbk);
std::string ToGbk(const QString& text);

}  // namespace platform::ui
