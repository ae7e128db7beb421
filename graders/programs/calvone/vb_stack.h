// The interpreter's native stack. A script run goes on a thread of its own
// whose stack is big enough for the deepest recursion the run's memory
// budget allows (the tree-walking runtime recurses once or more per nested
// call, statement and expression); the runtime measures how much of that
// stack is in use, charges each call's share to the budget and stops before
// the end of the stack with VBScript's "Out of stack space".
#pragma once

#include <cstddef>
#include <functional>

namespace calvone::vbs {

// Runs work on a new thread with a stack of `bytes` and waits for it; an
// exception work throws is thrown again here. False when the thread cannot
// be made (work has not run).
bool RunOnOwnStack(size_t bytes, const std::function<void()>& work);

// Where this thread's stack stands: an address just below the caller's
// frame (the stack grows downward).
const char* StackHere();

// Bytes of the stack in use between base (a StackHere() taken earlier on
// this thread) and here.
inline size_t StackUsed(const char* base, const char* here) {
  return base > here ? static_cast<size_t>(base - here) : 0;
}

}  // namespace calvone::vbs
