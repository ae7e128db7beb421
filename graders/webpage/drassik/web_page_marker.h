// CWebPageMarker: the web-page grading engine, one object per question.
//
// MarkRules starts the browser ("InternetExplorer.Application"), runs the
// rule lines one by one (MarkLine), combines the line marks with the group,
// cap and knowledge-point keywords and returns the gained share of the
// lines' marks: 1.0 when no line carries marks, 0.0 when the keywords are
// broken, 10000.0 when the browser cannot start or a page named by "打开"
// cannot be opened as an HTML page. The answer folder is the current
// folder while the rules run; the earlier one comes back on every return.
//
// MarkLine parses one line (Lextorn's rule line), takes its one range and
// runs each function as a named check (the dispatch table in
// mark_line.cpp); the line's completion is ok / (total + lost) of the
// summed counters.
//
// The element-check pattern: a check that looks at the elements of one tag
// calls MarkElements with its element test; the locator picks the first
// element whose range-mode test reaches the threshold and scores the
// function's arguments on it. An element test is written with
// TestElement, which handles the rows every test has ("存在" and
// "index;序号") and hands every other argument to the check's own rows.
//
// Every read of the document object model is guarded: an automation error
// counts as an empty value (ReadText, ReadValue, ReadObject, ReadLong) and
// never ends the grading. Texts are GBK.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/lextorn/mark_collect.h"
#include "base/lextorn/mark_rule_item_value.h"
#include "base/tirrel/qbx_string_link_queue.h"
#include "platform/automation/object.h"

namespace platform::ui {
class ProgressBar;
}

// Loose containment: both texts lose every double quote, blank and tab,
// then the part must occur in the text (bytes, letter case counts). An
// empty part is always contained.
bool ContainsIgnoringQuotes(std::string text, std::string part);
// The text equals one of the ";"-separated alternatives, whole, without
// regard to case (a null text counts as "").
bool NameIsOneOf(const char* text, const char* alternatives);

class CWebPageMarker {
 public:
  using ObjectPtr = platform::automation::ObjectPtr;
  using Variant = platform::automation::Variant;

  // What an element test made of one argument that is not a common row.
  enum class ItemResult { kHeld, kFailed, kUnknownName };
  // A check's own rows: the item and the element (null when it could not
  // be read).
  using AttributeTest = std::function<ItemResult(CQbxMarkRuleItemValue& item, const ObjectPtr& element)>;
  using ElementTest = CQbxMarkCollect (CWebPageMarker::*)(int index, CQbxStringLinkQueue& args, bool rangeMode);
  // A named check: (range argument text, function arguments).
  using Check = CQbxMarkCollect (CWebPageMarker::*)(const char* rangeText, CQbxStringLinkQueue& args);

  struct ElementRows {
    const char* indexNames = "index;序号";  // some checks accept only "序号"
    bool unknownAddsLost = true;             // an unknown name counts as lost, or only fails
  };

  CWebPageMarker();
  ~CWebPageMarker();
  CWebPageMarker(const CWebPageMarker&) = delete;
  CWebPageMarker& operator=(const CWebPageMarker&) = delete;

  double MarkRules(const char* ruleText, const char* answerFolder, const char* extraText);
  double MarkLine(const char* line, double* lineMark);

  bool StartBrowser();
  bool ReleaseBrowser();
  // The document of the page, or null; sets m_PagePath and m_bPageLoaded.
  ObjectPtr OpenPage(const char* fileName);
  bool StepProgress(int n);
  bool SetProgressPos(int position);

  void ReportText(const char* text);
  bool ReportMessage(const char* text);
  void ReportErrorText(const char* text);
  std::string GetLog() const { return m_KnowledgeLog; }

  // The element-check locator for one tag (upper case) and threshold.
  CQbxMarkCollect MarkElements(const char* tag, int threshold, const char* rangeText, CQbxStringLinkQueue& args,
                               ElementTest test);
  // The frame of an element test on element index of the tag.
  CQbxMarkCollect TestElement(const char* tag, int index, CQbxStringLinkQueue& args, bool rangeMode,
                              const ElementRows& rows, const AttributeTest& own);

  // Searches the raw text of the opened page (see element_check.cpp).
  bool FindInPageFile(const char* target, bool before, const char* anchor, const char* opener);
  static bool FolderExists(const char* path);
  // The page's top folder (m_PagePath up to its second backslash) + "\" +
  // name.
  std::string PageTopFolderFile(const std::string& name) const;
  // The page file's bytes; false when it cannot be read.
  bool ReadPageFile(std::string& text) const;

  // Guarded reads: an automation error gives "" / an empty value / null / 0.
  static std::string ReadText(const ObjectPtr& object, const char* member);
  static Variant ReadValue(const ObjectPtr& object, const char* member);
  static ObjectPtr ReadObject(const ObjectPtr& object, const char* member);
  static int32_t ReadLong(const ObjectPtr& object, const char* member);
  // The tag collection of the document for one tag; null when unreadable.
  ObjectPtr TagCollection(const char* tag) const;

