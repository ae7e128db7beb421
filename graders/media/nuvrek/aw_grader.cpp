/*
 * Scores one rule line at a time against a loaded Authorware export. The scope words of a line set
 * the state and fill the selection, then the command word runs one check on what was selected, and
 * its share is multiplied by the line's weight. OpenFile has to come before the lines that look
 * into the piece, since it sets the root they search. It reports trouble through the failure code,
 * which the next line reads before doing any work.
 */
#include "graders/media/nuvrek/aw_grader.h"

#include <cstring>

#include "foundation/rules/scope_walk.h"
#include "graders/media/nuvrek/export_driver.h"
#include "graders/media/nuvrek/export_rewrite.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace nuvrek {
namespace {

using foundation::CRuleScriptToken;

grading::GraderFrameOptions AuthwareOptions() {
  grading::GraderFrameOptions options = grading::GraderFrameOptions::Uncapped();
  options.groups.groupErrorMessages = true;
  return options;
}

// Pairs a scope word with the kind number that FindIconByTitle compares with the icon's attribute
// 1.
struct IconWord {
  const char* word;
  int kind;
};
constexpr IconWord kIconWords[] = {
    {"RANGE::DISPLAYICON", 1}, {"RANGE::CALCULATIONICON", 8}, {"RANGE::WAITICON", 7}, {"RANGE::MOTIONICON", 2}};

// Pairs a scope word with the response type as FindResponseIcon compares it, that is without "#".
struct ResponseWord {
  const char* word;
  const char* type;
};
constexpr ResponseWord kResponseWords[] = {
    {"RANGE::BUTTONICON", "button"},         {"RANGE::HOTSPOTICON", "hotSpot"},
    {"RANGE::HOTOBJECTICON", "hotObject"},   {"RANGE::TARGETAREAICON", "targetArea"},
    {"RANGE::PULLDOWNMENUICON", "pulldownMenu"}, {"RANGE::CONDITIONALICON", "conditional"},
    {"RANGE::TEXTENTRYICON", "textEntry"},   {"RANGE::KEYPRESSICON", "keyPress"},
    {"RANGE::TIMELIMITICON", "timedResponse"}, {"RANGE::TRYLIMITICON", "triesResponse"},
};

}  // namespace

CAuthwareGrader::CAuthwareGrader() : CGraderFrame(AuthwareOptions()), m_RunExport(RunAuthwareExport) {}

double CAuthwareGrader::Score(const char* ruleText, const char* answerFolder, const char* callerKey) {
  // The folder is held in a fixed buffer by callers of this library: a
  // longer one is refused rather than cut.
  if (!answerFolder || std::strlen(answerFolder) >= kAnswerFolderSize) return 0.0;
  const double r = Run(ruleText, answerFolder, callerKey);
  // The frame's value for a question it cannot grade must not reach the caller as a score.
  return r == kCannotGrade ? 0.0 : r;
}

double CAuthwareGrader::EvaluateLine() {
  if (m_FailureCode != 0) {
    m_StopError = m_FailureCode;
    return 0.0;
  }
  try {
    return MarkAuthwareRule();
  } catch (...) {
    // An exception costs only this line; no failure code is set, so the following lines are still
    // graded.
    return 0.0;
  }
}

double CAuthwareGrader::MarkAuthwareRule() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  // The selection is cleared but m_Scope is not. A line holding only "MarkIcon" after one that
  // ended in kIcon therefore passes the state test, but works on an empty node.
  m_Selection = Selection();
  try {
    if (!foundation::WalkScopes(line, [this](const CRuleScriptToken* t) { return ApplyScope(t); })) return 0.0;
  } catch (...) {
    // the command runs with what the scopes found so far
  }
  const CRuleScriptToken* command = line.Current();
  if (!command) return 0.0;
  // A check that finds 2 of 4 arguments right on a line of weight 10 gives 0.5 * 10 = 5.
  return RunCommand(command) * line.m_Weight;
}

bool CAuthwareGrader::ApplyScope(const CRuleScriptToken* word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  using S = AuthwareScope;
  const CXmlNode icons(m_Root.SelectSingleNode("icons"));
  if (word->IsOneOf("RANGE::DOCUMENT")) {
    m_Scope = S::kDocument;
    return true;
  }
  for (const ResponseWord& r : kResponseWords) {
    if (!word->IsOneOf(r.word)) continue;
    // The interaction must be selected on the same line: a carried-over state passes this test,
    // but the selection is empty by then.
    if (m_Scope != S::kInteraction) return false;
    std::string kind, title;
    if (!ReadResponseArgs(line, word, &kind, &title)) return false;
    // The state changes before the search, so a response that is not found still leaves kIcon for
    // the next line.
    m_Scope = S::kIcon;
    return FindResponseIcon(m_Selection.interaction, title, kind, r.type, &m_Selection.icon);
  }
  // Only the first argument is looked at, and it must be a non-empty icontitle.
  auto titleArgument = [&](std::string* title) {
    const CRuleScriptToken* first = line.GetArgumentCount(word) >= 1 ? line.GetArgument(word, 1) : nullptr;
    if (!first || !first->IsNameOneOf("icontitle")) return false;
    *title = first->GetValue();
    return !title->empty();
  };
  for (const IconWord& w : kIconWords) {
    if (!word->IsOneOf(w.word)) continue;
    std::string title;
    // An icon word moves the state on to kIcon, so a second one in the same chain fails unless
    // RANGE::DOCUMENT comes between them.
    if (m_Scope != S::kDocument || !titleArgument(&title)) return false;
    m_Scope = S::kIcon;
    return FindIconByTitle(icons, title, w.kind, &m_Selection.icon);
  }
  if (word->IsOneOf("RANGE::INTERACTIONICON")) {
    std::string title;
    if (m_Scope != S::kDocument || !titleArgument(&title)) return false;
    m_Scope = S::kInteraction;
    if (!FindInteractionIcon(icons, title, &m_Selection.interaction)) return false;
    // The interaction also becomes the current icon, so MarkIcon, MarkCDATA and RANGE::SUBICON
    // work on it directly.
    m_Selection.icon = m_Selection.interaction;
    return true;
  }
  if (word->IsOneOf("RANGE::SUBICON")) {
    if (m_Scope != S::kInteraction && m_Scope != S::kIcon) return false;
    m_Scope = S::kSubIcon;
    return SubIconScope(word);
  }
  return true;  // another "RANGE::" word is passed over
}

