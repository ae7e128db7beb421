// Test support: the code of the automation error a call raises.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/automation/error.h"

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

}  // namespace platform::automation::test
