// Fuzz target: the registry's ".reg" text, as a root's file holds it. A text
// that parses is written again; that text must parse to the same text.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry/reg_text.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::registry;
  constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
  std::string error;
  std::optional<RegKey> key = ParseRegText(velmora::fuzz::AsText(data, size), kRoot, &error);
  if (!key) {
    if (error.empty()) __builtin_trap();  // a refusal always says where
    return 0;
  }
  const std::string text = FormatRegText(*key, kRoot, true);
  std::optional<RegKey> again = ParseRegText(text, kRoot, &error);
  if (!again || FormatRegText(*again, kRoot, true) != text) __builtin_trap();  // nothing lost or changed
  return 0;
}
