// The foreground and background colours: live from the editor, and as the
// candidate's last colour setting in the record left them.
#include <cmath>

#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

const char* ChannelOf(const Token& argument) {
  for (const char* channel : {"ColorR", "ColorG", "ColorB"})
    if (argument.IsNameOneOf(channel)) return channel;
  return nullptr;
}

double Channel(const ps::RGBColor& rgb, char which) {
  return which == 'R' ? rgb.Red() : which == 'G' ? rgb.Green() : rgb.Blue();
}

// ---- The record ----------------------------------------------------------

constexpr std::string_view kForeground = "设置 前景色";
constexpr std::string_view kBackground = "设置 背景色";
constexpr std::string_view kSwap = "交换 色板";

// The pieces of a session that follow each setting: from after the setting's
// title (its 11 bytes and one more character) to the next such setting.
void TakePieces(std::string_view session, std::string_view setting, bool oddSwaps, std::string& candidate) {
  for (size_t at = Find(session, setting); at != npos;) {
    size_t start = at + setting.size();
    start = NextChar(session, start);  // one more character
    size_t next = Find(session, setting, at + setting.size());
    size_t end = next == npos ? session.size() : next;
    std::string_view piece = start < end ? session.substr(start, end - start) : std::string_view();
    if ((CountOf(piece, kSwap) % 2 == 1) == oddSwaps) candidate = std::string(piece);
    at = next;
  }
}

void SearchColour(std::string_view session, bool foreground, std::string& candidate) {
  std::string_view own = foreground ? kForeground : kBackground;
  std::string_view other = foreground ? kBackground : kForeground;
  TakePieces(session, own, false, candidate);
  if (Contains(session, kSwap)) TakePieces(session, other, true, candidate);
}

// The colour setting in force in the sessions of the answer file.
std::string LoggedColour(const PsdGradingState& state, const std::string& text, bool foreground) {
  const std::string marker = "文件 " + state.m_OpenedFileName + " 已打开";
  const std::string upperMarker = Upper(marker);
  std::string rest = text;
  std::string session, candidate;
  for (;;) {
    size_t at = Find(Upper(rest), upperMarker);
    if (at == npos) break;
    rest = rest.substr(at + marker.size());
    size_t exit = Find(rest, "Photoshop 退出");
    if (exit == npos) continue;
    std::string segment = rest.substr(0, exit);
    if (foreground && Contains(segment, "Photoshop 已启动")) continue;
    // Another ".psd" opened inside the segment ends it: that occurrence
    // keeps the session found before.
    std::string name;
    bool other = false;
    for (size_t f = Find(segment, "文件 "); f != npos; f = Find(segment, "文件 ", f + std::string_view("文件 ").size())) {
      size_t from = f + std::string_view("文件 ").size();
      size_t nl = segment.find('\n', from);
      std::string line = segment.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
      if (Contains(line, " 已打开")) name = Before(line, " 已打开");
      if (Contains(name, ".psd")) {
        rest = rest.substr(from);
        other = true;
        break;
      }
    }
    if (!other) session = segment;
    SearchColour(session, foreground, candidate);
  }
  return candidate;
}

