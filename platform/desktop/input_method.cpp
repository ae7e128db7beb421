#include "platform/desktop/input_method.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/desktop/desktop_apps.h"
#include "platform/process/process.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a started fcitx5 (or bus) has to answer, and a query to end.
constexpr auto kStartBound = std::chrono::seconds(20);
// A loaded fcitx5 answers in milliseconds, but one busy loading the
// pinyin dictionary on a loaded machine may take seconds.
constexpr auto kQueryBound = std::chrono::seconds(20);
constexpr const char kReplyTimeout[] = "--reply-timeout=15000";

int64_t MsLeft(Clock::time_point end) {
  return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
}

// argv started with its standard output into a pipe, whose reading end
// *out gets (the caller closes it).
std::optional<process::Process> StartPiped(const std::vector<std::string>& argv, bool ownGroup, int* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  process::StartOptions options;
  options.nullStdin = true;
  options.stdoutFd = fds[1];
  options.stderrPath = "NUL";
  options.ownGroup = ownGroup;
  std::optional<process::Process> child = process::Start(argv, options);
  close(fds[1]);
  if (!child) close(fds[0]);
  else *out = fds[0];
  return child;
}

// What the pipe brings until it closes, enough() holds or the end comes;
// the pipe is closed.
std::string ReadPipe(int fd, Clock::time_point end, const std::function<bool(const std::string&)>& enough) {
  std::string text;
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  while (!enough(text) && poll(&p, 1, static_cast<int>(MsLeft(end))) > 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// argv's standard output when it ended with 0 within the bound, else
// nullopt (a program that overstays is ended).
std::optional<std::string> RunForOutput(const std::vector<std::string>& argv) {
  int fd = -1;
  std::optional<process::Process> child = StartPiped(argv, false, &fd);
  if (!child) return std::nullopt;
  const auto end = Clock::now() + kQueryBound;
  std::string output = ReadPipe(fd, end, [](const std::string&) { return false; });
  if (child->Wait(static_cast<uint32_t>(MsLeft(end))) != process::kWaitObject0) {
    child->Terminate();
    child->Wait(2000);
    return std::nullopt;
  }
  if (child->exitCode() != 0) return std::nullopt;
  return output;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A method of fcitx5's controller through dbus-send, its reply printed.
std::optional<std::string> Controller(const std::string& method, const std::vector<std::string>& args = {}) {
  // No bus named, no fcitx5 to ask (and no bus started on the side).
  if (Env("DBUS_SESSION_BUS_ADDRESS").empty()) return std::nullopt;
  std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply", kReplyTimeout, "--dest=org.fcitx.Fcitx5",
                                   "/controller", "org.fcitx.Fcitx.Controller1." + method};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunForOutput(argv);
}

// The string values of a printed reply, in order.
std::vector<std::string> ReplyStrings(const std::string& reply) {
  std::vector<std::string> values;
  size_t at = 0;
  while (at < reply.size()) {
    size_t end = reply.find('\n', at);
    if (end == std::string::npos) end = reply.size();
    std::string_view line(reply.data() + at, end - at);
    at = end + 1;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    constexpr std::string_view kString = "string \"";
    if (line.substr(0, kString.size()) != kString || line.size() < kString.size() + 1 || line.back() != '"') continue;
    values.emplace_back(line.substr(kString.size(), line.size() - kString.size() - 1));
  }
  return values;
}

// Whether fcitx5 holds its name on the session bus. Asked of the bus
// itself: a call to fcitx5 would have the bus start one by activation,
// with the bus's environment rather than the configuration chosen here.
bool Answers() {
  const std::optional<std::string> reply =
      RunForOutput({"dbus-send", "--session", "--print-reply", kReplyTimeout, "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5"});
  // Holding the name, it may still be loading: it answers once it is ready.
  return reply && reply->find("boolean true") != std::string::npos && CurrentInputMethod().has_value();
}


// The user's own fcitx5 profile, where fcitx5 would read it.
fs::path UserProfile() {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = Env("HOME");
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return fs::path(config) / "fcitx5" / "profile";
}

bool WriteNew(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// A configuration folder of this session's: fcitx5/profile and fcitx5/config.
std::optional<fs::path> MakeConfigFolder() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "velmora-im-XXXXXX").string();
  if (ec || !mkdtemp(pattern.data())) return std::nullopt;
  const fs::path folder(pattern);
  fs::create_directories(folder / "fcitx5", ec);
  fs::create_directories(folder / "data", ec);
  if (ec || !WriteNew(folder / "fcitx5" / "profile", DefaultInputMethodProfile()) ||
      !WriteNew(folder / "fcitx5" / "config", DefaultInputMethodConfig())) {
    fs::remove_all(folder, ec);
    return std::nullopt;
  }
  return folder;
}

// argv run so that it ends when this process ends, however that ends (a
// killed Velmora leaves no input method or bus behind): setpriv gives the
// program the parent-death signal, which it keeps past its exec. The
// signal comes when the thread that started it ends: sessions are opened
// on the main thread.
std::vector<std::string> EndingWithThisProcess(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"setpriv", "--pdeathsig", "TERM", "--"});
  return argv;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  process::Process child(pid);
  child.Terminate();
  if (child.Wait(3000) != process::kWaitObject0) {
    kill(pid, SIGKILL);
    child.Wait(3000);
  }
}

