// The table of question kinds and where their programs are registered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ulmston {

inline constexpr size_t kPathBufferSize = 260;

struct ProgramSource {
  enum Kind { kFixed, kSystemFolder, kRegistry } kind = kFixed;
  std::string fixed;    // kFixed: the result; kSystemFolder: the program file
  std::string keyPath;  // below HKEY_LOCAL_MACHINE
  std::string valueName;
  std::string programFile;  // appended to the registered folder
};

// The row of a question kind, or nullopt for a kind outside the table.
std::optional<ProgramSource> SourceForKind(int32_t kind);

// The full path of the kind's program (see ulmston.h). On false, error
// receives a new error text, or stays as it was when the registered file
// does not exist.
bool FindProgram(int32_t kind, std::string& path, std::string& error);

}  // namespace ulmston
