// Time and memory of reading a slide's entrance effects (run by hand, not a
// test). The peer writer (tests/peers/office/pptx_timing_deck.py) makes a
// slide of COUNT shapes, each appearing in an effect of its own, in two
// layouts: "shared", every effect in one step (one list holds them all),
// and "flat", every effect in a step of its own, the same-run reference.
// Each deck is read in a forked child, which reports the seconds and how
// far it raised its peak resident size (tests/testkit/peak_memory.h); the
// child's processor time is given too, as the machine may be busy.
//
//   pptx_timing_bench [COUNT (32000)]
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "platform/automation/powerpoint_pptx_loader.h"
#include "tests/testkit/peak_memory.h"
#include "tests/testkit/temp_root.h"

namespace pp = platform::automation::powerpoint;

// The processor seconds of the waited-for children so far.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
  const std::string count = argc > 1 ? argv[1] : "32000";
  velmora::test::TempRoot root;
  for (const char* layout : {"flat", "shared"}) {
    const std::string deck = (root.root() / (std::string(layout) + ".pptx")).string();
    std::string output;
    if (velmora::test::Run({velmora::test::Python(),
                            (velmora::test::SourceDir() / "tests/peers/office/pptx_timing_deck.py").string(), deck,
                            count, layout},
                           &output) != 0) {
      std::fprintf(stderr, "the peer writer failed: %s\n", output.c_str());
      return 1;
    }
    const std::string bytes = velmora::test::ReadFile(deck);
    double seconds = 0;
    const double cpuBefore = ChildrenCpuSeconds();
    const long kb = velmora::test::PeakRise(
        [&] {
          auto model = pp::LoadPptx(bytes);
          if (!model || model->slides.empty()) return false;
          for (const auto& shape : model->slides[0].shapes)
            if (!shape->animation.animate) return false;
          return model->slides[0].shapes.size() == std::stoul(count);
        },
        &seconds);
    if (kb < 0) {
      std::fprintf(stderr, "%s: the deck was not read whole\n", layout);
      return 1;
    }
    std::printf("%-6s %s effects, %zu KB file: %.2f s (processor %.2f s), peak +%ld KB\n", layout, count.c_str(),
                bytes.size() / 1024, seconds, ChildrenCpuSeconds() - cpuBefore, kb);
  }
  return 0;
}
