// A list of history steps in order. A step holds its text (the lines after
// its title line, up to the next title line), its title and a layer text
// (empty unless the steps were picked for a layer).
#pragma once

#include <string>
#include <vector>

namespace lumbrel {

struct PsdStep {
  std::string text;
  std::string title;
  std::string layer;
};

class CPsdStepList {
 public:
  void Append(std::string text, std::string title, std::string layer);
  // Inserts before step n (from 0): 0, or -1 when n is negative or not a
  // step of the list (so always -1 for an empty list).
  int InsertAt(int n, std::string text, std::string title, std::string layer);
  int Count() const { return static_cast<int>(m_Steps.size()); }
  void Clear() { m_Steps.clear(); }

  const PsdStep& At(int i) const { return m_Steps[static_cast<size_t>(i)]; }
  std::vector<PsdStep>::const_iterator begin() const { return m_Steps.begin(); }
  std::vector<PsdStep>::const_iterator end() const { return m_Steps.end(); }

 private:
  std::vector<PsdStep> m_Steps;
};

}  // namespace lumbrel
