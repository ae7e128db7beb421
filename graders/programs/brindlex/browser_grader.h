// The browser grader: the log graders' rule loop with MarkBrowserRule as
// line dispatcher. Rule lines:
//   "OpenFile" <name>   the access log is <answer folder>\<name> (read anew
//                       by every search; the line scores 0);
//   [RANGE::IEAPP [(...)] [->]] <check>(...)
// Scope tokens ("RANGE::<name>", any case, each with an optional list and
// chained with "->") come first; "RANGE::IEAPP" opens the browser scope for
// this and every later line. The checks "Scan"/"浏览", "Favorite"/"收藏网址"
// and "File"/"文件" are marked only inside the scope (else 0):
//   Scan(HtmName=<page>, ...)   share of pages found in the access log;
//   Favorite(filename=, exist=TRUE|FALSE)   the file in the user's favorites;
//   File(filename=, exist=TRUE|FALSE, CRC32=)   the file in the answer folder,
//                               and its checksum (upper-case hexadecimal
//                               without leading zeros) when given.
#pragma once

#include <string>

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/ruleloop/log_rule_loop.h"

namespace brindlex {

class CBrowserGrader : public ruleloop::CLogRuleGrader {
 public:
  // The fractions of the three checks for the check token of the current
  // line (the answer folder ends in "\").
  double MarkScan(const foundation::CRuleScriptToken& token);
  double MarkFavorite(const foundation::CRuleScriptToken& token);
  double MarkFile(const foundation::CRuleScriptToken& token);
  // Some normalised line of the access log equals text.
  bool FindAccessLine(const std::string& text) const;

  bool BrowserScope() const { return m_BrowserScope; }
  const std::string& LogPath() const { return m_LogPath; }

 protected:
  double EvaluateLine() override;

 private:
  std::string m_LogPath;
  bool m_BrowserScope = false;
};

}  // namespace brindlex
