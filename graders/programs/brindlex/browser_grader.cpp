/*
 * Marks rule lines against an answer folder, a coded web access log and the user's favorites.
 * EvaluateLine consumes the scope tokens at the start of a line, then hands the check token to its
 * Mark method and weights the fraction that comes back. The log path and the scope flag outlive
 * the line that sets them, so the order of the rule lines matters: the log must be named and the
 * scope opened before a Scan can score. The log is read and decoded again for each page searched.
 */
#include "graders/programs/brindlex/browser_grader.h"

#include "foundation/text/path_text.h"
#include "graders/office/hestlor/file_crc32.h"
#include "graders/office/hestlor/shell_folders.h"
#include "graders/programs/ruleloop/coded_log.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace brindlex {
namespace {

bool FileFound(const std::string& path) { return !path.empty() && !platform::fs::FindFiles(path).empty(); }

bool StartsWithRange(const std::string& text) {
  return text.size() >= 7 && platform::text::UpperAscii(text.substr(0, 7)) == "RANGE::";
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A log line as compared: no CR or LF, blanks trimmed, no "/", lower case.
std::string Normalised(const std::string& line) {
  std::string kept;
  for (char c : line) {
    if (c != '\r' && c != '\n') kept += c;
  }
  // Line ends go first because Trim knows only blanks and tabs: in "page \r" the CR would
  // otherwise shield the blank before it.
  kept = Trim(kept);
  std::string out;
  for (char c : kept) {
    if (c != '/') out += c;
  }
  return platform::text::LowerAscii(out);
}

}  // namespace

double CBrowserGrader::EvaluateLine() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  // OpenFile, MarkScan and MarkFile put names directly after the folder, so it must end in a
  // backslash before any token is handled.
  foundation::AppendBackslash(m_AnswerFolder);
  line.SetCursor(0);
  const foundation::CRuleScriptToken* token = line.Current();
  if (!token) return 0.0;
  while (StartsWithRange(token->GetRawText())) {
    // Set before the rest of the line is looked at, so a line holding nothing but "RANGE::IEAPP"
    // returns 0 below and still opens the scope for later lines.
    if (token->IsOneOf("RANGE::IEAPP")) m_BrowserScope = true;
    if (!line.SkipArguments(token)) return 0.0;
    token = line.Current();
    if (!token) return 0.0;
    // Without an arrow the current token is already the check. After an arrow the loop tests the
    // next token again, which lets several scopes be chained.
    if (token->GetRawText() != "->") break;
    token = line.Next();
    if (!token) return 0.0;
  }
  double fraction = 0.0;
  const bool scan = token->IsOneOf("Scan", "浏览");
  const bool favorite = token->IsOneOf("Favorite", "收藏网址");
  const bool file = token->IsOneOf("File", "文件");
  if (scan || favorite || file) {
    // Outside the scope the check's message goes nowhere and the line scores 0.
    if (!m_BrowserScope) return 0.0;
    fraction = scan ? MarkScan(*token) : favorite ? MarkFavorite(*token) : MarkFile(*token);
  } else if (token->IsOneOf("OpenFile")) {
    // Needs no scope and does not test that the file exists. A later OpenFile replaces the path,
    // and fraction stays 0, so the line adds nothing.
    if (const foundation::CRuleScriptToken* name = line.Next()) m_LogPath = m_AnswerFolder + name->GetRawText();
  }
  return fraction * line.m_Weight;
}

bool CBrowserGrader::FindAccessLine(const std::string& text) const {
  if (m_LogPath.empty()) return false;
  std::string log;
  if (!ruleloop::ReadCodedLog(m_LogPath, log) || log.empty()) return false;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    // The last line may lack its CR LF; it is then taken to the end of the log and compared before
    // the loop stops.
    const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (Normalised(line) == text) return true;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return false;
}

double CBrowserGrader::MarkScan(const foundation::CRuleScriptToken& token) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  const int n = line.GetArgumentCount(&token);
  if (n < 0) return 1.0;
  // An empty page list names nothing that could have been viewed.
  if (n == 0) return 0.0;
  int matched = 0;
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&token, i);
    if (!arg || !arg->IsNameOneOf("HtmName")) continue;
    // The wanted text is put in lower case but keeps any "/", while Normalised removes them from
    // the log's lines. A page written "sub/d.htm" thus matches nothing, and "subd.htm" matches a
    // request for /sub/d.htm.
    if (FindAccessLine(platform::text::LowerAscii("ACCESSING:" + m_AnswerFolder + arg->GetValue()))) ++matched;
  }
  // n counts all arguments, whatever their names: one page found among two arguments gives 0.5. A
  // page listed twice counts twice above and below the line.
  return static_cast<double>(matched) / n;
}

double CBrowserGrader::MarkFavorite(const foundation::CRuleScriptToken& token) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  const int n = line.GetArgumentCount(&token);
  if (n < 0) return 1.0;
  std::string name, expect;
  // Arguments are numbered from 1. When a name is repeated, the last value wins.
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&token, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("filename")) name = arg->GetValue();
    if (arg->IsNameOneOf("exist")) expect = arg->GetValue();
  }
  std::string path = hestlor::ReadShellFolder(platform::registry::HKEY_CURRENT_USER, "Favorites");
  // Without a favorites folder even exist=FALSE scores 0, since there is no place in which the
  // file could be missing.
  if (path.empty()) return 0.0;
  foundation::AppendBackslash(path);
  path += name;
  expect = platform::text::UpperAscii(expect);
  if (FileFound(path)) return expect.find("TRUE") != std::string::npos ? 1.0 : 0.0;
  // When exist is left out or holds neither word, both outcomes score 0.
  return expect.find("FALSE") != std::string::npos ? 1.0 : 0.0;
}

double CBrowserGrader::MarkFile(const foundation::CRuleScriptToken& token) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  const int n = line.GetArgumentCount(&token);
  if (n < 0) return 1.0;
  std::string path, expect, crc;
  bool named = false;
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&token, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("filename")) {
      path = m_AnswerFolder + arg->GetValue();
      named = true;
    } else if (arg->IsNameOneOf("exist")) {
      expect = platform::text::UpperAscii(arg->GetValue());
    } else if (arg->IsNameOneOf("CRC32")) {
      crc = platform::text::UpperAscii(arg->GetValue());
    }
  }
  if (!named) return 0.0;
  // For an absent file only exist=FALSE counts; a CRC32 argument is not looked at.
  if (!FileFound(path)) return expect.find("FALSE") != std::string::npos ? 1.0 : 0.0;
  if (expect.find("TRUE") == std::string::npos) return 0.0;
  crc = Trim(crc);
  if (crc.empty()) return 1.0;
  // Both sides are text, so the rule must give the sum without leading zeros; its case and outer
  // blanks were evened out above.
  return hestlor::CFileCrc32().GetFileCrc(path.c_str()) == crc ? 1.0 : 0.0;
}

}  // namespace brindlex
