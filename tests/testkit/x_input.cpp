#include "tests/testkit/x_input.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/process/process.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::test {

namespace {

void Pump() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

bool Xdo(const std::vector<std::string>& args, std::string* output) {
  // By its path: a test may have emptied PATH.
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("xdo-" + std::to_string(getpid()) + ".out");
  platform::process::StartOptions options;
  options.nullStdin = true;
  options.stdoutPath = out.string();
  auto p = platform::process::Start(argv, options);
  if (!p) return false;
  // The window the events go to may belong to this process: it answers
  // while xdotool waits (for a mapped window, a moved pointer).
  if (!WaitFor([&] {
        Pump();
        return p->Wait(0) == platform::process::kWaitObject0;
      })) {
    p->Terminate();
    p->Wait(5000);
  }
  if (output) *output = std::filesystem::exists(out) ? ReadFile(out) : std::string();
  std::error_code ec;
  std::filesystem::remove(out, ec);
  return p->exitCode() == 0;
}

bool ClickAt(const QPoint& global) {
  return Xdo({"mousemove", "--sync", std::to_string(global.x()), std::to_string(global.y()), "click", "1"});
}

bool PressKeys(const std::string& combo) { return Xdo({"key", combo}); }

bool PumpUntil(const std::function<bool()>& ready) {
  return WaitFor([&] {
    Pump();
    return ready();
  });
}

void SaveScreen(const std::string& name) {
  const char* folder = std::getenv("VELMORA_SHOT_DIR");
  if (!folder || !*folder) return;
  // Without a Qt screen the picture is the framebuffer's, if any.
  if (QGuiApplication::primaryScreen()) Pump();
  const QImage picture = ScreenPicture();
  if (picture.isNull()) return;
  picture.save(QString::fromStdString((std::filesystem::path(folder) / (name + ".png")).string()), "PNG");
}

}  // namespace velmora::test
