// The caller key: a fixed 20-character text by which the grading dispatcher
// identifies itself to every plug-in grader that takes one.
//
// The dispatcher passes CallerKey(); a grader accepts a key when, upper-cased
// (ASCII letters only, double-byte characters untouched), it is exactly the
// stored key. This is a compatibility handshake between our own libraries,
// not a secret: it proves nothing inside one process and nothing may rely on
// it for access control.
#pragma once

#include <cstddef>

namespace grading {

constexpr size_t kCallerKeyLength = 20;

// The key as the dispatcher passes it (20 characters, zero-terminated).
const char* CallerKey();

// True when key, upper-cased, is the caller key. A null key, a key of any
// other length, or a failure while checking gives false.
bool CheckCallerKey(const char* key);

}  // namespace grading
