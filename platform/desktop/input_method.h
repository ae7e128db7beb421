// The input method of the desktop (fcitx5 with its pinyin engine), so that
// a person types Chinese in Velmora's windows and in the programs it starts.
//
// InputMethodSession finds an fcitx5 that answers on this process's session
// bus or, when none does, starts one on $DISPLAY (with a session bus of its
// own when the process has none) and ends at its end only what it started;
// what it started also ends when the process is killed.
// fcitx5 reads the user's own configuration when the user has a profile;
// otherwise it runs on a configuration folder of the session's (English
// keyboard first, then 拼音; Ctrl+Shift cycles them; one input state for
// every window, so that a choice made in one window holds in the others),
// and nothing of the user's is written.
//
// The toolkits' front ends reach fcitx5 through the variables the session
// puts into this process's environment (QT_IM_MODULE, GTK_IM_MODULE,
// XMODIFIERS, and the bus address of a bus it started), which every program
// started afterwards inherits: open the session on the main thread, before
// QApplication is made and before other threads run.
//
// The functions below ask whichever fcitx5 this process's session bus holds.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::desktop {

inline constexpr const char kKeyboardInputMethod[] = "keyboard-us";
inline constexpr const char kPinyinInputMethod[] = "pinyin";

struct InputMethod {
  std::string name;   // fcitx5's name ("keyboard-us", "pinyin")
  std::string label;  // what a person reads ("Keyboard - English (US)", "拼音")
};

class InputMethodSession {
 public:
  // nullptr when no input method answers and none could be started (fcitx5
  // not installed, no display); *error says why.
  static std::unique_ptr<InputMethodSession> Open(std::string* error = nullptr);
  ~InputMethodSession();
  InputMethodSession(const InputMethodSession&) = delete;
  InputMethodSession& operator=(const InputMethodSession&) = delete;

  // Ends what Open started; a bus it started is no longer named in the
  // environment.
  // The fcitx5 this session started (0: one that already ran is used).
  pid_t startedPid() const { return fcitxPid_; }
  // The configuration folder of the started fcitx5 ("" for the user's own).
  const std::filesystem::path& configFolder() const { return configFolder_; }

 private:
  InputMethodSession() = default;
  pid_t fcitxPid_ = 0, busPid_ = 0;
  std::string previousBus_;  // the bus address before the started bus
  std::filesystem::path configFolder_;
};

// The session a desktop program (Velmora, the practice shell) opens at its
// start, under the rules above; none when Qt draws off screen (nobody types
// there), and where none could be had the reason goes to standard error
// under the program's name. Programs the one opens find its input method.
std::unique_ptr<InputMethodSession> OpenProgramInputMethod(const char* program);

// The fcitx5 configuration files (profile, config) the session writes into
// a configuration folder of its own.
std::string DefaultInputMethodProfile();
std::string DefaultInputMethodConfig();

// The input methods of fcitx5's current group, in its order; empty with
// *error set when fcitx5 does not answer.
std::vector<InputMethod> ConfiguredInputMethods(std::string* error = nullptr);
// The current input method's name; nullopt when fcitx5 does not answer.
std::optional<std::string> CurrentInputMethod();
// Makes the named input method current; false when it is not one of the
// group or fcitx5 did not take it.
bool SetCurrentInputMethod(const std::string& name);

}  // namespace platform::desktop
