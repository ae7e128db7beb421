// The Authorware grader: an "OpenFile" line has Authorware export the
// candidate's piece to XML (export_driver.h), repairs the export
// (export_rewrite.h) and loads it; the other lines move through the piece
// with "RANGE::" scope words joined by "->" and run one check each
// (aw_checks.h). The plug-in frame combines the lines with the group
// keywords (a misplaced one shows its message and scores the question 0.0),
// without knowledge points, cap or rule report.
//
// The scope state carries from line to line; the nodes a scope selected do
// not. A failed export (code 3), a missing export file or "OpenFile" without
// a name (1) or an export that does not load (2) end the question with 0.0
// at the next line; a failing last line leaves the total of the lines
// before it.
#pragma once

#include <functional>
#include <string>

#include "graders/media/nuvrek/aw_checks.h"
#include "graders/media/xml/xml_document.h"
#include "grading/support/grader_frame.h"

namespace nuvrek {

enum class AuthwareScope { kNone = 0, kDocument = 11, kInteraction = 12, kIcon = 13, kSubIcon = 14 };

class CAuthwareGrader : public grading::CGraderFrame {
 public:
  static constexpr int kExportMissing = 1;
  static constexpr int kExportUnreadable = 2;
  static constexpr int kExportFailed = 3;
  static constexpr size_t kAnswerFolderSize = 256;

  CAuthwareGrader();

  // AuthwareScore without the caller key check (the export checks it).
  double Score(const char* ruleText, const char* answerFolder, const char* callerKey);

  // Runs the export (answer folder, file name); RunAuthwareExport unless
  // replaced.
  using ExportRunner = std::function<bool(const std::string&, const std::string&)>;
  void SetExportRunner(ExportRunner runner) { m_RunExport = std::move(runner); }

  AuthwareScope Scope() const { return m_Scope; }
  int FailureCode() const { return m_FailureCode; }

 protected:
  double EvaluateLine() override;

 private:
  // What the scope words of one line selected.
  struct Selection {
    CXmlNode icon, interaction, subIcon;
    std::string subIconKey;
    std::string rtf;
  };

  double MarkAuthwareRule();
  bool ApplyScope(const foundation::CRuleScriptToken* word);
  bool SubIconScope(const foundation::CRuleScriptToken* word);
  double RunCommand(const foundation::CRuleScriptToken* word);
  void OpenFile(const foundation::CRuleScriptToken* word);

  media::CXmlDocument m_Document;
  CXmlNode m_Root;
  AuthwareScope m_Scope = AuthwareScope::kNone;
  int m_FailureCode = 0;
  std::string m_ExportFileName;
  Selection m_Selection;
  ExportRunner m_RunExport;
};

}  // namespace nuvrek
