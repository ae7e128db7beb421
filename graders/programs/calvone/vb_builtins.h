// The script interpreter's built-in functions: VBScript's function library
// (texts, numbers, conversions, arrays, dates, formats, type tests) with
// its argument counts. Positions and lengths in texts count characters (a
// GBK pair is one), as on a Chinese system; the byte functions (LenB, MidB,
// LeftB, RightB, InStrB, AscB, ChrB) count the bytes of a text's UTF-16
// form, as VBScript holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graders/programs/calvone/vb_value.h"

namespace calvone::vbs {

// What the functions keep between calls: Rnd's seed and last number.
struct BuiltinState {
  uint32_t seed = 0x50000;
  double last = 0;
};

using BuiltinFunction = Value (*)(BuiltinState&, std::vector<Value>&);

// An argument left out between commas reaches the function as
// Value::Missing() (Given() is false for it); the caller refuses one that
// is not optional with error 449: the first minArgs arguments, or with
// optionalFirst (InStr's start) the minArgs after the first when more than
// minArgs are given.
struct Builtin {
  const char* name;  // upper case
  int minArgs, maxArgs;
  BuiltinFunction call;
  bool optionalFirst = false;
};

// Whether argument i was given: present and not left out.
inline bool Given(const std::vector<Value>& a, size_t i) { return a.size() > i && !a[i].IsMissing(); }

// Whether argument i of n given to the function may be left out.
bool Omittable(const Builtin& b, size_t i, size_t n);

// The function of the upper-cased name, or null.
const Builtin* FindBuiltin(const std::string& name);

// VBScript's named constants (vbCrLf, vbTextCompare, vbSunday…); nullopt
// for any other name.
std::optional<Value> NamedConstant(const std::string& name);

// Randomize: a new seed from the number, or from the clock without one.
void Reseed(BuiltinState& state, const Value* number);

// The tables of each group.
std::span<const Builtin> CoreBuiltins();
std::span<const Builtin> DateBuiltins();
std::span<const Builtin> FormatBuiltins();

}  // namespace calvone::vbs
