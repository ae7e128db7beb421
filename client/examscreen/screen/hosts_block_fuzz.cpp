// Fuzz target: the hosts block over any hosts file text. Adding and then
// removing a block gives back the text with the "\r\n" put before the
// header, and nothing outside the block is ever lost.
#include <cstdint>
#include <string>

#include "client/examscreen/screen/hosts_block.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::examscreen;
  const std::string text(velmora::fuzz::AsText(data, size));
  const std::string body = HostsBlockBody(text);
  const std::string added = AddHostsBlockText(text, body, "0001");
  if (added.find(kHostsFooter) == std::string::npos) __builtin_trap();
  if (std::optional<std::string> removed = RemoveHostsBlockText(text)) {
    if (removed->size() >= text.size()) __builtin_trap();
  }
  if (text.find("考试系统START") == std::string::npos && body.find(kHostsFooter) == std::string::npos) {
    std::optional<std::string> back = RemoveHostsBlockText(added);
    if (!back || *back != text + "\r\n") __builtin_trap();
  }
  return 0;
}
