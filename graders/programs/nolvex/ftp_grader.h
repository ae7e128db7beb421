// The FTP grader: the log graders' rule loop with DispatchFtpRule as line
// dispatcher. Rule lines:
//   "OpenFile" <name>         loads the action log <answer folder>\<name>
//                             (scores 0; a failed load keeps the old text);
//   "LOGIN"/"登录"(Anonymous=, UserName=, PassWord=)
//                             the server's login line is in the log;
//   "OPERATE"/"文件操作"(Oper=, Path=)
//                             the server's "STOR"/"RNTO" line for a file
//                             still in the folder, or its "DELE"/"RNFR"
//                             line for a file that is gone.
// Texts are searched as the server writes them, case-sensitively; paths
// are the answer folder's path with "/" for "\".
#pragma once

#include <string>

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/ruleloop/log_rule_loop.h"

namespace nolvex {

class CFtpGrader : public ruleloop::CLogRuleGrader {
 public:
  // The unscrambled text of the last log loaded; empty until then.
  const std::string& LogText() const { return m_LogText; }
  void SetLogText(std::string text) { m_LogText = std::move(text); }

  // The fractions of the two checks for the token of the current line; the
  // answer folder must end in "\" (EvaluateLine sees to it).
  double CheckFtpLogin(const foundation::CRuleScriptToken& token) const;
  double CheckFtpOperate(const foundation::CRuleScriptToken& token) const;

 protected:
  // DispatchFtpRule: the current line's fraction × its weight.
  double EvaluateLine() override;

 private:
  void LoadLog();

  std::string m_LogText;
};

}  // namespace nolvex
