// The engine's rule loop, browser and page (see web_page_marker.h).
#include "graders/webpage/drassik/web_page_marker.h"

#include <cstdio>
#include <string_view>

#include "base/tirrel/qbx_multi_line_text.h"
#include "graders/webpage/drassik/picture_size.h"
#include "grading/support/rule_groups.h"
#include "platform/automation/servers.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace {

using platform::automation::Variant;

// StartBrowser sleeps this long twice, before and after creating the browser, so each grading run
// spends 2000 ms here even when the start fails.
constexpr uint32_t kBrowserStartWaitMs = 1000;
constexpr uint32_t kPageWaitLimitMs = 50000;
constexpr size_t kMaxPath = 260;
// Lies far outside the 0.0 to 1.0 of a real share, so a caller can tell "cannot grade" from a low
// score.
constexpr double kCannotGrade = 10000.0;

// The bytes are compared as unsigned: where char is signed, GBK bytes from 0x80 up would be
// negative, pass the "<= ' '" test and be cut off. A NUL stops the trimming. The result is a view
// into the caller's text, so it has to be copied if it must outlive that text.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ' && s.front() != '\0') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ' && s.back() != '\0') s.remove_suffix(1);
  return s;
}

// Makes the answer folder current for the rule loop and the earlier
// folder current again on every way out.
class CurrentFolder {
 public:
  // The current folder is read in the initializer, before the change, so the destructor has the
  // right one to go back to. A null or empty folder changes nothing.
  explicit CurrentFolder(const char* folder) : earlier_(platform::fs::CurrentDirectory()) {
    if (folder && *folder) platform::fs::SetCurrentDirectory(folder);
  }
  ~CurrentFolder() { platform::fs::SetCurrentDirectory(earlier_); }

 private:
  std::string earlier_;
};

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

CWebPageMarker::CWebPageMarker() = default;

// The catch-all keeps an automation failure from leaving the destructor, which would end the
// process. The two element collections are dropped here because ReleaseBrowser leaves them alone.
CWebPageMarker::~CWebPageMarker() {
  try {
    ReleaseBrowser();
  } catch (...) {
  }
  m_TagElements.reset();
  m_AllElements.reset();
  m_Document.reset();
  m_Browser.reset();
}

// May be called again on the same engine, since an earlier browser is released first. Returns
// false instead of throwing when the browser cannot be created.
bool CWebPageMarker::StartBrowser() {
  ReleaseBrowser();
  drassik::InstallPictureSizeReader();
  platform::time::Sleep(kBrowserStartWaitMs);
  try {
    m_Browser = platform::automation::createObject("InternetExplorer.Application");
    // Creation can also yield a null object without throwing, so the pointer decides the flag.
    m_bBrowserStarted = m_Browser != nullptr;
  } catch (const std::exception&) {
    m_Browser.reset();
    m_bBrowserStarted = false;
  }
  platform::time::Sleep(kBrowserStartWaitMs);
  return m_bBrowserStarted;
}

// The document is dropped before Quit. The resets stand after the try block so that a failing Quit
// still leaves the engine without browser or page.
bool CWebPageMarker::ReleaseBrowser() {
  try {
    m_Document.reset();
    if (m_Browser) m_Browser->call("Quit");
  } catch (const std::exception&) {
  }
  m_Browser.reset();
  m_bBrowserStarted = false;
  m_bPageLoaded = false;
  return true;
}

// Needs a browser started by StartBrowser, because m_Browser is used unchecked. A relative name
// resolves against the current folder, which MarkRules has set to the answer folder. Automation
// errors are not caught here and reach the caller.
CWebPageMarker::ObjectPtr CWebPageMarker::OpenPage(const char* fileName) {
  std::string name = fileName ? fileName : "";
  std::optional<std::string> full = platform::fs::FullPath(name);
  // When no full path can be had, or it is longer than 260 bytes, the name is used as written.
  m_PagePath = full && full->size() <= kMaxPath ? *full : name;
  std::string url = "file://" + m_PagePath;
  if (!platform::fs::Exists(m_PagePath)) return nullptr;
  m_Browser->call("Navigate", {Variant(url), Variant(int32_t{0}), Variant(""), Variant(""), Variant("")});
  m_bPageLoaded = true;
  uint32_t start = platform::time::TickCount();
  while (m_Browser->get("Busy").ToBool()) {
    // Reaching the limit only clears m_bPageLoaded; the document is still fetched, stored and
    // returned.
    if (platform::time::TickCount() - start > kPageWaitLimitMs) {
      m_bPageLoaded = false;
      break;
    }
  }
  ObjectPtr document = m_Browser->get("Document").ToObject();
  if (!document) m_bPageLoaded = false;
  m_Document = document;
  return document;
}

