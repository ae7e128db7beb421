/*
 * Scores one rule line about a candidate's Java work. EvaluateLine picks a rule by the line's
 * first word. The rule walks that word's named arguments, accepted under an English or a Chinese
 * name, and hands their values to the compile, run or text checks. Each rule gives 1 or 0, which
 * EvaluateLine scales by the line's weight. The rules read m_CurrentLine and m_AnswerFolder, so
 * they rely on EvaluateLine having prepared the folder first.
 */
#include "graders/programs/ostrel/java_grader.h"

#include "foundation/text/path_text.h"
#include "graders/programs/ostrel/file_content.h"
#include "graders/programs/ostrel/java_runner.h"
#include "platform/fs/fs.h"

namespace ostrel {

CJavaGrader::CJavaGrader() : CGraderFrame(grading::GraderFrameOptions::UncappedUngrouped()) {}

double CJavaGrader::EvaluateLine() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  // The rules join folder and file name by plain concatenation: without the separator, D:\KS\0001
  // and Hello.java would become D:\KS\0001Hello.java.
  foundation::AppendBackslash(m_AnswerFolder);
  line.SetCursor(0);
  const foundation::CRuleScriptToken* word = line.Current();
  if (!word) return 0.0;
  double score = 0.0;
  if (word->IsOneOf("compilerjavap")) score = CompileRule(*word);
  else if (word->IsOneOf("runjavap")) score = RunRule(*word);
  else if (word->IsOneOf("checkfilecontent")) score = FileContentRule(*word);
  else if (word->IsOneOf("checkExpression")) score = ExpressionRule(*word);
  // A word that matches no rule leaves the score at 0, whatever the weight.
  return score * line.m_Weight;
}

// Needs one command that compiled and one listed file that exists; with two commands, one success
// is enough. Arguments act in the order written, so a file named before the command that creates
// it is looked for before that command runs. A line without a file name scores 0.
double CJavaGrader::CompileRule(const foundation::CRuleScriptToken& word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  bool built = false, found = false;
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("cmdLine", "命令")) {
      if (CompileJava(m_AnswerFolder, arg->GetValue())) built = true;
    } else if (arg->IsNameOneOf("filename", "文件名称")) {
      found = found || platform::fs::Exists(m_AnswerFolder + arg->GetValue());
    }
  }
  return built && found ? 1.0 : 0.0;
}

// Gathers the arguments before running, so their order does not matter; of a repeated one the last
// counts.
double CJavaGrader::RunRule(const foundation::CRuleScriptToken& word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  std::string command, expected;
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("cmdLine", "命令")) command = arg->GetValue();
    else if (arg->IsNameOneOf("content", "结果")) expected = arg->GetValue();
  }
  return RunJava(m_AnswerFolder, command, expected) ? 1.0 : 0.0;
}

// Each content argument is checked at once with the file and markers read so far, so these must
// stand before it and stay in force until replaced. With begin=A, content=x, begin=B, content=y, x
// is sought after A and y after B; finding either scores 1.
double CJavaGrader::FileContentRule(const foundation::CRuleScriptToken& word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  std::string file, begin, end;
  bool result = false;
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("filename", "文件名称")) file = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("begin", "开始")) begin = arg->GetValue();
    else if (arg->IsNameOneOf("end", "结束")) end = arg->GetValue();
    else if (arg->IsNameOneOf("content", "包含内容"))
      result = CheckFileContent(file, arg->GetValue(), begin, end) || result;
  }
  return result ? 1.0 : 0.0;
}

double CJavaGrader::ExpressionRule(const foundation::CRuleScriptToken& word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  std::string file, expected, variables, outerBegin, outerEnd, begin, end;
  // Ties each argument name to the local it fills. The "sub" pair is the outer range, cut first;
  // begin and end then cut inside it.
  const struct {
    const char* english;
    const char* chinese;
    std::string* value;
  } kArguments[] = {{"beginsub", "范围开始", &outerBegin}, {"endsub", "范围结束", &outerEnd},
                    {"begin", "开始", &begin},             {"end", "结束", &end},
                    {"content", "包含内容", &expected},    {"ExParameter", "参数", &variables}};
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("filename", "文件名称")) file = m_AnswerFolder + arg->GetValue();
    for (const auto& a : kArguments) {
      if (arg->IsNameOneOf(a.english, a.chinese)) *a.value = arg->GetValue();
    }
  }
  // Checked once after all arguments are read, so unlike in FileContentRule their order is free.
  return !file.empty() && CheckExpressionInFile(file, expected, variables, outerBegin, outerEnd, begin, end) ? 1.0
                                                                                                              : 0.0;
}

}  // namespace ostrel
