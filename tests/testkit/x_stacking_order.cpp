/*
 * Answers questions about windows on the X display by combining the platform's window functions,
 * and reads raw properties by running xprop. Below rests on StackIndex, which first maps a window
 * to its top-level one, since only those stand in the stacking order.
 */
#include "tests/testkit/x_stacking_order.h"

#include <algorithm>
#include <vector>

#include "platform/windows/x11_stacking.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

using platform::windows::WindowId;

WindowId WindowTitled(const std::string& text) {
  for (const platform::windows::WindowInfo& w : platform::windows::List())
    if (w.title.find(text) != std::string::npos) return w.id;
  return 0;
}

bool Viewable(WindowId window) {
  const std::optional<platform::windows::WindowInfo> info = platform::windows::Describe(window);
  return info && info->visible;
}

std::optional<size_t> StackIndex(WindowId window) {
  const std::vector<WindowId> order = platform::windows::StackingOrder();
  const WindowId top = platform::windows::TopLevelOf(window);
  const auto at = std::find(order.begin(), order.end(), top);
  if (top == 0 || at == order.end()) return std::nullopt;
  return static_cast<size_t>(at - order.begin());
}

bool Below(WindowId lower, WindowId upper) {
  const std::optional<size_t> l = StackIndex(lower), u = StackIndex(upper);
  // Also false when either window has no place in the order, or when both belong to the same
  // top-level window.
  return l && u && *l < *u;
}

std::string XProperty(WindowId window, const std::string& property) {
  std::string out;
  const std::vector<std::string> where =
      window == 0 ? std::vector<std::string>{"-root"} : std::vector<std::string>{"-id", std::to_string(window)};
  std::vector<std::string> command = {"xprop"};
  command.insert(command.end(), where.begin(), where.end());
  command.push_back(property);
  if (Run(command, &out) != 0) return "";
  return out;
}

}  // namespace velmora::test
