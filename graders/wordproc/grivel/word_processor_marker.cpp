/*
 * Drives a word processor through automation calls, from creating the application to quitting it.
 * An OPENFILE line reaches OpenFileItem, which closes the earlier document, builds the path and
 * calls OpenDocument, and that starts the application when needed. m_bAppStarted and m_bDocOpen
 * carry the state between calls. CloseDocuments lets automation exceptions through to its caller.
 */
#include "graders/wordproc/grivel/word_processor_marker.h"

#include <exception>

#include "platform/automation/servers.h"
#include "platform/fs/fs.h"

namespace wordproc {

using platform::automation::Variant;

// The program id is kept as a bare pointer, so the caller's string must outlive the marker, as a
// literal does.
CQbxMarkWordProcessor::CQbxMarkWordProcessor(const office::MarkEnginePolicy& policy, const char* progId,
                                             int parseMode)
    : CQbxMarkBase(policy), m_ProgId(progId) {
  m_ParseMode = parseMode;
}

bool CQbxMarkWordProcessor::StartMark(bool force) {
  if (m_bAppStarted && !force) return true;
  try {
    m_Application = platform::automation::createObject(m_ProgId);
    m_bAppStarted = m_Application != nullptr;
  } catch (const std::exception&) {
    m_bAppStarted = false;
  }
  if (!m_bAppStarted) {
    ShowRuleError("Not Create", "提示");
    return false;
  }
  // A failure here does not fail the start. m_Documents may stay null, which OpenDocument tests
  // before use.
  try {
    m_Documents = m_Application->get("Documents").ToObject();
    if (office::g_bShowMessages) m_Application->put("Visible", Variant(true));
  } catch (const std::exception&) {
  }
  return true;
}

void CQbxMarkWordProcessor::EndMark() {
  if (!m_Application) return;
  try {
    ObjectPtr docs = m_Application->get("Documents").ToObject();
    // Closing item 1 moves the next document into its place, so the index stays 1. The limit of
    // 100 ends the loop even if a document refuses to close.
    for (int pass = 0; pass < 100 && docs; ++pass) {
      m_Documents = docs;
      if (m_Documents->get("Count").ToInt32() <= 0) break;
      m_Document.m_pDispatch = m_Documents->call("Item", {Variant(1)}).ToObject();
      m_Document.m_pDispatch->call("Close", {Variant(0), Variant(0), Variant(0)});
      docs = m_Application->get("Documents").ToObject();
    }
  } catch (const std::exception&) {
  }
  // A separate try, so that quitting is still attempted after a failed close.
  try {
    m_Application->put("Visible", Variant(true));
    m_Application->call("Quit", {Variant(0), Variant(0), Variant(0)});
  } catch (const std::exception&) {
  }
  m_bAppStarted = false;
  m_bDocOpen = false;
}

bool CQbxMarkWordProcessor::OpenDocument(const std::string& path) {
  StartMark(false);
  // Cleared before the early return, so flags never pass from one document to the next; a
  // TextFormat line must therefore follow its OPENFILE line.
  m_Document.ClearFlags();
  if (path.empty() || !m_Documents) return false;  // grading always passes a path
  ObjectPtr doc;
  try {
    doc = m_Documents->call("Open", OpenArguments(path)).ToObject();
  } catch (const std::exception&) {
    ShowRuleError("Open Error!!", "提示");
  }
  m_bDocOpen = doc != nullptr;
  if (m_bDocOpen)
    m_Document.m_pDispatch = doc;
  else
    ShowRuleError("Not Open", "提示");
  return m_bDocOpen;
}

void CQbxMarkWordProcessor::CloseDocuments() {
  if (m_Documents) m_Documents->call("Close", {Variant(0), Variant(1), Variant(0)});
}

std::string CQbxMarkWordProcessor::MakeAnswerPath(const std::string& name) const {
  std::string path = m_AnswerFolder;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += "\\";
  return path + name;
}

double CQbxMarkWordProcessor::OpenFileItem(foundation::CRuleScriptLine* line) {
  if (m_bDocOpen) {
    try {
      CloseDocuments();
    } catch (const std::exception&) {
    }
    // Cleared even when closing threw, so the result below depends on the new file alone.
    m_bDocOpen = false;
  }
  foundation::CRuleScriptToken* file = line->Next();
  double completion = 0.0;
  if (file) {
    std::string path = MakeAnswerPath(file->GetRawText());
    if (platform::fs::Exists(path) && OpenDocument(path)) completion = 1.0;
  }
  if (!m_bDocOpen) ShowRuleError("", "文档没有打开");
  return completion;
}

// Words apply in order, so the later of two opposites wins, and a flag that no word names keeps
// its value.
void CQbxMarkWordProcessor::SetTextFormat(const foundation::CRuleScriptToken* item) {
  int n = m_pCurLine->GetArgumentCount(item);
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* w = m_pCurLine->GetArgument(item, i);
    if (!w) continue;
    if (w->IsOneOf("Title")) m_Document.m_bHasTitle = 1;
    else if (w->IsOneOf("NoTitle")) m_Document.m_bHasTitle = 0;
    else if (w->IsOneOf("SUBTITLE")) m_Document.m_bHasSubTitle = 1;
    else if (w->IsOneOf("NOSUBTITLE")) m_Document.m_bHasSubTitle = 0;
    else if (w->IsOneOf("AUTHOR")) m_Document.m_bHasAuthor = 1;
    else if (w->IsOneOf("NOAUTHOR")) m_Document.m_bHasAuthor = 0;
    else ShowRuleError("Error Document format:", "提示");
  }
}

}  // namespace wordproc
