// The registry store's file of one root key as the independent ".reg"
// reader (tests/peers/controls/reg_dump.py) prints it: one line per key,
// "<key path> | <name>=<value> | ...", the default value named "@".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::test {

// The reader's output for <root>/registry/<rootKey>.reg ("HKEY_CLASSES_ROOT");
// "" when the file is missing (a failing reader fails the test).
std::string RegistryDump(const std::filesystem::path& root, std::string_view rootKey);

}  // namespace velmora::test
