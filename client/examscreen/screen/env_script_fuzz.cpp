// Fuzz target: the environment scripts of the question texts (FTP, web and
// mail keys). Every key gets a value, no value keeps white space at its
// ends, the host lines are whole lines, and the folder rule takes any value.
#include <cstdint>
#include <string>

#include "client/examscreen/screen/hosts_block.h"
#include "client/examscreen/screen/question_env.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::examscreen;
  const std::string text(velmora::fuzz::AsText(data, size));
  for (const auto* keys : {&kFtpScriptKeys, &kWebScriptKeys, &kMailScriptKeys}) {
    const EnvScript script = ParseEnvScript(text, *keys);
    if (script.values.size() != keys->size()) __builtin_trap();
    for (const std::string& value : script.values) {
      if (!value.empty() && (value != TrimSpace(value))) __builtin_trap();
      if (JoinQuestionPath("D:\\EXAM\\Q1", value).size() < 11) __builtin_trap();
    }
    if (!script.hostLines.empty() && !script.hostLines.ends_with("\r\n")) __builtin_trap();
  }
  return 0;
}
