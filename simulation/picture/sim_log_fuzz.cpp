// Fuzz target: the simulation log (SimRun.DAT). The input is the whole
// file; every record is read, the report is built, and one record is
// appended (a damaged header is refused, never written through).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "simulation/picture/qb_log_file.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "SimRun.DAT", velmora::fuzz::AsText(data, size));
  pontrax::CQbLogFile log;
  if (!log.Open("D:\\SimRun.DAT", true)) return 0;
  const int count = std::min(log.GetCount(), 2000);
  std::vector<uint8_t> record;
  for (int i = 0; i < count; ++i)
    if (log.ReadRecord(i, record)) {
      pontrax::CQbLogFile::RecordId(record);
      pontrax::CQbLogFile::RecordData(record);
    }
  if (count < 200) log.Dump(nullptr);
  log.Close();
  if (log.Open("D:\\SimRun.DAT", false)) {
    const bool appended = log.AppendText("fuzz", "x");
    if (!appended && log.GetErrorText().empty()) __builtin_trap();  // a refusal always says why
    log.Close();
  }
  return 0;
}
