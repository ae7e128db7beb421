// The rule loop's options and the marking of one line.
#include "graders/programs/calvone/vb_grader.h"

#include "foundation/rules/scope_walk.h"
#include "foundation/text/path_text.h"
#include "graders/programs/calvone/script_host.h"
#include "graders/programs/calvone/vb_build_check.h"
#include "graders/programs/calvone/vb_form_text.h"
#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace calvone {

namespace {

grading::GraderFrameOptions Options() {
  grading::GraderFrameOptions options;
  options.groups = grading::RuleGroupOptions::RuleMarker();
  options.groups.restartingGroups = grading::kGroupOr | grading::kGroupNot;
  options.groups.knowledgePoints = false;
  options.groups.capAtOne = false;
  options.writeRuleReport = false;
  return options;
}

using platform::text::UpperAscii;

// Argument 1 when it is named name, else null.
const CRuleScriptToken* NamedFirst(const CRuleScriptLine& line, const CRuleScriptToken& token, const char* name) {
  const CRuleScriptToken* argument = line.GetArgument(&token, 1);
  return argument && argument->IsNameOneOf(name) ? argument : nullptr;
}

}  // namespace

CVbGrader::CVbGrader() : grading::CGraderFrame(Options()) {}

bool CVbGrader::RunScopes(std::string& scope, VbScopeKind& kind) {
  CRuleScriptLine& line = *m_CurrentLine;
  return foundation::WalkScopes(line, [&](CRuleScriptToken* token) {
    if (token->IsOneOf("RANGE::Program")) {
      // Program sets only the kind and leaves the scope text as it is, so a Field straight after
      // an opening Program meets an empty scope and fails.
      kind = VbScopeKind::kProgram;
    } else if (token->IsOneOf("RANGE::SubSection", "RANGE::ControlSection")) {
      // A section is cut only while the kind is kProgram: after Program, or after a section word
      // without a name, which sets that kind too. Cutting a section out of another one fails the
      // line.
      if (kind != VbScopeKind::kProgram) return false;
      const bool sub = token->IsOneOf("RANGE::SubSection");
      if (const CRuleScriptToken* name = NamedFirst(line, *token, "Name")) {
        const std::string upper = UpperAscii(name->GetValue());
        scope = sub ? FindSubSection(m_FormText, upper) : FindControlSection(m_FormText, upper);
        if (scope.empty()) return false;
        kind = sub ? VbScopeKind::kSub : VbScopeKind::kControl;
      } else {
        kind = VbScopeKind::kProgram;
      }
    } else if (token->IsOneOf("RANGE::Field")) {
      if (scope.empty()) return false;
      const CRuleScriptToken* begin = line.GetArgument(token, 1);
      const CRuleScriptToken* end = line.GetArgument(token, 2);
      const std::string beginText = begin ? UpperAscii(begin->GetRawText()) : std::string();
      const std::string endText = end ? UpperAscii(end->GetRawText()) : std::string();
      if (!beginText.empty()) {
        const size_t p = grading::FindText(scope, beginText);
        if (p == std::string::npos) return false;
        // The begin text goes with what precedes it, and the end text is searched only in the
        // rest: from FORI=1TO3, Field(for, to) first leaves I=1TO3 and then I=1. A marker left
        // empty leaves its side uncut.
        scope.erase(0, p + beginText.size());
      }
      if (!endText.empty()) {
        const size_t p = grading::FindText(scope, endText);
        if (p == std::string::npos) return false;
        scope.erase(p);
      }
      kind = VbScopeKind::kField;
    } else if (token->IsOneOf("RANGE::ValidRow")) {
      const CRuleScriptToken* index = NamedFirst(line, *token, "Index");
      if (!index) return false;
      std::string row;
      // A row needs a line break after it to be picked, so the closing ENDSUB of a section cut by
      // SubSection is out of reach.
      if (!PickRow(scope, static_cast<int>(grading::ParseLong(index->GetValue())), row)) return false;
      scope = row;
      kind = VbScopeKind::kRow;
    }
    return true;
  });
}

double CVbGrader::DispatchVbRule() {
  CRuleScriptLine& line = *m_CurrentLine;
  // The scope and its kind start empty for each line, while the form text, the code text and the
  // project file stay in the members from the last OpenFile line; that line therefore has to run
  // before the checks that use them.
  line.SetCursor(0);
  std::string scope;
  VbScopeKind kind = VbScopeKind::kNone;
  double result = 0.0;
  try {
    if (!RunScopes(scope, kind)) return 0.0;
    const CRuleScriptToken* check = line.Current();
    if (!check) return 0.0;
    if (check->IsOneOf("SetAttribute", "设置属性")) {
      result = CheckSetAttribute(line, *check, scope);
    } else if (check->IsOneOf("KeyWord", "关键语句")) {
      result = CheckKeyWord(line, *check, scope, kind);
    } else if (check->IsOneOf("Exist", "存在")) {
      result = CheckExist(kind);
    } else if (check->IsOneOf("Expression", "表达式")) {
      result = CheckExpression(line, *check, scope);
    } else if (check->IsOneOf("Compiler", "编译工程")) {
      result = CheckCompiler(m_ProjectFile, m_AnswerFolder);
    } else if (check->IsOneOf("FileExist", "检测文件")) {
      result = CheckFileExist(line, *check, m_AnswerFolder);
    } else if (check->IsOneOf("CheckResult", "检测结果")) {
      // Runs on the code text and not on the cut scope, since the form text has lost the blanks
      // and quotes that code needs.
      result = CheckResult(line, *check, m_CodeText);
    } else if (check->IsOneOf("OpenFile")) {
      result = OpenFile();
    }
  } catch (...) {
    return 0.0;
  }
  return result * line.m_Weight;
}

// Returns 0.0 on each path: the line is there for what it leaves in the members, and its weight
// adds nothing.
double CVbGrader::OpenFile() {
  // The folder keeps the added backslash for later lines, and the test stops a second OpenFile
  // from adding another.
  if (!foundation::EndsWithBackslash(m_AnswerFolder)) m_AnswerFolder += '\\';
  const CRuleScriptToken* name = m_CurrentLine->Next();
  if (!name) return 0.0;
  const std::string path = m_AnswerFolder + name->GetRawText();
  m_ProjectFile =
      std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(name->GetRawText())));
  std::string text;
  if (!platform::fs::ReadWholeFile(path, text)) return 0.0;
  // The file is held once: the previous texts go first, the code text is
  // copied out, and the form text is made in the file's own buffer.
  m_CodeText = std::string();
  m_FormText = std::string();
  // CodeTextOf gives a view into text, so the code is copied into the member before the next call
  // rewrites that buffer.
  m_CodeText = CodeTextOf(text);
  MakeFormTextInPlace(text);
  m_FormText = std::move(text);
  return 0.0;
}

}  // namespace calvone
