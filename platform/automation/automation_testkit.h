// Test support: the code of the automation error a call raises, a member
// reached along a dotted path, and texts escaped as the reference readers
// print them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace platform::automation::test {

// The code of the Error that f throws; 0 when it throws none.
inline uint32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

// Backslash, tab, line feed and carriage return as "\\", "\t", "\n", "\r"
// (one line per field in the reference readers' output).
inline std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// "Font.Bold" of a range: follows the objects along the dotted path and
// gets the last member (an Error when a step fails).
inline Variant MemberAt(ObjectPtr at, std::string_view path) {
  while (true) {
    size_t dot = path.find('.');
    if (dot == std::string_view::npos) return at->get(path);
    at = at->get(path.substr(0, dot)).ToObject();
    path.remove_prefix(dot + 1);
  }
}

}  // namespace platform::automation::test