bool CWebPageMarker::StepProgress(int n) {
  if (!m_pProgress) return false;
  return SetProgressPos(m_pProgress->GetPos() + n);
}

bool CWebPageMarker::SetProgressPos(int position) {
  if (!m_pProgress) return false;
  m_pProgress->SetPos(position);
  return true;
}

// The hooks keep nothing: the texts are for a debugger's eyes only.
void CWebPageMarker::ReportText(const char* text) { (void)text; }
bool CWebPageMarker::ReportMessage(const char* text) {
  (void)text;
  return m_bShowMessage;
}
void CWebPageMarker::ReportErrorText(const char* text) { (void)text; }

double CWebPageMarker::MarkRules(const char* ruleText, const char* answerFolder, const char* extraText) {
  (void)extraText;
  CQbxMultiLineText lines;
  lines.SetData(ruleText);
  const int count = lines.GetCount();
  CurrentFolder folder(answerFolder);

  m_TotalMark = 0;
  if (!StartBrowser()) return kCannotGrade;
  m_KnowledgeLog.clear();
  grading::CRuleGroups groups(grading::RuleGroupOptions::WebPage());

  for (int i = 0; i < count; ++i) {
    const char* raw = lines.GetItem(i);
    // Copied into a string because MarkLine needs a terminated text, which a trimmed view does not
    // give.
    std::string line(TrimBlanks(raw ? raw : ""));
    // Blank lines are skipped before anything else, so they do not move the progress bar either.
    if (line.empty()) continue;
    double mark = 0;
    double completion = MarkLine(line.c_str(), &mark);
    // Tested before the line reaches the groups, so a page that failed to open outweighs whatever
    // keyword the line carries.
    if (m_bOpenFailed) return kCannotGrade;
    groups.BeforeLine(line);
    // The gain is mark times completion: a line of mark 3 completed to 1/3 gains 1.
    bool ok = groups.AddLine(line, mark * completion, mark);
    // Both fields are refreshed before the return below, so after a broken keyword they hold the
    // state up to that line.
    m_TotalMark = groups.WeightTotal();
    m_KnowledgeLog = groups.KnowledgeReport();
    if (!ok) return 0.0;
    ReportText((Format("完成率:%.2f%%内容:\r\n\r\n", completion * 100) + line + "\r\n").c_str());
    StepProgress(1);
  }
  // This guards the division: with no marks there is nothing to lose, and the result is 1.0. With
  // 3 gained of 5 it is 0.6.
  if (m_TotalMark > 0) {
    double result = groups.Total() / m_TotalMark;
    ReportText(Format("最终分数%.2f%%", result * 100).c_str());
    return result;
  }
  return 1.0;
}

std::string CWebPageMarker::ReadText(const ObjectPtr& object, const char* member) {
  if (!object) return {};
  try {
    // Empty, null and object values are turned away before ToText, so they read as "" like a
    // failed read.
    Variant v = object->get(member);
    if (v.IsEmpty() || v.IsNull() || v.IsObject()) return {};
    return v.ToText();
  } catch (const std::exception&) {
    return {};
  }
}

CWebPageMarker::Variant CWebPageMarker::ReadValue(const ObjectPtr& object, const char* member) {
  if (!object) return {};
  try {
    return object->get(member);
  } catch (const std::exception&) {
    return {};
  }
}

CWebPageMarker::ObjectPtr CWebPageMarker::ReadObject(const ObjectPtr& object, const char* member) {
  if (!object) return nullptr;
  try {
    Variant v = object->get(member);
    // A value that is no object gives null without a conversion being tried.
    return v.IsObject() ? v.ToObject() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

int32_t CWebPageMarker::ReadLong(const ObjectPtr& object, const char* member) {
  if (!object) return 0;
  try {
    // The conversion is inside the try as well, so an unconvertible value gives 0, which callers
    // cannot tell from a real 0.
    return object->get(member).ToInt32();
  } catch (const std::exception&) {
    return 0;
  }
}
