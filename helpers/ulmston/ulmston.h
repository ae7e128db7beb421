// Ulmston: where the program of a question kind's application is
// installed, from its registration in HKEY_LOCAL_MACHINE of the registry
// store (written by the set-up of the simulated applications).
//
// GetUlmston(kind, buffer): true with the program's full path in buffer
//   (the caller's, 260 bytes), or the fixed result of kinds that need no
//   registration ("explorer", the system folder's mspaint.exe or
//   notepad.exe, or an empty text). False for a kind outside the table, a
//   missing key or value, a registered program file that does not exist,
//   or a path of 260 bytes or more; the buffer is written only on success.
// Dump(): the last error text; valid until the next call or until the
//   library is freed. A missing program file leaves it as it was.
// Calls must not overlap within a process.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) bool GetUlmston(int32_t kind, char* buffer);
__attribute__((visibility("default"))) const char* Dump();
}

using GetUlmstonFunction = bool (*)(int32_t kind, char* buffer);
using DumpFunction = const char* (*)();