// The first six lines of the candidate, joined without their line feeds.
std::string ColourLines(std::string_view candidate) {
  std::string lines;
  size_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    size_t nl = candidate.find('\n', pos);
    if (nl == std::string_view::npos) break;
    lines.append(candidate.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

struct ChannelLabel {
  const char* model;
  const char* name;
  const char* label;
  const char* end;  // "" for the CR
};
constexpr ChannelLabel kChannels[] = {
    {"HSB", "H", "色相:", "°"},   {"HSB", "S", "饱和度:", ""}, {"HSB", "B", "亮度:", ""},
    {"RGB", "R", "红色:", ""},    {"RGB", "G", "绿色:", ""},   {"RGB", "B", "蓝色:", ""},
    {"Lab", "L", "亮度:", ""},    {"Lab", "a", "A:", ""},      {"Lab", "b", "B:", ""},
    {"CMYK", "C", "青色:", ""},   {"CMYK", "M", "洋红:", ""},  {"CMYK", "Y", "黄色:", ""},
    {"CMYK", "K", "黑色:", ""},
};

double CheckLoggedColour(PsdGradingState& state, const Token& command, bool foreground) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  std::string lines = ColourLines(LoggedColour(state, copy.text, foreground));
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  std::string model;
  int met = 0;
  bool onlyType = true;
  for (const Token* argument : Arguments(state, command)) {
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("颜色类型")) {
      if (!Contains(lines, value)) return 0;
      if (value == "HSB" || value == "RGB" || value == "Lab" || value == "CMYK") model = value;
      continue;
    }
    onlyType = false;
    for (const ChannelLabel& c : kChannels) {
      if (model != c.model || !argument->IsNameOneOf(c.name)) continue;
      if (!Contains(lines, c.label)) break;  // a channel the lines do not show is not met
      std::string read = After(lines, c.label);
      read = Before(read, *c.end ? c.end : "\r");
      if (std::fabs(ReadReal(value) - ReadReal(read)) <= 5) ++met;
      break;
    }
  }
  // "颜色类型" is left out of the denominator; with the RGB model two right
  // channels of three are enough (a rule with fewer channels may come out
  // above 1: the line caps it, as every check's), and a rule of the type
  // alone is met once the type matched.
  int denominator = model == "RGB" && met < 3 ? n - 2 : n - 1;
  if (denominator < 1) denominator = n - 1;
  if (denominator < 1) return onlyType ? 1.0 : 0.0;
  return static_cast<double>(met) / denominator;
}

}  // namespace

double CheckForegroundColor(PsdGradingState& state, const Token& command) {
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    const char* channel = ChannelOf(*argument);
    if (!channel) continue;
    double value = 0;
    try {
      ps::SolidColor color = state.m_App.ForegroundColor();
      ps::RGBColor rgb = color ? color.RGB() : ps::RGBColor();
      if (!rgb) continue;
      value = Channel(rgb, channel[5]);
    } catch (const platform::automation::Error&) {
      continue;  // a colour that cannot be read is not met
    }
    state.m_RuleReport += std::string("Forergbcolor\nFore") + channel[5] + PrintReal(value) + "\n";
    if (std::fabs(ReadReal(argument->GetValue()) - value) <= 10) ++met;
  }
  return static_cast<double>(met) / n;
}

double CheckBackgroundColor(PsdGradingState& state, const Token& command) {
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    const char* channel = ChannelOf(*argument);
    if (!channel) continue;
    ps::SolidColor color;
    try {
      color = state.m_App.BackgroundColor();
    } catch (...) {
      state.m_FatalError = kCodeBackColorFailed;
      return 0;
    }
    if (!color) {
      state.m_LineError = kCodeBackColorMissing;
      return 0;
    }
    state.m_RuleReport += "Backsolidcolor\n";
    ps::RGBColor rgb;
    double value = 0;
    try {
      rgb = color.RGB();
      if (rgb) value = Channel(rgb, channel[5]);
    } catch (...) {
      state.m_FatalError = kCodeBackRgbFailed;
      return 0;
    }
    if (!rgb) {
      state.m_FatalError = kCodeBackRgbMissing;
      return 0;
    }
    state.m_RuleReport += std::string("Backrgbcolor\nBack") + channel[5] + PrintReal(value) + "\n";
    if (std::fabs(ReadReal(argument->GetValue()) - value) <= 10) ++met;
  }
  return static_cast<double>(met) / n;
}

double CheckLoggedForegroundColor(PsdGradingState& state, const Token& command) {
  return CheckLoggedColour(state, command, true);
}

double CheckLoggedBackgroundColor(PsdGradingState& state, const Token& command) {
  return CheckLoggedColour(state, command, false);
}

}  // namespace lumbrel
