// The Access grader: the plug-in frame with the And, Or and Not groups
// (restarting, silent errors), no knowledge points and no per-rule report;
// the total is capped at 10 before the factor 0.1.
//
// A line is a chain of "RANGE::" scope words joined by "->" that selects a
// table, record, field, query, form, report, section or control, then one
// rule word ("marktablefield", "markrecord", "marktableformat",
// "markcontrol", "marksection", "markreport", "marksource", "markform",
// "marksourcefield", "markqueryformat") whose check gives a fraction of the
// line's weight. "opendatabase" (or "打开数据库") followed by a file name
// starts Access on the file in the answer folder for every later line; a
// missing file (failure 7) or a database Access does not open (failure 8)
// scores that line 0 and ends the grading with 0.0 before the next line.
#pragma once

#include <string>
#include <vector>

#include "grading/support/grader_frame.h"
#include "platform/automation/object.h"

namespace dabrel {

enum AccessFailureCode { kAccessFileMissing = 7, kAccessNotOpened = 8 };

// Section names to section numbers; -1 for a name not in the table.
int SectionIndexFromName(const std::string& name);

class CAccessGrader : public grading::CGraderFrame {
 public:
  CAccessGrader();

  int m_AccessFailure = 0;
  platform::automation::ObjectPtr m_AccessApplication;
  platform::automation::ObjectPtr m_CurrentDatabase;
  platform::automation::ObjectPtr m_AccessCommands;
  std::string m_SectionName;
  std::string m_ControlName;

 protected:
  double EvaluateLine() override;
  void EndRun(bool quitApplication) override;

 private:
  double MarkAccessRule();
  bool OpenDatabase(const foundation::CRuleScriptToken* word);
};

}  // namespace dabrel
