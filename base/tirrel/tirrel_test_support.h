// Helpers for Tirrel's tests (header only, not part of the library).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/tirrel/qbx_memory.h"
#include "platform/ui/ui.h"
#include "tests/testkit/hex_text.h"

namespace tirrel::test {

// Upper-case hexadecimal of the bytes, for comparing GBK texts in messages
// and death-test output.
inline std::string Hex(std::string_view bytes) { return velmora::test::Hex(bytes, true); }

// Collects the boxes shown while it lives.
class BoxRecorder {
 public:
  BoxRecorder() : previous_(platform::ui::SetMessageSink(&sink_)) {}
  ~BoxRecorder() { platform::ui::SetMessageSink(previous_); }
  std::vector<platform::ui::RecordingSink::Box> boxes() const { return sink_.boxes(); }

 private:
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_;
};

// Writes every box as "BOX <hex text> <hex title>" to stderr, so a death
// test can match what was shown before the process ended.
class StderrSink : public platform::ui::MessageSink {
 public:
  int Show(std::string_view text, std::string_view title, uint32_t flags) override {
    std::fprintf(stderr, "BOX %s %s\n", Hex(text).c_str(), Hex(title).c_str());
    std::fflush(stderr);
    return platform::ui::DefaultAnswer(flags);
  }
};

// The death-test pattern of the fatal memory box.
inline std::string OutMemoryPattern() {
  return "BOX " + Hex("不能分配内存，可能没有足够的内存!!") + " " + Hex("严重错误!");
}

// Ends a simulated shortage when the test ends.
struct ShortageGuard {
  ~ShortageGuard() { tirrel::testing::FailAllocations(0, 0); }
};

}  // namespace tirrel::test