  // The table property check ("表格") and its element test.
  CQbxMarkCollect MarkTable(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestTableElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  // One table property row of "表格" on a table; without the page-text
  // alignment "对齐" compares only the own alignment and the parent's tag.
  ItemResult TableProperty(const char* name, CQbxMarkRuleItemValue& item, const ObjectPtr& table,
                           bool pageTextAlignment);
  // The table content checks "表格内容" and "嵌套表格内容" (a cell of a
  // table, or of the table nested in it) with their element tests.
  CQbxMarkCollect MarkTableContent(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestTableContent(int index, CQbxStringLinkQueue& args, bool rangeMode);
  CQbxMarkCollect MarkNestedTableContent(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestNestedTableContent(int index, CQbxStringLinkQueue& args, bool rangeMode);

  // The page-properties check "网页" on the document itself (MarkPage is
  // its entry in the check table; the range is not looked at).
  CQbxMarkCollect MarkPageProperties(CQbxStringLinkQueue& args);
  CQbxMarkCollect MarkPage(const char* rangeText, CQbxStringLinkQueue& args);

  // Single-element checks: the animation "动画D" (EMBED), the horizontal
  // line "水平线" (HR), the style sheet "样式表" (STYLE) and the script
  // "脚本" (SCRIPT), each with its element test.
  CQbxMarkCollect MarkAnimation(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestEmbedElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  CQbxMarkCollect MarkHorizontalLine(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestHrElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  CQbxMarkCollect MarkStyleSheet(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestStyleElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  CQbxMarkCollect MarkScript(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestScriptElement(int index, CQbxStringLinkQueue& args, bool rangeMode);

  // The marquee check "字幕;屏幕" and the image check "图片".
  CQbxMarkCollect MarkMarquee(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestMarqueeElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  CQbxMarkCollect MarkImage(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestImageElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  // The video check "视频;Video": an IMG with a dynamic source.
  CQbxMarkCollect MarkVideo(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestVideoElement(int index, CQbxStringLinkQueue& args, bool rangeMode);

  // The hyperlink check "超链接;链接;HREF".
  CQbxMarkCollect MarkHyperlink(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestLinkElement(int index, CQbxStringLinkQueue& args, bool rangeMode);

  // The paragraph format check "段落;段落格式"; SameLengthUnit tells
  // whether two sizes carry the same unit (cm, 厘米, px — a bare number —
  // or mm).
  CQbxMarkCollect MarkParagraph(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestParagraphElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  static bool SameLengthUnit(const char* actual, const char* expected);

  // The HTML text check "HTML文本"; the range's "标签名" names the tag.
  CQbxMarkCollect MarkHtmlText(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestHtmlTextElement(int index, CQbxStringLinkQueue& args, const char* tag, bool rangeMode);

  // The cell-span checks "拆分合并单元格D" and "嵌套表格拆分合并单元格D"
  // (the same test on the tables of the page, nested ones included).
  CQbxMarkCollect MarkCellSpan(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect MarkNestedCellSpan(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestCellSpanElement(int index, CQbxStringLinkQueue& args, bool rangeMode);

  // The file checks: "检测HTMD" on the raw page text (the range is not
  // looked at), "保存网页D" on a page saved under the page's top folder
  // (pass 1 locates, pass 2 is all or nothing) and "建立站点D" on the HTML
  // editor's site definitions in the user's profile.
  CQbxMarkCollect MarkRawHtml(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect MarkSavedPage(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestSavedPage(CQbxStringLinkQueue& args, int pass);
  CQbxMarkCollect MarkSite(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestSite(CQbxStringLinkQueue& args);

  // The font check "字体;文字" on a text interval (range "文字区间;区间")
  // or a paragraph (range "段落范围;段落"), with its two argument tests,
  // and the text-run search: the run of elements (start, end) whose joined
  // texts hold the text, (-1, -1) for none.
  CQbxMarkCollect MarkFont(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect MarkFontInInterval(CQbxMarkRuleItemValue& interval, CQbxStringLinkQueue& args);
  CQbxMarkCollect MarkFontInParagraph(CQbxMarkRuleItemValue& paragraph, CQbxStringLinkQueue& args);
  int GetElementTexts(const ObjectPtr& collection, CQbxStringLinkQueue& texts);
  std::vector<std::string> ElementTexts(const ObjectPtr& collection);
  static std::pair<int, int> FindTextRun(CQbxStringLinkQueue& texts, const char* text);
  static std::pair<int, int> FindTextRun(const std::vector<std::string>& texts, const char* text);
  std::pair<int, int> FindElementRun(const ObjectPtr& collection, const char* text);

  // The form check "表单" and its element test; LastOccurrenceIndex is the
  // number of non-overlapping occurrences of the pattern, minus one.
  CQbxMarkCollect MarkForm(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestFormElement(int index, CQbxStringLinkQueue& args, bool rangePass);
  static int LastOccurrenceIndex(std::string text, std::string pattern);

  // The Flash button check "Flash按钮D" (EMBED) and the layer check "层D"
  // (DIV).
  CQbxMarkCollect MarkFlashButton(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestFlashButtonElement(int index, CQbxStringLinkQueue& args, bool rangeMode);
  CQbxMarkCollect MarkLayer(const char* rangeText, CQbxStringLinkQueue& args);
  CQbxMarkCollect TestLayerElement(int index, CQbxStringLinkQueue& args, bool rangeMode);

  // Engine state (fields as the grading classes know them).
  double m_TotalMark = 0;
  ObjectPtr m_Browser;
  ObjectPtr m_Document;
  ObjectPtr m_AllElements;
  ObjectPtr m_TagElements;
  std::string m_RangeName;
  std::string m_PagePath;
  platform::ui::ProgressBar* m_pProgress = nullptr;
  bool m_bSpareFlag = false;
  bool m_bShowMessage = false;
  bool m_bBrowserStarted = false;
  bool m_bPageLoaded = false;
  bool m_bOpenFailed = false;
  std::string m_KnowledgeLog;

 private:
  double MarkOpen(CQbxStringLinkQueue& args);
  bool TableAlignment(CQbxMarkRuleItemValue& item, const ObjectPtr& table);
};
