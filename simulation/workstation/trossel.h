// Trossel: the workstation environment check, loaded by name
// ("Trossel.dll").
//
// Trossel(allPassed, report, modulePath, paperKey): runs the check
// (workstation_check.h). True when the test paper was graded; then
// *allPassed is 1 when every question passed, else 0, and the report (with
// its terminating zero, at most 65536 bytes, cut at a character) is in the
// report buffer. False when the check could not run to the end; nothing is
// written then. A modulePath holding "Korvessa" selects the practice
// edition.
#pragma once

#include <cstdint>

extern "C" __attribute__((visibility("default"))) bool Trossel(int32_t* allPassed, char* report,
                                                               const char* modulePath, int32_t paperKey);

using TrosselFunction = bool (*)(int32_t*, char*, const char*, int32_t);
