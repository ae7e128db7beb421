// Fuzz target: the xlsx reader. The input is the file.
#include <cstdint>
#include <string>

#include "platform/automation/excel_xlsx_loader.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (!platform::automation::excel::LoadXlsx(velmora::fuzz::AsText(data, size), &error) && error.empty())
    __builtin_trap();  // a refusal always says why
  return 0;
}
