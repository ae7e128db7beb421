// Fuzz target: the ID string file hllstbin.Dat. The input is the file; a
// file that loads is looked up, given one more entry, saved (scrambled with
// a new key) and loaded again, which must give the same entries.
#include <cstdint>
#include <string>
#include <vector>

#include "grading/dispatcher/id_string_file.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quillon::CIdStringFile;
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "hllstbin.Dat", velmora::fuzz::AsText(data, size));
  const char* path = "D:\\KS\\hllstbin.Dat";
  CIdStringFile file(false);
  if (!file.Load(path)) return 0;
  for (int32_t id : {0, 1, 2, 1001, 1002, -1}) file.Lookup(id);
  file.MatchTags("", "");
  file.SetString(1001, "答案");
  std::vector<std::string> texts;
  for (int32_t id = 1000; id < 1010; ++id) texts.emplace_back(file.Lookup(id));
  const int count = file.GetCount();
  if (!file.Save(path)) return 0;
  CIdStringFile again(false);
  if (!again.Load(path) || again.GetCount() != count) __builtin_trap();  // a saved file loads whole
  for (int32_t id = 1000; id < 1010; ++id)
    if (texts[id - 1000] != again.Lookup(id)) __builtin_trap();
  return 0;
}
