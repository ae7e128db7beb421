// Registration of control modules: what "regsvr32 /s <file>" and
// "regsvr32 /u /s <file>" do.
//
// A control file is named as on Windows ("C:\…\Feltran.ocx") or by its
// shared object ("libFeltran.so"); either way only the file name counts and
// the module is lib<Name>.so from the program folder, loaded through the
// module layer (never from another folder). Registration loads it, calls
// its DllRegisterServer or DllUnregisterServer and keeps it loaded for the
// rest of the process (a host may create its controls later). Failures are
// values; the numbers are regsvr32's exit codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/controlhost/com_result.h"

namespace platform::com {

enum class RegsvrStatus : int {
  kOk = 0,
  kBadArguments = 1,
  kLoadFailed = 3,     // no such module, or not a loadable library
  kEntryMissing = 4,   // the module lacks the entry
  kServerFailed = 5,   // the entry returned a failure code (hr)
};

struct RegsvrResult {
  RegsvrStatus status = RegsvrStatus::kOk;
  HRESULT hr = S_OK;
  std::string message;  // GBK, for the tool's output and logs
  bool ok() const { return status == RegsvrStatus::kOk; }
};

RegsvrResult registerServer(std::string_view path);
RegsvrResult unregisterServer(std::string_view path);

// "Feltran" for "D:\x\Feltran.ocx", "Feltran.DLL" or "libFeltran.so": the
// name the module layer loads; "" when the path names no file.
std::string ModuleNameOfFile(std::string_view path);

// The registration tool of the program folder and the argument vector that
// plays "regsvr32 [/u] /s <path>" with it.
inline constexpr const char kRegsvrProgram[] = "regsvr32";
std::vector<std::string> RegsvrCommand(std::string_view path, bool unregister);

}  // namespace platform::com
