/*
 * Supplies inputs and counterpart programs for cross-checks: one function compiles a reference C
 * source into a folder, the other makes repeatable mixed data from a seed.
 */
#include "tests/testkit/reference_programs.h"

#include <random>

#include "tests/testkit/reference_data.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

namespace fsys = std::filesystem;

fsys::path BuildReferenceProgram(const std::string& name, const fsys::path& folder, std::string* why) {
  const fsys::path source = ReferenceDataDir() / "reference" / (name + ".c");
  if (!fsys::exists(source)) {
    *why = "no reference source " + source.string();
    return {};
  }
  const fsys::path program = folder / name;
  std::string output;
  // The compiler's output is captured so that *why can carry it when the build fails.
  if (Run({"cc", "-O2", "-w", "-o", program.string(), source.string()}, &output) != 0 || !fsys::exists(program)) {
    *why = "cannot build " + source.string() + ": " + output;
    return {};
  }
  return program;
}

// The same size and seed give the same bytes again, because mt19937's sequence is fixed by the
// standard.
std::string PaperLikeData(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  static const char* kWords[] = {"\xbf\xbc\xc9\xfa", "\xc7\xeb\xd4\xda", "\xce\xc4\xb5\xb5", "Word", "<td>", "</p>\r\n",
                                 " ", "2024", "\xb1\xed\xb8\xf1"};
  while (s.size() < size) {
    size_t block = 2000 + rng() % 6000;
    switch (rng() % 5) {
      case 0:  // text and markup from a small vocabulary
        // The 9 must stay equal to the number of entries in kWords.
        for (size_t end = s.size() + block; s.size() < end;) s += kWords[rng() % 9];
        break;
      case 1:  // rising counters with fixed fields: long one-sided tree paths
        for (uint32_t i = 0; i < block / 8; ++i) {
          // Steps of 3 plus 0 to 3 never fall, though neighbours can be equal: i = 10 gives 30 to
          // 33, i = 11 gives 33 to 36.
          uint32_t v = i * 3 + rng() % 4;
          s.append(reinterpret_cast<const char*>(&v), 4);
          // The length is given because the literal holds zero bytes, which would end a plain C
          // string.
          s.append("\x01\x00\x02\x00", 4);
        }
        break;
      case 2:  // zero runs
        s.append(block, '\0');
        break;
      case 3:  // a smooth picture with a little noise
        // Three bytes per pixel in rows of 800: i = 1000 is column 200 of row 1 and gives 50 to
        // 52, 1 and 25.
        for (size_t i = 0; i < block / 3; ++i) {
          s += static_cast<char>((i % 800) / 4 + rng() % 3);
          s += static_cast<char>(i / 800);
          s += static_cast<char>((i % 800 + i / 800) / 8);
        }
        break;
      default:  // noise
        for (size_t i = 0; i < block; ++i) s += static_cast<char>(rng());
        break;
    }
  }
  // Blocks overshoot the wanted size, so the last one is cut.
  s.resize(size);
  return s;
}

}  // namespace velmora::test
