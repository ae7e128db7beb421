// CQbxMarkWordProcessor: what the Word and WPS markers share — starting the
// application by its program id, opening the candidate's document, the
// OPENFILE item, and closing every document and quitting at the end. The
// two applications take other positional options for Documents.Open, so
// each marker gives its own OpenArguments.
#pragma once

#include <string>
#include <vector>

#include "graders/office/base/mark_base.h"

namespace wordproc {

using platform::automation::ObjectPtr;

struct CWordDocument {
  ObjectPtr m_pDispatch;
  int32_t m_bHasTitle = 0, m_bHasSubTitle = 0, m_bHasAuthor = 0;
  void ClearFlags() { m_bHasTitle = m_bHasSubTitle = m_bHasAuthor = 0; }
};

class CQbxMarkWordProcessor : public office::CQbxMarkBase {
 public:
  CQbxMarkWordProcessor(const office::MarkEnginePolicy& policy, const char* progId, int parseMode);

  bool StartMark(bool force) override;
  void EndMark() override;

  bool OpenDocument(const std::string& path);
  void CloseDocuments();
  // The answer folder joined with a file name from a rule line.
  std::string MakeAnswerPath(const std::string& name) const;
  // The OPENFILE item: closes what is open and opens the named file of the
  // answer folder; 1.0 when it opened.
  double OpenFileItem(foundation::CRuleScriptLine* line);
  // The TextFormat item: the document's title, subtitle and author flags
  // from its words; an unknown word is a rule error.
  void SetTextFormat(const foundation::CRuleScriptToken* item);

  ObjectPtr m_Application;
  ObjectPtr m_Documents;
  CWordDocument m_Document;

 protected:
  // Documents.Open's positional options for the application.
  virtual std::vector<platform::automation::Variant> OpenArguments(const std::string& path) const = 0;

 private:
  const char* m_ProgId;
};

}  // namespace wordproc
