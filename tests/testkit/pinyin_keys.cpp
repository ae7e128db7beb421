#include "tests/testkit/pinyin_keys.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/process.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

namespace velmora::test {

const std::string kPinyinWordUtf8 = reinterpret_cast<const char*>(u8"计算机");

std::string FocusedInputContext() {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("fcitx-debug-" + std::to_string(getpid()) + ".out");
  platform::process::StartOptions options;
  options.nullStdin = true;
  options.stdoutPath = out.string();
  options.stderrPath = "NUL";
  auto p = platform::process::Start({"dbus-send", "--session", "--print-reply", "--dest=org.fcitx.Fcitx5", "/controller",
                                     "org.fcitx.Fcitx.Controller1.DebugInfo"},
                                    options);
  std::string text;
  if (p && p->Wait(kEventWaitMs) == platform::process::kWaitObject0) {
    std::ifstream in(out);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  std::error_code ec;
  std::filesystem::remove(out, ec);
  // "  IC [<id>] program:<name> frontend:<name> cap:<hex> focus:1"
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find("IC [");
    const size_t close = line.find(']', open);
    if (open != std::string::npos && close != std::string::npos && line.ends_with("focus:1"))
      return line.substr(open + 4, close - open - 4);
  }
  return "";
}

bool WaitForInputFocus(const std::string& before) {
  return PumpUntil([&] {
    const std::string now = FocusedInputContext();
    return !now.empty() && now != before;
  });
}

bool ClickUntil(const std::function<QPoint()>& where, const std::function<bool()>& shown) {
  // How long a person waits for a click to show before clicking again.
  constexpr uint32_t kClickShowsMs = 3000;
  const auto held = [&] {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    return shown();
  };
  return WaitFor([&] { return ClickAt(where()) && WaitFor(held, kClickShowsMs, std::chrono::milliseconds(20)); },
                 kEventWaitMs, std::chrono::milliseconds(0));
}

bool ClickUntilInputFocus(const std::function<QPoint()>& where, const std::function<bool()>& focused,
                          const std::string& before) {
  // fcitx5's Qt front end can leave a window's input context unfocused when
  // the context was made while the field already had the toolkit's focus, and
  // clicking that field again changes nothing: a person then clicks elsewhere
  // and back. Where the window has no other field to click, the field gives
  // up its focus before each further click, which is what the click elsewhere
  // does to it.
  bool again = false;
  const auto whereAgain = [&] {
    if (again) {
      if (QWidget* field = QApplication::focusWidget()) field->clearFocus();
      QCoreApplication::processEvents();
    }
    again = true;
    return where();
  };
  return ClickUntil(whereAgain, [&] {
    if (!focused()) return false;
    const std::string now = FocusedInputContext();
    return !now.empty() && now != before;
  });
}

pid_t InputMethodProcess() {
  std::string out;
  if (Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.fcitx.Fcitx5"},
          &out) != 0)
    return 0;
  const size_t at = out.find("uint32 ");
  return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(out.substr(at + 7)));
}

pid_t RunningParent(pid_t pid) {
  // "pid (comm) state ppid ...": the command may hold blanks and ")".
  const std::string stat = platform::process::ProcFileText(pid, "stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X')
    return 0;
  return static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
}

bool TypePinyinWord(const std::string& before) {
  if (!WaitForInputFocus(before)) return false;
  return Xdo({"key", "--delay", "120", "j", "i", "s", "u", "a", "n", "j", "i", "space"});
}

}  // namespace velmora::test
