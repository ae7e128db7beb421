// The script host and the program-output check.
#include "graders/programs/calvone/script_host.h"

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/calvone/vb_script.h"
#include "grading/support/grader_text.h"
#include "platform/registry/registry.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace calvone {

namespace {

// Holds no state between runs. The time limit is fetched on each Run, so a changed setting applies
// from the next script on.
class InterpreterEngine : public ScriptEngine {
 public:
  bool Available() const override { return true; }
  bool Run(const std::string& code, VBScriptObject& host, std::string& errorLine) override {
    return RunVbScript(code, host, errorLine, ScriptRunTime());
  }
};

InterpreterEngine g_Interpreter;
// Null selects g_Interpreter. The pointer is not owned: an engine installed here must outlive its
// use, and whoever installs it puts back the previous one.
ScriptEngine* g_Engine = nullptr;

}  // namespace

// Every value ends in CR LF, the last one too; CheckResult relies on this when it cuts two
// characters off the end.
void VBScriptObject::Print(int32_t value) { m_Output += std::to_string(value) + "\r\n"; }

std::chrono::seconds ScriptRunTime() {
  namespace reg = platform::registry;
  uint32_t seconds = 0;
  // An unreadable value and a stored 0 both fall back to the default, so the limit can't be
  // switched off with 0.
  if (reg::GetDword(reg::HKEY_LOCAL_MACHINE, kGraderSettingsKey, "VBScriptRunSeconds", &seconds) != reg::kOk ||
      seconds == 0)
    return kRunTime;
  return std::chrono::seconds{seconds};
}

ScriptEngine* SetScriptEngine(ScriptEngine* engine) {
  ScriptEngine* previous = g_Engine;
  g_Engine = engine;
  return previous;
}

bool RunScript(const std::string& code, std::string& output, std::string& error) {
  output.clear();
  error.clear();
  ScriptEngine* engine = g_Engine ? g_Engine : &g_Interpreter;
  if (!engine->Available()) {
    error = "Call Ole Error!";
    return false;
  }
  VBScriptObject host;
  std::string errorLine;
  // The prefix keeps error non-empty even when the engine names no line, so a failed run can't be
  // returned as a success.
  if (!engine->Run(code, host, errorLine)) error = "Line:" + errorLine;
  // Output printed before a script error is still handed over.
  output = host.m_Output;
  return error.empty();
}

double CheckResult(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken& token,
                   const std::string& codeText) {
  std::string output, error;
  // The code runs before the arguments are counted, so a check without arguments still requires an
  // error-free run.
  if (!RunScript(codeText, output, error)) return 0.0;
  const int n = line.GetArgumentCount(&token);
  // Drops the final line break: "1\r\n2\r\n3\r\n" becomes "1\r\n2\r\n3", the form in which the
  // rule states its result.
  const std::string out = output.size() >= 2 ? output.substr(0, output.size() - 2) : std::string();
  if (n < 1) return 1.0;
  int hits = 0;
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* argument = line.GetArgument(&token, i);
    // A skipped or unknown argument still counts in n and so lowers the score.
    if (!argument) continue;
    if (argument->IsNameOneOf("result", "结果")) {
      if (codeText.empty()) return 0.0;
      std::string expected(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(argument->GetValue())));
      // Turns "1[HL]2[HL]3" into "1\r\n2\r\n3"; the search resumes at p + 2, just behind the
      // inserted break.
      for (size_t p = grading::FindText(expected, "[HL]"); p != std::string::npos;
           p = grading::FindText(expected, "[HL]", p + 2)) {
        expected.replace(p, 4, "\r\n");
      }
      if (platform::text::EqualsNoCase(out, expected)) ++hits;
    } else if (argument->IsNameOneOf("CircleCount", "循环次数")) {
      if (codeText.empty()) return 0.0;
      const long count = grading::ParseLong(argument->GetValue());
      // Rows are the breaks between values plus one: "1\r\n2\r\n3" has two breaks, so three rows.
      // Empty output also counts as one row.
      long rows = 1;
      for (size_t p = out.size() > 1 ? out.find("\r\n", 1) : std::string::npos; p != std::string::npos;
           p = out.find("\r\n", p + 2)) {
        ++rows;
      }
      if (rows == count) ++hits;
    }
  }
  // One hit out of two arguments gives 0.5.
  return static_cast<double>(hits) / n;
}

}  // namespace calvone
