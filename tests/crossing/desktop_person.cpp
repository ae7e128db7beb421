/*
 * Drives the X display through xdotool and reads its pixels back through Tesseract. The window
 * search narrows in layers: AwaitWindow polls WindowOf, which picks from WindowsTitled, which asks
 * for the geometry of each window that matches. Keys go to the window that has the focus, so Focus
 * or a click comes before TypeText or Keys. ReadScreen and ScreenReader share Read, which takes a
 * new picture of the screen at each call.
 */
#include "tests/crossing/desktop_person.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

namespace crossing {

namespace {

using velmora::test::Xdo;

std::optional<QRect> GeometryOf(unsigned long window) {
  std::string out;
  if (!Xdo({"getwindowgeometry", "--shell", std::to_string(window)}, &out)) return std::nullopt;
  int x = 0, y = 0, w = 0, h = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The output has one "KEY=number" line per value, such as "WIDTH=300"; keys not named below
    // are passed over.
    const int value = std::atoi(line.c_str() + eq + 1);
    const std::string key = line.substr(0, eq);
    if (key == "X") x = value;
    if (key == "Y") y = value;
    if (key == "WIDTH") w = value;
    if (key == "HEIGHT") h = value;
  }
  return QRect(x, y, w, h);
}

// Keycodes a private Xvfb's map leaves to extra keys nobody presses here.
constexpr int kSpareKeys[] = {248, 249, 250, 251, 252, 253, 254, 255};

// The code points of a UTF-8 text.
std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The shift drops the length bits of the lead byte. For E7 BB 83 the length is 3 and the mask
    // 0x0F, which leaves 7; the next two bytes make it 0x1FB and then 0x7EC3.
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    // The second bound keeps a text that ends inside a character from being read past its end.
    for (int k = 1; k < length && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

}  // namespace

std::vector<ShownWindow> WindowsTitled(const std::string& part) {
  std::vector<ShownWindow> found;
  // The listed titles are GBK, so the search text is converted to match their bytes. An empty part
  // stays empty and is found in every title.
  const std::string gbk = platform::text::Utf8ToGbkLossy(part);
  for (const platform::windows::WindowInfo& w : platform::windows::List()) {
    if (!w.visible || w.title.find(gbk) == std::string::npos) continue;
    std::optional<QRect> geometry = GeometryOf(w.id);
    // A window can close between the listing and this query; it is then left out and the search
    // goes on.
    if (!geometry) continue;
    found.push_back({w.id, platform::text::GbkToUtf8Lossy(w.title), w.pid, *geometry});
  }
  return found;
}

std::optional<ShownWindow> WindowOf(pid_t pid, const std::string& part) {
  for (const ShownWindow& w : WindowsTitled(part))
    if (pid == 0 || w.pid == pid) return w;
  return std::nullopt;
}

std::optional<ShownWindow> AwaitWindow(pid_t pid, const std::string& part) {
  std::optional<ShownWindow> found;
  // Each poll overwrites found, so after a timeout it holds the nullopt of the last try.
  velmora::test::WaitFor([&] { return (found = WindowOf(pid, part)).has_value(); }, velmora::test::kEventWaitMs,
                         std::chrono::milliseconds(100));
  return found;
}

bool ClickOn(const QPoint& point, bool twice) {
  return Xdo({"mousemove", "--sync", std::to_string(point.x()), std::to_string(point.y()), "click", "--repeat",
              twice ? "2" : "1", "--delay", "80", "1"});
}

bool Focus(const ShownWindow& window) { return Xdo({"windowfocus", "--sync", std::to_string(window.id)}); }

bool TypeText(const std::string& utf8) {
  // Characters outside ASCII go in groups, each bound to a spare key first.
  std::vector<char32_t> points = CodePoints(utf8);
  for (size_t at = 0; at < points.size();) {
    if (points[at] < 0x80) {
      std::string ascii;
      while (at < points.size() && points[at] < 0x80) ascii += static_cast<char>(points[at++]);
      if (!Xdo({"type", "--delay", "40", ascii})) return false;
      continue;
    }
    std::vector<std::string> map = {"/usr/bin/xmodmap"};
    std::vector<std::string> keys = {"key", "--delay", "60"};
    // One round binds at most eight characters, so ten in a row take two rounds, of eight and two.
    // The keys are bound anew in each round, which is why a round's characters are typed before
    // the next begins.
    for (int key : kSpareKeys) {
      if (at >= points.size() || points[at] < 0x80) break;
      char keysym[16];
      // At least four hex digits are written: 0xE9 becomes "U00E9", and 0x7EC3 "U7EC3".
      std::snprintf(keysym, sizeof keysym, "U%04X", static_cast<unsigned>(points[at++]));
      map.insert(map.end(), {"-e", "keycode " + std::to_string(key) + " = " + keysym});
      keys.push_back(keysym);
    }
    if (velmora::test::Run(map) != 0 || !Xdo(keys)) return false;
  }
  return true;
}

bool Keys(const std::string& combo) { return Xdo({"key", "--delay", "60", combo}); }

namespace {

// What Tesseract reads in the part of the screen, with the page layout
// given; the trailing line breaks and spaces dropped.
std::string Read(tesseract::TessBaseAPI& api, const QRect& area, tesseract::PageSegMode layout) {
  const QImage picture = velmora::test::ScreenPicture().copy(area).convertToFormat(QImage::Format_Grayscale8);
  if (picture.isNull()) return {};
  api.SetPageSegMode(layout);
  // QImage pads each row to a multiple of four bytes, so a width of 101 has rows of 104. Passing
  // the row length with one byte per pixel keeps the rows from slanting.
  api.SetImage(picture.constBits(), picture.width(), picture.height(), 1, static_cast<int>(picture.bytesPerLine()));
  // Tesseract returns an array made with new[] that the caller must free, hence the array form of
  // unique_ptr.
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  // Drops the picture and its results but keeps the loaded languages, so a ScreenReader can read
  // again without another Init.
  api.Clear();
  std::string out = text ? text.get() : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

std::string ReadScreen(const QRect& area, const std::string& allowed) {
  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, "eng") != 0) return {};
  api.SetVariable("debug_file", "/dev/null");
  if (!allowed.empty()) api.SetVariable("tessedit_char_whitelist", allowed.c_str());
  std::string out = Read(api, area, tesseract::PSM_SINGLE_LINE);
  api.End();
  return out;
}

ScreenReader::ScreenReader(const std::string& languages) : api_(std::make_unique<tesseract::TessBaseAPI>()) {
  if (api_->Init(nullptr, languages.c_str()) != 0) {
    // A null api_ records the failed set-up: ok() turns false, and Lines and the destructor skip
    // the engine.
    api_.reset();
    return;
  }
  api_->SetVariable("debug_file", "/dev/null");
}

ScreenReader::~ScreenReader() {
  if (api_) api_->End();
}

std::string ScreenReader::Lines(const QRect& area) {
  return api_ ? Read(*api_, area, tesseract::PSM_SINGLE_BLOCK) : std::string();
}

}  // namespace crossing
