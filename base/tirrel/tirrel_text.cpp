/*
 * Formats printf-style text into strings of the exact size, prints pointers through the same
 * formatter, and returns dump texts as pooled copies that outlive the caller's string.
 */
#include "base/tirrel/tirrel_text.h"

#include <cstdint>
#include <cstdio>

#include "base/tirrel/qbx_string.h"
#include "platform/ui/ui.h"

namespace tirrel {

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call uses up args, so the writing call needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  // A format error gives a negative length and so an empty string.
  if (n > 0) {
    out.resize(static_cast<size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, format, again);
  }
  va_end(again);
  return out;
}

std::string PointerText(const void* p) {
  return FormatText("%0*llX", static_cast<int>(sizeof(void*) * 2),
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
}

const char* PooledDump(const std::string& text, bool show) {
  if (show) platform::ui::MessageBox(text, "", platform::ui::MB_OK);
  return CQbxStringQueue::GetDefaultObject()->Copy(text.c_str());
}

}  // namespace tirrel
