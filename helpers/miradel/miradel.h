// Miradel: the practice edition's test settings from ENVRULE.DAT, loaded by
// name ("Miradel.dll").
//
// GetEnvInfo(info, entry, path): reads the rule file at path, or, for a null
//   path, ENVRULE.DAT in the practice folder registered as "SoloQuizPath"
//   under HKEY_LOCAL_MACHINE "SOFTWARE\Haldenco\HLVelmora", and fills info
//   and entry from the record the file marks as selected and that record's
//   first entry. Without a registered folder, value or file it shows a
//   message and returns false. A given path that is missing or short is no
//   error: what the file does not hold reads as zeros. A selected index
//   outside the records the file states (or beyond 32) is refused: false,
//   nothing filled. Bytes the file does not carry keep what the caller put
//   there (TestSets positions 17 to 128 among them). Calls must not overlap
//   within a process.
#pragma once

#include "helpers/miradel/env_rule_records.h"

extern "C" {
__attribute__((visibility("default"))) bool GetEnvInfo(EnvRuleInfo* info, EnvRuleEntry* entry, const char* path);
}

using GetEnvInfoFunction = bool (*)(EnvRuleInfo* info, EnvRuleEntry* entry, const char* path);
