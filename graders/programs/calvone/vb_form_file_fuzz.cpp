// Fuzz target: the form-file reader, the section finders and the script
// interpreter on the code the reader cuts out. The input is the file.
#include <cstdint>
#include <string>

#include "graders/programs/calvone/vb_form_text.h"
#include "graders/programs/calvone/vb_script.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calvone;
  const std::string file(velmora::fuzz::AsText(data, size));
  const std::string form = MakeFormText(file);
  if (form.size() > file.size()) __builtin_trap();
  const std::string sub = FindSubSection(form, "COMMAND1_CLICK()");
  const std::string control = FindControlSection(form, "COMMAND1");
  if (sub.size() > form.size() || control.size() > form.size()) __builtin_trap();
  std::string row;
  for (int n = 0; n < 4; ++n) PickRow(control, n, row);
  const std::string code = CutCodeText(file);
  VBScriptObject host;
  std::string error;
  // A short time limit keeps endless loops from stalling the fuzzer.
  RunVbScript(code, host, error, std::chrono::milliseconds(50));
  RunVbScript(file, host, error, std::chrono::milliseconds(50));
  return 0;
}
