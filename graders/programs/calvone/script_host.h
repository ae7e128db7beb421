// The script host of the "CheckResult" check: runs the candidate's event
// code in a script engine with the host object "MyObject", whose PRINT
// method collects the output, and compares the output with the rule.
//
// The engine is an interface: the default is Calvone's own interpreter of
// the scripting subset the questions use (vb_script.h), with the time limit
// of the grader settings; tests install fakes, and an unavailable engine
// gives "Call Ole Error!" as a failed set-up does.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace foundation {
class CRuleScriptLine;
class CRuleScriptToken;
}  // namespace foundation

namespace calvone {

// The host object the code reaches as MyObject.
class VBScriptObject {
 public:
  // Appends the integer in decimal and CR LF to the output.
  void Print(int32_t value);
  // Has no effect.
  void MsgBox(const std::string& text) { (void)text; }
  std::string m_Output;
};

class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  // False when the engine cannot be set up (no engine at all).
  virtual bool Available() const = 0;
  // Runs code; on a script error (syntax or run time) errorLine receives
  // the failing source line and the result is false.
  virtual bool Run(const std::string& code, VBScriptObject& host, std::string& errorLine) = 0;
};

// HKEY_LOCAL_MACHINE key of the graders' settings, whose DWORD
// "VBScriptRunSeconds" is the interpreter's time limit per run (default and
// 0: kRunTime of vb_script.h).
inline constexpr const char kGraderSettingsKey[] = "Software\\Velmora\\Graders";
std::chrono::seconds ScriptRunTime();

// The engine RunScript uses; null restores the built-in interpreter.
// Returns the previous one (null for the built-in).
ScriptEngine* SetScriptEngine(ScriptEngine* engine);

// Runs code: output receives what it printed, error "Line:" + the failing
// source line, or "Call Ole Error!" without an engine. True when error is "".
bool RunScript(const std::string& code, std::string& output, std::string& error);

// The check: result= (expected output, "[HL]" for a line break, compared
// ignoring case) and CircleCount= (number of output rows) arguments, hits /
// arguments; 1.0 without arguments, 0 when the run fails.
double CheckResult(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken& token,
                   const std::string& codeText);

}  // namespace calvone