// A session bus of its own: dbus-daemon prints its address on the pipe.
std::optional<std::pair<pid_t, std::string>> StartBus() {
  int fd = -1;
  std::optional<process::Process> bus =
      StartPiped(EndingWithThisProcess({"dbus-daemon", "--session", "--nofork", "--print-address=1"}), true, &fd);
  if (!bus) return std::nullopt;
  const std::string address = ReadPipe(fd, Clock::now() + kStartBound, [](const std::string& text) {
    return text.find('\n') != std::string::npos;
  });
  const size_t newline = address.find('\n');
  if (newline == std::string::npos || newline == 0) {
    End(bus->pid());
    return std::nullopt;
  }
  return std::make_pair(bus->pid(), address.substr(0, newline));
}

void SetFrontEnds(bool overwrite) {
  setenv("QT_IM_MODULE", "fcitx", overwrite);
  setenv("GTK_IM_MODULE", "fcitx", overwrite);
  setenv("XMODIFIERS", "@im=fcitx", overwrite);
}

}  // namespace

std::string DefaultInputMethodProfile() {
  return std::string(
             "[Groups/0]\n"
             "Name=Default\n"
             "Default Layout=us\n"
             "DefaultIM=") +
         kPinyinInputMethod +
         "\n\n"
         "[Groups/0/Items/0]\n"
         "Name=" +
         kKeyboardInputMethod +
         "\n"
         "Layout=\n\n"
         "[Groups/0/Items/1]\n"
         "Name=" +
         kPinyinInputMethod +
         "\n"
         "Layout=\n\n"
         "[GroupOrder]\n"
         "0=Default\n";
}

std::string DefaultInputMethodConfig() {
  // Ctrl+Shift (either key first) steps through the input methods, as the
  // work panel tells; the state is shared, so the panel's choice holds in
  // the question's application.
  return "[Hotkey]\n"
         "EnumerateWithTriggerKeys=True\n\n"
         "[Hotkey/EnumerateForwardKeys]\n"
         "0=Control+Shift_L\n"
         "1=Control+Shift_R\n"
         "2=Shift+Control_L\n"
         "3=Shift+Control_R\n\n"
         "[Behavior]\n"
         "ShareInputState=All\n";
}

