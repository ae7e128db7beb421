#include "client/app/message_box_logic.h"

#include "platform/text/text.h"

namespace client {

using examscreen::RGB;

namespace {

// The run-time library's blank test for a single byte (no double-byte
// character of the Chinese code page counts as a blank).
bool IsBlank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

std::string MessageBoxLogic::Normalise(std::string_view code) {
  size_t begin = 0, end = code.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(code[begin]))) ++begin;
  // Trailing bytes of double-byte characters are 0x40 and above, never a
  // blank, so trimming from the end stays on character boundaries.
  while (end > begin && IsBlank(static_cast<unsigned char>(code[end - 1]))) --end;
  return platform::text::UpperAscii(code.substr(begin, end - begin));
}

void MessageBoxLogic::Set(std::string_view text, int mode, int seconds, std::string_view code) {
  text_ = text;
  mode_ = mode;
  seconds_ = seconds;
  code_ = Normalise(code);
  labelFlashed_ = false;
  labelColour_ = RGB(255, 255, 255);
  counting_ = false;
}

COLORREF MessageBoxLogic::TextColour() const {
  if (text_.find("再次确认") != std::string::npos) return RGB(255, 255, 0);
  if (text_.find("最终确认") != std::string::npos) return RGB(255, 0, 0);
  if (text_.find("秒后自动收卷") != std::string::npos) return RGB(255, 0, 0);
  return RGB(255, 255, 255);
}

bool MessageBoxLogic::CentreOnDesktop() const {
  return text_.find("再次确认") == std::string::npos && text_.find("最终确认") == std::string::npos &&
         text_.find("秒后自动收卷") != std::string::npos;
}

bool MessageBoxLogic::StartCountdown() {
  remaining_ = seconds_ == 0 ? 10 : seconds_;
  counting_ = seconds_ != -1;
  return counting_;
}

std::optional<int> MessageBoxLogic::Tick() {
  if (!counting_) return std::nullopt;
  if (remaining_ <= 0) {
    counting_ = false;
    return kBack;
  }
  --remaining_;
  return std::nullopt;
}

std::optional<int> MessageBoxLogic::Confirm(std::string_view typed) {
  if (!code_.empty() && Normalise(typed) != code_) {
    labelColour_ = labelFlashed_ ? RGB(255, 255, 255) : RGB(255, 0, 0);
    labelFlashed_ = !labelFlashed_;
    return std::nullopt;
  }
  counting_ = false;
  return kConfirmed;
}

}  // namespace client
