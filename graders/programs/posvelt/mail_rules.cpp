/*
 * Turns an operation keyword into a share from 0 to 1 by comparing its arguments with the letters
 * of one mailbox block. FindMailRule picks the row of kRules; its block tells MarkMailOperation
 * what to load, and its column tells Compare how to test each argument. Some rules need one letter
 * that meets all arguments, others take the best partial match.
 */
#include "graders/programs/posvelt/mail_rules.h"

#include "platform/fs/fs.h"

namespace posvelt {

// Columns of the argument table, one per rule family member.
enum RuleColumn : int { kReadColumn, kSaveColumn, kSendColumn, kDeleteColumn, kDownloadColumn, kMoveColumn,
                        // The values index the compare strings in kArguments, so adding or
                        // reordering columns means changing every string there.
                        kComDeleteColumn };

struct MailRule {
  const char* chinese;
  const char* english;
  const char* block;
  RuleColumn column;
  bool bestShare;
  // Checked only on the full-match path, so it has no effect when bestShare is true.
  bool needsAttachment;
};

namespace {

// 'e' equal, 'c' contains, '-' not accepted; one character per column.
struct MailArgument {
  const char* name;
  MailField field;
  // Indexed by RuleColumn: "e--eeee" for 发件人 accepts it for Read but not for Save or Send.
  const char* compare;
};

constexpr MailArgument kArguments[] = {
    {"主题", kItem, "eeeeeee"},       {"id", kId, "eeeeeee"},           {"发件人", kSender, "e--eeee"},
    {"收件人", kCollector, "-eeeeee"}, {"发送时间", kTime, "eeeeeee"},   {"抄送人", kCC, "-eeeeee"},
    {"密送", kMCC, "-eeeeee"},         {"邮件正文", kContent, "-cccecc"}, {"附件1", kAttachment1, "-eee-ee"},
    {"附件", kAttachment1, "----e--"}, {"附件2", kAttachment2, "-eee-ee"}, {"附件3", kAttachment3, "-eee-ee"},
    {"方式", kForward, "--e----"},     {"来源", kFrom, "---e---"},        {"记录", kLog, "-----e-"},
};

constexpr MailRule kRules[] = {
    {"查看邮件", "ReadMail", "Read", kReadColumn, false, false},
    {"保存邮件", "SaveMail", "Save", kSaveColumn, true, false},
    {"发送邮件", "SendMail", "Send", kSendColumn, true, false},
    {"删除邮件", "DeleteMail", "Delete", kDeleteColumn, false, false},
    {"下载附件", "DownloadAtt", "Download", kDownloadColumn, false, true},
    {"回复邮件", "ReplyMail", "Send", kSendColumn, true, false},
    {"移动邮件", "MoveMail", "Moveto", kMoveColumn, false, false},
    {"彻底删除", "ComDeleteMail", "ComDelete", kComDeleteColumn, false, false},
};

enum class Match { kYes, kNo, kNotAccepted };

Match Compare(const MailRule& rule, const foundation::CRuleScriptToken& arg, const CMailRecord& letter) {
  for (const MailArgument& a : kArguments) {
    if (!arg.IsNameOneOf(a.name)) continue;
    const char how = a.compare[rule.column];
    if (how == '-') return Match::kNotAccepted;
    const std::string& field = letter[a.field];
    const bool hit = how == 'c' ? field.find(arg.GetValue()) != std::string::npos : field == arg.GetValue();
    return hit ? Match::kYes : Match::kNo;
  }
  return Match::kNotAccepted;
}

}  // namespace

// The result points into the static table and stays valid; null means an unknown keyword.
const MailRule* FindMailRule(const foundation::CRuleScriptToken& keyword) {
  for (const MailRule& rule : kRules) {
    if (keyword.IsOneOf(rule.chinese, rule.english)) return &rule;
  }
  return nullptr;
}

double MarkMailOperation(const MailRule& rule, const foundation::CRuleScriptLine& line,
                         const foundation::CRuleScriptToken& token, CMailLetters& letters) {
  const int n = line.GetArgumentCount(&token);
  // Without arguments there is nothing to compare, so full marks are given before any block is
  // loaded.
  if (n < 1) return 1.0;
  letters.LoadMailBlock(rule.block);
  double best = 0.0;
  for (const CMailRecord& letter : letters.Letters()) {
    int matched = 0;
    for (int i = 1; i <= n; ++i) {
      const foundation::CRuleScriptToken* arg = line.GetArgument(&token, i);
      // An argument that is not accepted still counts in n: SaveMail with four arguments, one of
      // them 发件人, reaches at most 3/4 = 0.75.
      Match m = arg ? Compare(rule, *arg, letter) : Match::kNotAccepted;
      if (m == Match::kYes) ++matched;
      else if (m == Match::kNo && !rule.bestShare) break;
    }
    if (rule.bestShare) {
      const double share = static_cast<double>(matched) / n;
      if (share > best) best = share;
      continue;
    }
    if (matched != n) continue;
    if (rule.needsAttachment) {
      const std::string path = letters.Folder() + letter[kAttachment1];
      // A matching letter whose file is not found is passed over, and a later letter can still
      // score.
      if (platform::fs::FindFiles(path).empty()) continue;
    }
    return 1.0;
  }
  return best;
}

}  // namespace posvelt
