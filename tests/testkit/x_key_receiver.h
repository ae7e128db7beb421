// A window of another X client that has the keyboard focus, for tests of
// keyboard locks: keys typed with xdotool (XTest) arrive in it unless a
// grab takes them. Each Type is followed by "z" (which no lock takes):
// once "z" has arrived, every earlier key has been decided.
#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace velmora::test {

class KeyReceiver {
 public:
  explicit KeyReceiver(const std::string& display);
  ~KeyReceiver();
  KeyReceiver(const KeyReceiver&) = delete;
  KeyReceiver& operator=(const KeyReceiver&) = delete;
  bool ok() const { return display_ != nullptr; }

  // Types combo (xdotool's words; none when empty) and then "z"; the keys
  // that arrived here before "z" (modifiers left out), by keysym name.
  std::vector<std::string> Type(const std::string& combo);
  // Whether another client's grab of Esc with any modifiers succeeds (that
  // is, nobody else holds one).
  bool CanGrabEscape();

 private:
  ::Display* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace velmora::test
