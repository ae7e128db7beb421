// One rule line: its range, its functions and the named checks they call.
#include <string>

#include "base/lextorn/mark_rule_text_line.h"
#include "base/tirrel/qbx_string_compare.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace {

constexpr uint32_t kPageSettleMs = 500;

// One row of the check table: the names a function may have, the range
// name the check needs (null: any range, or none), the text for a wrong
// range, and the check. A row whose check this build does not have yet
// counts as a name outside the table.
struct CheckRow {
  const char* names;
  const char* rangeNames;
  const char* wrongRange;
  CWebPageMarker::Check check;
};

// Rows are tried in this order, after "打开;open". "网页" reads the
// document itself (m_Document), "字体;文字" judges the range itself
// (m_RangeName).
const CheckRow kChecks[] = {
    {"网页", nullptr, nullptr, &CWebPageMarker::MarkPage},
    {"水平线", "水平线", "水平线定位范围不对", &CWebPageMarker::MarkHorizontalLine},
    {"样式表", "样式表", "样式表定位范围不对", &CWebPageMarker::MarkStyleSheet},
    {"脚本", "脚本", "脚本定位范围不对", &CWebPageMarker::MarkScript},
    {"表格", "表格", "表格定位范围不对", &CWebPageMarker::MarkTable},
    {"表格内容", "表格内容", "表格定位范围不对", &CWebPageMarker::MarkTableContent},
    {"嵌套表格内容", "嵌套表格内容", "嵌套表格定位范围不对", &CWebPageMarker::MarkNestedTableContent},
    {"字幕;屏幕", "字幕", "字幕定位范围不对", &CWebPageMarker::MarkMarquee},
    {"图片", "图片", "图片定位范围不对", &CWebPageMarker::MarkImage},
    {"视频;Video", "视频;Video", "视频定位范围不对", &CWebPageMarker::MarkVideo},
    {"超链接;链接;HREF", "超链接;链接;HREF", "链接范围不对", &CWebPageMarker::MarkHyperlink},
    {"段落;段落格式", "段落;段落范围", "段落范围不对", &CWebPageMarker::MarkParagraph},
    {"字体;文字", nullptr, nullptr, &CWebPageMarker::MarkFont},
    {"表单", "表单", "表单范围不对", &CWebPageMarker::MarkForm},
    {"HTML文本", "HTML文本", "HTML文本范围不对", &CWebPageMarker::MarkHtmlText},
    {"动画D", "动画D", "动画D范围不对", &CWebPageMarker::MarkAnimation},
    {"拆分合并单元格D", "拆分合并单元格D", "拆分合并单元格D范围不对！", &CWebPageMarker::MarkCellSpan},
    {"嵌套表格拆分合并单元格D", "嵌套表格拆分合并单元格D", "嵌套表格拆分合并单元格D范围不对！", &CWebPageMarker::MarkNestedCellSpan},
    {"保存网页D", "保存网页D", "保存网页D范围不对", &CWebPageMarker::MarkSavedPage},
    {"层D", "层D", "层D范围不对！", &CWebPageMarker::MarkLayer},
    {"Flash按钮D", "Flash按钮D", "Flash按钮D范围不对！", &CWebPageMarker::MarkFlashButton},
    {"建立站点D", "建立站点D", "建立站点D范围不对！", &CWebPageMarker::MarkSite},
    {"检测HTMD", "检测HTMD", "检测HTMD范围不对！", &CWebPageMarker::MarkRawHtml},
};

}  // namespace

bool NameIsOneOf(const char* text, const char* alternatives) {
  return CQbxStringCompare::EqlOneString(text ? text : "", alternatives, true, false);
}

bool ContainsIgnoringQuotes(std::string text, std::string part) {
  auto strip = [](std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
      if (c != '"' && c != ' ' && c != '\t') out += c;
    s.swap(out);
  };
  strip(text);
  strip(part);
  return text.find(part) != std::string::npos;
}

double CWebPageMarker::MarkLine(const char* line, double* lineMark) {
  CQbxMarkRuleTextLine parsed;
  parsed.SetValue(line);
  if (lineMark) *lineMark = parsed.GetLineMarkPtr()->Mark;

  const char* rangeText = "";
  m_RangeName.clear();
  if (parsed.GetRangeCount() > 1) {
    ReportMessage("不支持多条件范围");
    return 0.0;
  }
  if (parsed.GetRangeCount() == 1) {
    m_RangeName = parsed.GetRangeItem(0)->name;
    rangeText = parsed.GetRangeItem(0)->arguments;
  }

  CQbxMarkCollect lineCounter;
  for (int f = 0; f < parsed.GetFunctionCount(); ++f) {
    const SRangeFuncItem* function = parsed.GetFunctionItem(f);
    CQbxStringLinkQueue args;
    CQbxMarkRuleTextLine::SpliteArgument(args, function->arguments);
    CQbxMarkCollect counter;
    if (NameIsOneOf(function->name, "打开;open")) {
      if (MarkOpen(args) == 0.0) return 0.0;
      continue;
    }
    if (NameIsOneOf(function->name, "网页") && !m_bPageLoaded) {
      // No page: its arguments all count as failed.
      counter.AddTotal(args.GetCount());
      lineCounter += counter;
      continue;
    }
    const CheckRow* row = nullptr;
    for (const CheckRow& r : kChecks)
      if (NameIsOneOf(function->name, r.names)) {
        row = &r;
        break;
      }
    if (row && row->rangeNames && !NameIsOneOf(m_RangeName.c_str(), row->rangeNames)) {
      ReportMessage(row->wrongRange);
      continue;
    }
    if (!row || !row->check) {
      ReportErrorText("检测不到");
      counter.AddTotal(1);
      counter.AddLost(1);
    } else {
      counter = (this->*row->check)(rangeText, args);
    }
    lineCounter += counter;
  }
  return lineCounter.GetCompleted();
}

// "打开": the page named by the first argument, relative to the answer
// folder. 1.0 when it opened as an HTML page (the function counts
// nothing); 0.0, with m_bOpenFailed, otherwise.
double CWebPageMarker::MarkOpen(CQbxStringLinkQueue& args) {
  try {
    const char* first = args.GetItem(0);
    if (!first) {
      m_bOpenFailed = true;
      return 0.0;
    }
    CQbxMarkRuleItemValue item;
    item.SetItem(first);
    ObjectPtr document = OpenPage(item.GetValueString());
    if (!document) {
      m_bOpenFailed = true;
      return 0.0;
    }
    platform::time::Sleep(kPageSettleMs);
    std::string mime = platform::text::LowerAscii(ReadText(document, "mimeType"));
    if (!ContainsIgnoringQuotes(mime, "htm")) {
      m_bOpenFailed = true;
      return 0.0;
    }
    return 1.0;
  } catch (const std::exception&) {
    m_bOpenFailed = true;
    return 0.0;
  }
}
