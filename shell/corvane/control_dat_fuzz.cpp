// Fuzz target: control.dat's test settings put into a launch record.
// Input: the file's bytes. The settings never hold more than the file did;
// a record is either refused (a comma in a field) or has fourteen fields,
// and its wrapped text survives the share-text scrambling whole.
#include <cstdint>
#include <string>

#include "foundation/share/share_text.h"
#include "shell/corvane/launch_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  corvane::LaunchRecord record;
  record.examFolder = "D:\\KS\\EXAM";
  record.testSets = corvane::TestSetsOf(file);
  if (record.testSets.size() > size && record.testSets != corvane::kDefaultTestSets) __builtin_trap();
  const std::optional<std::string> joined = corvane::JoinLaunchRecord(record);
  if (!joined) {
    if (record.testSets.find(',') == std::string::npos) __builtin_trap();
    return 0;
  }
  size_t commas = 0;
  for (char c : *joined) commas += c == ',';
  if (commas != 13) __builtin_trap();
  const std::string wrapped = corvane::WrapLaunchText(*joined);
  if (foundation::DecodeShareText(foundation::EncodeShareText(wrapped)) != wrapped) __builtin_trap();
  return 0;
}
