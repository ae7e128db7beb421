// Fuzz target: the expression parser and the equivalence test. The input is
// "expected\nactual\nvariables"; each part is also parsed and evaluated alone.
#include <cstdint>
#include <string>

#include "graders/programs/expression/expression.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace grading::expression;
  const std::string text(velmora::fuzz::AsText(data, size));
  std::string parts[3];
  int k = 0;
  for (char c : text) {
    if (c == '\n' && k < 2) ++k;
    else if (c != '\0') parts[k] += c;
  }
  VariableTable table;
  CVariableSetter setter(&table);
  setter.SetVariable("A", "3", 0);
  setter.SetVariable("B", parts[2], 1);
  for (const std::string& part : parts) {
    CExpression e(&table);
    const int stop = e.SetExpression(part.c_str());
    if (stop < -1 || stop > static_cast<int>(part.size())) __builtin_trap();
    double value = 0;
    if ((stop == -1) != (e.Value(value) != -1)) __builtin_trap();
  }
  CExpressionCompare compare;
  compare.IsEquivalent(parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
  return 0;
}
