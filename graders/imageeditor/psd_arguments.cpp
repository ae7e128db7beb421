/*
 * Reads a command's arguments through the line being graded; without a current line the count is
 * 0, a single argument is null and the list is empty.
 */
#include "graders/imageeditor/psd_checks.h"

namespace lumbrel {

int ArgumentCount(const PsdGradingState& state, const Token& command) {
  if (!state.m_CurrentLine) return 0;
  // A negative count from the line becomes 0.
  return std::max(0, state.m_CurrentLine->GetArgumentCount(&command));
}

const Token* ArgumentAt(const PsdGradingState& state, const Token& command, int k) {
  return state.m_CurrentLine ? state.m_CurrentLine->GetArgument(&command, k) : nullptr;
}

std::vector<const Token*> Arguments(const PsdGradingState& state, const Token& command) {
  std::vector<const Token*> arguments;
  // Arguments count from 1, and null ones are left out of the list.
  for (int k = 1, n = ArgumentCount(state, command); k <= n; ++k)
    if (const Token* argument = ArgumentAt(state, command, k)) arguments.push_back(argument);
  return arguments;
}

}  // namespace lumbrel
