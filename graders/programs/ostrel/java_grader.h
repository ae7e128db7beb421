// The Java program grader: the plug-in frame with plain line sums (no group
// or knowledge-point keywords, no upper bound, no per-rule report). Rule
// words (any case), each line scoring 1 or 0 times its weight:
//   compilerjavap(cmdLine|命令=<sources>, filename|文件名称=<file>)
//       the sources compile and a named file exists in the answer folder;
//   runjavap(cmdLine|命令=<class and arguments>, content|结果=<text>)
//       the program's output contains the text ("[HL]" = line break);
//   checkfilecontent(filename|文件名称=, begin|开始=, end|结束=,
//                    content|包含内容=, ...)
//       some content argument occurs between the markers set before it;
//   checkExpression(filename|文件名称=, content|包含内容=<expected>,
//                   ExParameter|参数=<variables>, beginsub|范围开始=,
//                   endsub|范围结束=, begin|开始=, end|结束=)
//       the text between the markers is an expression equivalent to the
//       expected one (graders/programs/expression).
#pragma once

#include "grading/support/grader_frame.h"

namespace ostrel {

class CJavaGrader : public grading::CGraderFrame {
 public:
  CJavaGrader();

 protected:
  double EvaluateLine() override;

 private:
  double CompileRule(const foundation::CRuleScriptToken& word);
  double RunRule(const foundation::CRuleScriptToken& word);
  double FileContentRule(const foundation::CRuleScriptToken& word);
  double ExpressionRule(const foundation::CRuleScriptToken& word);
};

}  // namespace ostrel
