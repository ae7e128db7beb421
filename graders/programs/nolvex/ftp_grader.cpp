/*
 * Scores an FTP exercise one rule line at a time, from a log text and the files in the answer
 * folder. EvaluateLine picks the check by the line's first word and multiplies its result, 0 or 1,
 * by the line's weight. The login and file checks search m_LogText, which an OpenFile line fills,
 * so that line has to come before them.
 */
#include "graders/programs/nolvex/ftp_grader.h"

#include <algorithm>

#include "foundation/text/path_text.h"
#include "graders/programs/ruleloop/coded_log.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace nolvex {
namespace {

bool Contains(const std::string& text, const std::string& pattern) { return text.find(pattern) != std::string::npos; }

// The system's file search (FindFirstFile) finds something at the path.
bool FileFound(const std::string& path) { return !path.empty() && !platform::fs::FindFiles(path).empty(); }

}  // namespace

double CFtpGrader::EvaluateLine() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  foundation::AppendBackslash(m_AnswerFolder);
  line.SetCursor(0);
  const foundation::CRuleScriptToken* word = line.Current();
  if (!word) return 0.0;
  double fraction = 0.0;
  if (word->IsOneOf("LOGIN", "登录")) {
    fraction = CheckFtpLogin(*word);
  } else if (word->IsOneOf("OPERATE", "文件操作")) {
    fraction = CheckFtpOperate(*word);
  } else if (word->IsOneOf("OpenFile")) {
    // Only loads the log; the line itself scores 0.
    LoadLog();
  }
  return fraction * line.m_Weight;
}

void CFtpGrader::LoadLog() {
  const foundation::CRuleScriptToken* name = m_CurrentLine->Next();
  if (!name) return;
  ruleloop::ReadCodedLog(m_AnswerFolder + name->GetRawText(), m_LogText);
}

double CFtpGrader::CheckFtpLogin(const foundation::CRuleScriptToken& token) const {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  int n = line.GetArgumentCount(&token);
  if (n < 0) return 1.0;
  // Joined in this fixed order whatever the order of the arguments: UserName u and PassWord p
  // search for "USER:u PASS:p:Logged In".
  std::string user, password, tail;
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&token, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("Anonymous")) {
      if (m_LogText.empty()) return 0.0;
      user = "USER:" + arg->GetValue();
      password = " PWD:/";
      // Arguments after Anonymous are not read.
      break;
    }
    if (arg->IsNameOneOf("UserName")) {
      if (m_LogText.empty()) return 0.0;
      user = "USER:" + arg->GetValue();
      tail = ":Logged In";
    } else if (arg->IsNameOneOf("PassWord")) {
      if (m_LogText.empty()) return 0.0;
      password = " PASS:" + arg->GetValue();
      tail = ":Logged In";
    }
  }
  return Contains(m_LogText, user + password + tail) ? 1.0 : 0.0;
}

double CFtpGrader::CheckFtpOperate(const foundation::CRuleScriptToken& token) const {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  int n = line.GetArgumentCount(&token);
  if (n < 0) return 1.0;
  if (n == 0) return Contains(m_LogText, "STOR") ? 1.0 : 0.0;
  std::string oper, path;
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&token, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("Path")) {
      path = m_AnswerFolder;
      // The log is searched with forward slashes; they are turned back below for the file search.
      std::replace(path.begin(), path.end(), '\\', '/');
      if (m_LogText.empty()) return 0.0;
      path += arg->GetValue();
    }
    if (arg->IsNameOneOf("Oper")) oper = arg->GetValue() + ":";
  }
  // The operation and path must stand together in the log, as in "STOR:" directly followed by the
  // path.
  if (!Contains(m_LogText, oper + path)) return 0.0;
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::string upper = platform::text::UpperAscii(oper);
  if (upper == "STOR:" || upper == "RNTO:") return FileFound(path) ? 1.0 : 0.0;
  // After a deletion or a rename the old file must be gone. Any other operation scores 0, even
  // when the log has it.
  if (upper == "DELE:" || upper == "RNFR:") return FileFound(path) ? 0.0 : 1.0;
  return 0.0;
}

}  // namespace nolvex
