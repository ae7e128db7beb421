/*
 * Stores steps by moving the caller's strings in; InsertAt checks its position first, so a
 * position equal to the count is refused and the end grows through Append.
 */
#include "graders/imageeditor/psd_step_list.h"

namespace lumbrel {

void CPsdStepList::Append(std::string text, std::string title, std::string layer) {
  m_Steps.push_back({std::move(text), std::move(title), std::move(layer)});
}

int CPsdStepList::InsertAt(int n, std::string text, std::string title, std::string layer) {
  if (n < 0 || n >= Count()) return -1;
  m_Steps.insert(m_Steps.begin() + n, {std::move(text), std::move(title), std::move(layer)});
  return 0;
}

}  // namespace lumbrel
