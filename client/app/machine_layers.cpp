#include "client/app/machine_layers.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "platform/desktop/display_mode.h"

namespace client {

namespace {

// How long the toolkit may take to hear of a mode the server has taken.
constexpr int kScreenNoticeMs = 5000;

// The toolkit learns the screen's new size from the server's notice, some
// time after the mode has changed; the windows opened next are placed by
// what it knows then. Events other than the user's are processed meanwhile.
void AwaitScreenSize(int width, int height) {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto taken = [&] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->size() == QSize(width, height);
  };
  if (taken()) return;
  QEventLoop loop;
  const QDeadlineTimer deadline(kScreenNoticeMs);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (taken() || deadline.hasExpired()) loop.quit();
  });
  poll.start(10);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

bool RecordingDisplay::TestMode(int width, int height) { return !refuse && width > 0 && height > 0; }

bool RecordingDisplay::ApplyMode(int width, int height) {
  if (refuse) return false;
  applied_.emplace_back(width, height);
  width_ = width;
  height_ = height;
  return true;
}

bool ServerDisplay::ServerChangesModes() { return platform::desktop::CanChangeMode(); }

int ServerDisplay::Width() {
  if (!ServerChangesModes()) return RecordingDisplay::Width();
  return platform::desktop::CurrentScreenSize().value_or(platform::desktop::ScreenSize{}).width;
}

int ServerDisplay::Height() {
  if (!ServerChangesModes()) return RecordingDisplay::Height();
  return platform::desktop::CurrentScreenSize().value_or(platform::desktop::ScreenSize{}).height;
}

bool ServerDisplay::TestMode(int width, int height) {
  if (!ServerChangesModes()) return RecordingDisplay::TestMode(width, height);
  return platform::desktop::OffersMode({width, height});
}

bool ServerDisplay::ApplyMode(int width, int height) {
  if (!ServerChangesModes()) return RecordingDisplay::ApplyMode(width, height);
  if (!platform::desktop::SetMode({width, height})) return false;
  AwaitScreenSize(width, height);
  return true;
}

void RecordingPower::Request(enum Request request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  std::fprintf(stderr, "Velmora: %s requested (recorded, not carried out)\n",
               request == kReboot ? "restart" : "power-off");
}

std::vector<enum PowerControl::Request> RecordingPower::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace client
