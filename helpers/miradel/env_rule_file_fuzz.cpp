// Fuzz target: ENVRULE.DAT, the practice installation's environment rule
// file. The input is the whole file; it is read, checked and, when its
// selected record is valid, copied out as the export does.
#include <cstdint>

#include "helpers/miradel/env_rule_file.h"
#include "helpers/miradel/env_rule_records.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "ENVRULE.DAT", velmora::fuzz::AsText(data, size));
  miradel::EnvRuleTables tables;
  miradel::ReadEnvRuleFile("D:\\ENVRULE.DAT", tables);
  if (miradel::SelectedRecordIsValid(tables)) {
    EnvRuleInfo info{};
    EnvRuleEntry entry{};
    miradel::FillFromSelectedRecord(tables, info, entry);
  }
  return 0;
}