std::unique_ptr<InputMethodSession> InputMethodSession::Open(std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::unique_ptr<InputMethodSession> session(new InputMethodSession);
  if (!Env("DBUS_SESSION_BUS_ADDRESS").empty() && Answers()) {
    SetFrontEnds(false);
    return session;
  }
  if (Env("DISPLAY").empty()) {
    *error = "no display";
    return nullptr;
  }
  const std::optional<std::string> fcitx = FindInPath("fcitx5");
  if (!fcitx) {
    *error = "fcitx5 is not installed";
    return nullptr;
  }
  const std::string previousBus = Env("DBUS_SESSION_BUS_ADDRESS");
  std::string busAddress = previousBus;
  // What failed; the session's destructor ends what was started and puts
  // the bus address back.
  auto fail = [&](const char* why) -> std::unique_ptr<InputMethodSession> {
    *error = why;
    return nullptr;
  };
  // A bus address that leads nowhere is as good as none.
  if (busAddress.empty() || !RunForOutput({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                           "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"})) {
    std::optional<std::pair<pid_t, std::string>> bus = StartBus();
    if (!bus) return fail("no session bus could be started");
    session->busPid_ = bus->first;
    session->previousBus_ = previousBus;
    busAddress = bus->second;
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
  }
  process::StartOptions options;
  options.nullStdin = true;
  options.stdoutPath = "NUL";
  options.stderrPath = "NUL";
  options.ownGroup = true;
  std::error_code ec;
  if (!fs::exists(UserProfile(), ec)) {
    std::optional<fs::path> folder = MakeConfigFolder();
    if (!folder) return fail("the input method's configuration could not be written");
    session->configFolder_ = *folder;
    options.extraEnv = {"XDG_CONFIG_HOME=" + folder->string(), "XDG_DATA_HOME=" + (*folder / "data").string()};
  }
  std::optional<process::Process> started =
      process::Start(EndingWithThisProcess({*fcitx, "--disable=wayland,waylandim", "--keep"}), options);
  if (!started) return fail("fcitx5 could not be started");
  session->fcitxPid_ = started->pid();
  const auto end = Clock::now() + kStartBound;
  while (!Answers()) {
    if (started->Wait(0) == process::kWaitObject0) {
      session->fcitxPid_ = 0;  // ended and reaped: its number may be another's by now
      return fail("fcitx5 ended at its start");
    }
    if (Clock::now() > end) return fail("fcitx5 did not answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  SetFrontEnds(true);
  return session;
}

InputMethodSession::~InputMethodSession() {
  End(fcitxPid_);
  if (busPid_ != 0) {
    End(busPid_);
    if (previousBus_.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else setenv("DBUS_SESSION_BUS_ADDRESS", previousBus_.c_str(), 1);
  }
  if (!configFolder_.empty()) {
    std::error_code ec;
    fs::remove_all(configFolder_, ec);
  }
}

std::unique_ptr<InputMethodSession> OpenProgramInputMethod(const char* program) {
  if (Env("QT_QPA_PLATFORM") == "offscreen") return nullptr;
  std::string why;
  std::unique_ptr<InputMethodSession> session = InputMethodSession::Open(&why);
  if (!session) std::fprintf(stderr, "%s: no input method: %s\n", program, why.c_str());
  return session;
}

std::vector<InputMethod> ConfiguredInputMethods(std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  const std::optional<std::string> group = Controller("CurrentInputMethodGroup");
  const std::vector<std::string> groupName = group ? ReplyStrings(*group) : std::vector<std::string>{};
  const std::optional<std::string> info =
      groupName.empty() ? std::nullopt : Controller("InputMethodGroupInfo", {"string:" + groupName.front()});
  const std::optional<std::string> available = Controller("AvailableInputMethods");
  if (!info || !available) {
    *error = "the input method does not answer";
    return {};
  }
  // Each available one: unique name, name, native name, icon, label, language.
  std::map<std::string, std::string> labels;
  const std::vector<std::string> all = ReplyStrings(*available);
  for (size_t i = 0; i + 6 <= all.size(); i += 6) labels[all[i]] = all[i + 2].empty() ? all[i + 1] : all[i + 2];
  // The group: its layout, then name and layout of each entry.
  const std::vector<std::string> entries = ReplyStrings(*info);
  std::vector<InputMethod> methods;
  for (size_t i = 1; i + 2 <= entries.size(); i += 2) {
    const auto label = labels.find(entries[i]);
    methods.push_back({entries[i], label == labels.end() ? entries[i] : label->second});
  }
  return methods;
}

std::optional<std::string> CurrentInputMethod() {
  const std::optional<std::string> reply = Controller("CurrentInputMethod");
  const std::vector<std::string> values = reply ? ReplyStrings(*reply) : std::vector<std::string>{};
  if (values.empty()) return std::nullopt;
  return values.front();
}

bool SetCurrentInputMethod(const std::string& name) {
  // Only one of the group: fcitx5 passes over other names without a word.
  const std::vector<InputMethod> configured = ConfiguredInputMethods();
  if (std::none_of(configured.begin(), configured.end(), [&](const InputMethod& m) { return m.name == name; }))
    return false;
  // The reply may not come while fcitx5 loads the engine of the input
  // method; the switch is taken all the same, once it is loaded.
  Controller("SetCurrentIM", {"string:" + name});
  const auto end = Clock::now() + kQueryBound;
  for (;;) {
    if (CurrentInputMethod() == name) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace platform::desktop