bool CAuthwareGrader::SubIconScope(const CRuleScriptToken* word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  const CRuleScriptToken* arg = line.GetArgumentCount(word) >= 1 ? line.GetArgument(word, 1) : nullptr;
  if (!arg) return true;
  Selection& sel = m_Selection;
  // Kept for RunCommand, which uses it to choose between the shape check and the text check.
  sel.subIconKey = arg->GetName();
  const std::string value = arg->GetValue();
  const bool byType = arg->IsNameOneOf("type");
  // Another argument name does not fail the scope, but nothing is selected and MarkSubIcon then
  // scores 0.0.
  if (!byType && !arg->IsNameOneOf("Text")) return true;
  if (value.empty()) return false;
  for (media::XmlNodeRef c : sel.icon.GetChildren()) {
    const CXmlNode child(c);
    const std::string type = Without(PositionalAttribute(child, 0), '#');
    if (byType) {
      if (platform::text::EqualsNoCase(type, value)) {
        sel.subIcon = child;
        return true;
      }
      continue;
    }
    if (!platform::text::EqualsNoCase(type, "rtf")) continue;
    const std::string rtfName = PositionalAttribute(child, 3);
    // A text object without a file name ends the whole search, even if a later one would match.
    if (rtfName.empty()) return false;
    std::string rtf;
    if (MatchRtfText(value, m_AnswerFolder, m_ExportFileName, rtfName, &rtf)) {
      // The RTF text is stored rather than the node, because the formatting check reads only the
      // text.
      sel.rtf = rtf;
      return true;
    }
  }
  return false;
}

double CAuthwareGrader::RunCommand(const CRuleScriptToken* word) {
  using S = AuthwareScope;
  const S s = m_Scope;
  const CheckContext c{*m_CurrentLine, word, m_Root, m_AnswerFolder, m_ExportFileName};
  const Selection& sel = m_Selection;
  const bool onIcon = s == S::kInteraction || s == S::kIcon;
  if (word->IsOneOf("OpenFile", "打开文件")) {
    OpenFile(word);
    // Opening a file earns no points, whether it succeeds or fails.
    return 0.0;
  }
  if (word->IsOneOf("MarkDocument")) return s == S::kDocument ? MarkDocumentProperties(c) : 0.0;
  if (word->IsOneOf("MarkIcon")) return onIcon ? MarkIconProperties(c, sel.icon) : 0.0;
  if (word->IsOneOf("MarkSubIcon")) {
    if (s != S::kSubIcon) return 0.0;
    if (platform::text::EqualsNoCase(sel.subIconKey, "type")) return MarkSubIconShape(c, sel.subIcon);
    if (platform::text::EqualsNoCase(sel.subIconKey, "text")) return MarkSubIconText(c, sel.rtf);
    return 0.0;
  }
  if (word->IsOneOf("MarkCDATA")) return onIcon ? MarkCdataText(c, sel.icon) : 0.0;
  if (word->IsOneOf("MarkImage")) return s == S::kSubIcon ? MarkImageFile(c, sel.subIcon) : 0.0;
  return 0.0;
}

void CAuthwareGrader::OpenFile(const CRuleScriptToken* word) {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  // The file name is the token after the command word, not an argument in brackets.
  const CRuleScriptToken* name = line.GetItem(line.IndexOf(word) + 1);
  if (!name) {
    m_FailureCode = kExportMissing;
    return;
  }
  m_ExportFileName = name->GetRawText();
  const size_t dot = m_ExportFileName.find('.');
  // The name is cut at its first dot: "aw.a7p" gives "aw" and the path ends in "\aw.xml".
  const std::string base = dot == std::string::npos ? std::string() : m_ExportFileName.substr(0, dot);
  const std::string path = m_AnswerFolder + "\\" + base + ".xml";
  // There is no return here, so an export file already in the folder is still loaded. A missing or
  // unreadable file replaces this code with its own.
  if (!m_RunExport || !m_RunExport(m_AnswerFolder, m_ExportFileName)) m_FailureCode = kExportFailed;
  if (!platform::fs::Exists(path)) {
    m_FailureCode = kExportMissing;
    return;
  }
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data)) return;
  const size_t zero = data.find('\0');
  const std::string_view text(data.data(), zero == std::string::npos ? data.size() : zero);
  if (text.empty()) return;
  std::string rewritten;
  RewriteExportedXml(text, kExportMarker, rewritten);
  // The file is written back only when the rewrite changed something.
  if (rewritten != text) {
    // Bytes behind a zero byte are not text; they are kept, not dropped.
    rewritten.append(data, text.size(), std::string::npos);
    if (!platform::fs::WriteFileAtomic(path, rewritten)) return;
  }
  // Cleared before loading, so that after a failed load no node of an earlier document is left as
  // the root.
  m_Root = CXmlNode();
  if (!m_Document.Load(path.c_str())) {
    m_FailureCode = kExportUnreadable;
    return;
  }
  m_Root.Attach(m_Document.GetRootElement());
}

}  // namespace nuvrek
