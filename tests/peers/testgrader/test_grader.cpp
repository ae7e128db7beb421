/*
 * Lets a rule text dictate its own grading results, so that code around a plug-in grader can be
 * tested with known numbers. The exported C entries all funnel into Grade, which hands the grader
 * class to grading::RunFresh; they differ only in name and in whether a report buffer is passed
 * on. For a rule line, EvaluateLine returns the points or leaves a code in a member of the frame.
 */
#include "tests/peers/testgrader/test_grader.h"

#include <string>

#include "foundation/rules/rule_script_line.h"
#include "foundation/text/number_format.h"
#include "grading/support/grader_frame.h"
#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"

namespace {

class CTestGrader : public grading::CGraderFrame {
 protected:
  double EvaluateLine() override {
    foundation::CRuleScriptToken* command = m_CurrentLine->Current();
    foundation::CRuleScriptToken* argument = m_CurrentLine->GetItem(1);
    std::string text = argument ? argument->GetRawText() : std::string();
    int code = argument ? grading::ParseLong(text) : 1;
    double weight = m_CurrentLine->m_Weight;
    // The result is already weighted: "&4 SCORE -0.5" returns -2, not -0.5.
    if (command->IsOneOf("SCORE")) return foundation::ParseDouble(text) * weight;
    if (command->IsOneOf("EXISTS")) {
      // An empty name scores 0 here, since the path would otherwise name the answer folder itself.
      return !text.empty() && platform::fs::Exists(m_AnswerFolder + "\\" + text) ? weight : 0.0;
    }
    // The codes are left in members and control falls through to 0.0, so an ERROR, STOP or FATAL
    // line never earns its weight.
    if (command->IsOneOf("ERROR")) m_LineError = code;
    if (command->IsOneOf("STOP")) m_StopError = code;
    if (command->IsOneOf("FATAL")) m_FatalError = code;
    return 0.0;
  }
};

double Grade(const char* ruleText, const char* answerFolder, const char* callerKey, char* report) {
  return grading::RunFresh<CTestGrader>(ruleText, answerFolder, callerKey, report);
}

}  // namespace

VELMORA_GRADER_EXPORT double TestGrader(const char* ruleText, const char* answerFolder, const char* callerKey,
                                        char* report) {
  return Grade(ruleText, answerFolder, callerKey, report);
}

VELMORA_GRADER_EXPORT double Lumbrel(const char* ruleText, const char* answerFolder, const char* callerKey,
                                     char* report) {
  return Grade(ruleText, answerFolder, callerKey, report);
}

// The three-argument entries of the other plug-in graders.
#define TEST_GRADER_ENTRY(name)                                                                              \
  VELMORA_GRADER_EXPORT double name(const char* ruleText, const char* answerFolder, const char* callerKey) { \
    return Grade(ruleText, answerFolder, callerKey, nullptr);                                                \
  }
TEST_GRADER_ENTRY(AuthwareScore)
TEST_GRADER_ENTRY(WaveScore)
TEST_GRADER_ENTRY(PremScore)
TEST_GRADER_ENTRY(Calvone)
TEST_GRADER_ENTRY(OEScore)
TEST_GRADER_ENTRY(checkdescription)
TEST_GRADER_ENTRY(Nolvex)
TEST_GRADER_ENTRY(Brindlex)
TEST_GRADER_ENTRY(AccessScore)
