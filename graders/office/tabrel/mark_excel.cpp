// The spreadsheet marker: application and workbook, range designators,
// item dispatch and the per-line tail (see mark_excel.h).
#include "graders/office/tabrel/mark_excel.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/automation/servers.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace tabrel {
namespace {

namespace automation = platform::automation;
using platform::text::EqualsNoCase;

// Marks rule lines one by one against a spreadsheet application driven through automation.
// GetLineMark reads a line from left to right: SelectDesignator handles the range designators,
// each building on what the one before left in m_nRangeType and m_Sheet, and the item after them
// goes to DispatchItem, or to OpenFileLine for OPENFILE. The completion that comes back is
// normally multiplied by the line's weight. StartMark has to run before a workbook can be opened,
// and the open workbook carries over to later lines, while m_Sheet is dropped once a line is
// marked.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const std::string p = prefix;
  return text.size() >= p.size() && EqualsNoCase(std::string_view(text).substr(0, p.size()), p);
}

// Looks anywhere in the text and ignores case, so "a.xlsx" and "A.XLS" both count. OpenFileLine
// uses it to tell a file name from a number.
bool ContainsXls(const std::string& text) {
  return platform::text::UpperAscii(text).find("XLS") != std::string::npos;
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

// A null object becomes an exception, so a chain of reads that breaks early ends in the same catch
// as a failed server call.
Variant GetMember(const ObjectPtr& object, const char* name, const std::vector<Variant>& args) {
  if (!object) throw automation::Error(automation::kErrorException, std::string("no object for ") + name);
  return object->get(name, args);
}

// Never returns null, which lets callers nest these calls without testing each step.
ObjectPtr GetObject(const ObjectPtr& object, const char* name, const std::vector<Variant>& args) {
  ObjectPtr child = GetMember(object, name, args).ToObject();
  if (!child) throw automation::Error(automation::kErrorException, std::string("nothing for ") + name);
  return child;
}

int32_t AsLong(const Variant& value) {
  if (value.type() == automation::VariantType::kBool) return value.ToBool() ? 1 : 0;
  return value.ToInt32();
}

CQbxMarkExcel::CQbxMarkExcel() {
  m_ParseMode = 1;
  m_Log = "EXCEL操作题" + std::string(41, '-') + "\r\n";
}

// EndMark returns at once if marking has already ended, and the catch keeps an exception from
// leaving the destructor.
CQbxMarkExcel::~CQbxMarkExcel() {
  try {
    EndMark();
  } catch (...) {
  }
  KillSpreadsheetWindow();
}

// Keeps a running application unless force is set; a forced start quits the old one first.
bool CQbxMarkExcel::StartMark(bool force) {
  if (m_bAppStarted && !force) return true;
  if (m_Application) {
    try {
      m_Application->call("Quit");
    } catch (...) {
    }
    m_Application.reset();
  }
  try {
    m_Application = automation::createObject("Excel.Application");
    m_bAppStarted = m_Application != nullptr;
  } catch (...) {
    m_Application.reset();
    m_bAppStarted = false;
  }
  // Fetching the collection is apart from starting the application, so a failure here doesn't
  // change the result; OpenWorkbook tests m_Workbooks for itself.
  if (m_bAppStarted) {
    try {
      m_Workbooks = GetObject(m_Application, "Workbooks");
      if (office::g_bShowMessages) m_Application->put("Visible", true);
    } catch (...) {
    }
  }
  return m_bAppStarted;
}

// A name that contains a backslash is taken as a full path; other names are put under
// m_WorkFolder, with a separator added if the folder lacks one.
std::string CQbxMarkExcel::AnswerPath(const std::string& file) const {
  if (file.find('\\') != std::string::npos) return file;
  std::string path = m_WorkFolder;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + file;
}

bool CQbxMarkExcel::OpenWorkbook(const char* file) {
  const std::string path = AnswerPath(file ? file : "");
  try {
    // The arguments go by position: after the path, 0 leaves external links alone and true opens
    // the book read-only.
    std::vector<Variant> args = {Variant(path), 0, true, 1, "", "", true, 1, "", true, false, 0, false};
    if (!m_Workbooks) throw platform::automation::Error(platform::automation::kErrorException, "no application");
    ObjectPtr book = m_Workbooks->call("Open", args).ToObject();
    if (!book) {
      m_bDocOpen = false;
      return false;
    }
    m_Workbook = book;
    m_Sheets = GetObject(book, "Sheets");
    // Set only after the sheets have been fetched, so a failure on the way leaves the flag false
    // and designators that need a document end the line with 0.
    m_bDocOpen = true;
    return true;
  } catch (...) {
    m_bDocOpen = false;
    return false;
  }
}

void CQbxMarkExcel::EndMark() {
  if (!m_Application) return;
  try {
    if (m_Workbooks) {
      const int count = AsLong(GetMember(m_Workbooks, "Count"));
      // Counts down because closing a book renumbers those after it: with three open, books 3, 2
      // and 1 are closed. The false discards changes, so no save prompt can hold up marking.
      for (int i = count; i >= 1; --i) GetObject(m_Workbooks, "Item", {i})->call("Close", {false});
      m_Workbooks->call("Close");
    }
  } catch (...) {
  }
  // Has its own try, so the application is told to quit even when closing the books failed.
  try {
    m_Application->call("Quit");
  } catch (...) {
  }
  m_Workbook.reset();
  m_Sheets.reset();
  m_Sheet.reset();
  m_Range.reset();
  m_ChartObject.reset();
  m_PageSetup.reset();
  m_Workbooks.reset();
  // The empty pointer is what makes a second call return at the top.
  m_Application.reset();
  m_bAppStarted = false;
  m_bDocOpen = false;
}

// Assigns instead of appending, so the text that the constructor and GetLineMark put in m_Log is
// replaced here.
void CQbxMarkExcel::CollectLog() { m_Log = m_KnowledgeLog + m_ReadNotes; }

// The spreadsheet application is served inside this process and started by
// this marker alone: quitting it in EndMark ends it. A spreadsheet window of
// another process is never this grader's to end.
void CQbxMarkExcel::KillSpreadsheetWindow() {}

// A read that fails part way still leads to the message box, which shows the text gathered up to
// then.
void CQbxMarkExcel::DumpRangeState() {
  std::string text;
  try {
    switch (m_nRangeType) {
      case kNothing: text = "Empty Range:"; break;
      case kDocument: text = "FileName:" + GetMember(m_Workbook, "FullName").ToText(); break;
      case kSheet: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "Sheet Index=%d\r\n Sheet Name=", AsLong(GetMember(m_Sheet, "Index")));
        text = buffer + GetMember(m_Sheet, "Name").ToText();
        break;
      }
      case kCellRange: {
        text = "CellRange:\r\n";
        const int count = AsLong(GetMember(m_Range, "Count"));
        for (int i = 0; i < count; ++i) {
          ObjectPtr cell = GetCellOfRange(m_Range, i);
          if (!cell) break;
          char number[32];
          std::snprintf(number, sizeof number, " %d::", i);
          text += number;
          text += "{" + GetMember(cell, "Address").ToText() + "=" + GetMember(cell, "Value").ToText() + "}";
        }
        break;
      }
      default: text = "Unknown RangeType"; break;
    }
  } catch (...) {
  }
  platform::ui::MessageBox(text, "", platform::ui::MB_OK);
}

bool CQbxMarkExcel::MatchBool(const Variant& actual, const char* expected) const {
  const bool truth = actual.ToBool();
  // Any nonzero constant counts as true, so only the truth of both sides is compared.
  const int32_t want = m_pConstTables->m_Bool.GetLong(expected ? expected : "");
  return truth == (want != 0);
}

int CQbxMarkExcel::CountChartObjects(const ObjectPtr& sheet) {
  int count = 0;
  try {
    while (sheet->call("ChartObjects", {count + 1}).ToObject()) ++count;
  } catch (...) {
  }
  return count;
}

ObjectPtr CQbxMarkExcel::GetCellOfRange(const ObjectPtr& range, int i) {
  const int count = AsLong(GetMember(range, "Count"));
  if (i < 0 || i >= count) return nullptr;
  office::CCellRange address;
  // Asks for the address without dollar signs, for example "B2:D5", to work out the range's width.
  const std::string text = GetMember(range, "Address", {false, false}).ToText();
  if (!address.Parse(text.c_str(), true)) return nullptr;
  int32_t left, top, right, bottom;
  address.GetBounds(left, top, right, bottom);
  const int width = right - left + 1;
  // Keeps the division below from running with a zero width.
  if (width < 1) return nullptr;
  // Rows and columns count from 1. In B2:D5 the width is 3, so i = 4 gives row 2, column 2 of the
  // range, which is cell C3.
  return GetObject(range, "Cells", {i / width + 1, i % width + 1});
}

double CQbxMarkExcel::ArgumentLoop(const CRuleScriptToken* item, const char* unknownMessage,
                                   const char* unknownCaption,
                                   const std::function<std::optional<bool>(const CRuleScriptToken*)>& test) {
  const int n = m_pCurLine->GetArgumentCount(item);
  if (n <= 0) return 1.0;
  int matches = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* argument = m_pCurLine->GetArgument(item, i);
    // A missing argument is skipped but stays in the divisor, as do unknown names and failed
    // reads: three matches out of four arguments give 0.75.
    if (!argument) continue;
    try {
      std::optional<bool> matched = test(argument);
      if (!matched) {
        // Without a fixed message the argument's own text is shown.
        ShowRuleError(unknownMessage ? unknownMessage : argument->GetRawText().c_str(), unknownCaption);
      } else if (*matched) {
        ++matches;
      }
    } catch (...) {
    }
  }
  return static_cast<double>(matches) / n;
}

// m_bAllRange, switched by the SetRangeMode item, picks the mode: one check on the range as a
// whole, or one per cell.
double CQbxMarkExcel::OverRange(const std::function<double(const ObjectPtr& range)>& check) {
  if (m_bAllRange) {
    try {
      return check(m_Range);
    } catch (...) {
      return 0.0;
    }
  }
  int count = 0;
  try {
    count = AsLong(GetMember(m_Range, "Count"));
  } catch (...) {
    return 0.0;
  }
  if (count <= 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    try {
      ObjectPtr cell = GetCellOfRange(m_Range, i);
      if (cell) sum += check(cell);
    } catch (...) {
    }
  }
  // Divides by all cells, so a cell that fails adds nothing and lowers the average: results of 1,
  // 1, 0.5 and a failure give 2.5 / 4 = 0.625.
  return sum / count;
}

// Selects what one designator names; *stop when the line gives 0 at once.
bool CQbxMarkExcel::SelectDesignator(CRuleScriptToken* designator, bool* stop) {
  // Drops the seven characters of "RANGE::"; GetLineMark has already tested for that prefix, so
  // the text is long enough.
  const std::string name = designator->GetRawText().substr(7);
  const int n = m_pCurLine->GetArgumentCount(designator);
  *stop = false;
  if (EqualsNoCase(name, "Document")) {
    // Sets the flag and returns in one step. GetLineMark goes by *stop, as the return value is
    // true on every path.
    if (!m_bDocOpen) return *stop = true;
    m_nRangeType = kDocument;
  } else if (EqualsNoCase(name, "Sheet")) {
    if (!m_bDocOpen) return *stop = true;
    // Finding no sheet isn't a stop: the type stays kNothing, which lets a following NotExist item
    // earn the line's weight.
    m_nRangeType = kNothing;
    try {
      const int count = AsLong(GetMember(m_Sheets, "Count"));
      for (int i = 1; i <= count; ++i) {
        m_Sheet = GetObject(m_Sheets, "Item", {i});
        // The first sheet that fits wins. With two arguments and one mismatch the share is 0.5 and
        // the search goes on; without arguments CheckSheet gives 1.0, so the first sheet is taken.
        if (CheckSheet(m_Sheet, designator) > 0.98) {
          m_nRangeType = kSheet;
          break;
        }
      }
    } catch (...) {
    }
    // The loop used m_Sheet for each candidate, so the last one tried must not stay behind as if
    // selected.
    if (m_nRangeType != kSheet) m_Sheet.reset();
  } else if (EqualsNoCase(name, "ChartObject") || EqualsNoCase(name, "Chart")) {
    if (!m_bDocOpen) return *stop = true;
    if (n < 1) {
      ShowRuleError(designator->GetRawText().c_str(), "错误的Range::ChartObject描述");
      return *stop = true;
    }
    // A chart is looked up on the sheet that an earlier designator in the same line selected.
    if (m_nRangeType != kSheet) {
      ShowRuleError("Chart must in Sheet", "提示");
      m_nRangeType = kNothing;
    } else {
      const int count = CountChartObjects(m_Sheet);
      // Reset before the search, so that finding no chart, or failing on the way, leaves nothing
      // selected.
      m_nRangeType = kNothing;
      try {
        for (int i = 1; i <= count; ++i) {
          ObjectPtr chartObject = GetObject(m_Sheet, "ChartObjects", {i});
          if (CheckChart(chartObject, designator) > 0.99) {
            m_ChartObject = chartObject;
            m_nRangeType = kChartObject;
            break;
          }
        }
      } catch (...) {
        ShowRuleError("Range::Chart 异常", "提示");
      }
    }
  } else if (EqualsNoCase(name, "CellRange")) {
    if (!m_bDocOpen) return *stop = true;
    const CRuleScriptToken* first = n >= 1 ? m_pCurLine->GetArgument(designator, 1) : nullptr;
    if (!first || !EqualsNoCase(first->GetName(), "Addr")) {
      ShowRuleError((first ? first : designator)->GetRawText().c_str(), "错误的CellRange描述");
      return *stop = true;
    }
    // No sheet was selected before this, so there is no range either; the line goes on for the
    // sake of NotExist.
    if (m_nRangeType != kSheet) {
      m_nRangeType = kNothing;
    } else {
      if (!m_RangeAddress.Parse(first->GetValue().c_str(), true)) {
        ShowRuleError(first->GetRawText().c_str(), "错误的CellRange描述");
        return *stop = true;
      }
      ObjectPtr range;
      try {
        range = m_Sheet->get("Range", {Variant(m_RangeAddress.GetTopLeft().ToText(false)),
                                       Variant(m_RangeAddress.GetBottomRight().ToText(false))})
                    .ToObject();
      } catch (...) {
      }
      // Covers both an empty answer and an exception from the call above. A bad address ends the
      // line with 0 instead of counting as not found.
      if (!range) {
        ShowRuleError(m_RangeAddress.ToText(false).c_str(), "错误的单元格式范围");
        return *stop = true;
      }
      m_Range = range;
      m_nRangeType = kCellRange;
    }
  } else {
    // An unknown designator only shows the message; the current selection stays and the line goes
    // on.
    ShowRuleError("阅卷行范围", "错误的Range::格式名称");
  }
  return true;
}

double CQbxMarkExcel::GetLineMark() {
  foundation::CRuleScriptLine* line = m_pCurLine;
  if (!line) return 0.0;
  // Starts from the first token and an empty selection, so nothing selected by an earlier line is
  // taken as this line's range.
  line->SetCursor(0);
  m_nRangeType = kNothing;
  const double w = line->m_Weight;
  CRuleScriptToken* token = line->Current();
  if (!token) return 0.0;

  while (token && StartsWithNoCase(token->GetRawText(), "RANGE::")) {
    bool stop = false;
    SelectDesignator(token, &stop);
    if (stop) {
      m_Sheet.reset();
      return 0.0;
    }
    if (!line->SkipArguments(token)) {
      token = nullptr;
      break;
    }
    token = line->Current();
    // After an arrow the loop tests the next token for another designator; a token without the
    // prefix ends the loop and becomes the item.
    if (token && token->GetRawText() == "->") {
      token = line->Next();
      continue;
    }
    break;
  }
  CRuleScriptToken* item = token;
  if (!item) {
    m_Sheet.reset();
    return 0.0;
  }
  // Either the designators found nothing or the line has none. In the first case NotExist earns
  // the full weight, as in a line that names a sheet the workbook lacks.
  if (m_nRangeType == kNothing) {
    if (EqualsNoCase(item->GetRawText(), "NotExist")) {
      m_Sheet.reset();
      return w;
    }
    // An item that isn't the first token had designators before it, and they found nothing, so it
    // earns 0. An item in first place applies to the document.
    if (line->IndexOf(item) != 0) {
      m_Sheet.reset();
      return 0.0;
    }
    m_nRangeType = kDocument;
  }

  const std::string raw = item->GetRawText();
  double u = 0.0;
  bool openFile = false;
  bool unscaled = false;
  bool noTail = false;
  // An exception leaves u at 0, so the line is still reported and logged, as 0%.
  try {
    if (EqualsNoCase(raw, "OPENFILE")) {
      openFile = true;
      u = OpenFileLine(&unscaled);
    } else {
      u = DispatchItem(item, &noTail);
    }
  } catch (...) {
  }
  // Items such as SetRangeMode aren't scored, so they skip the result message, the log entry and
  // the weight.
  if (noTail) {
    m_Sheet.reset();
    return u;
  }
  ShowRuleError(Format("完成%5.2f%%", u * 100).c_str(), "本行成绩");
  if (!openFile) m_Log += Format("本行完成%5.2f%%\r\n", u * 100);
  m_Sheet.reset();
  // A completion of 0.75 at weight 4 gives 3. OPENFILE with two marks of its own has already added
  // up marks, so the weight isn't applied again.
  return unscaled ? u : u * w;
}

// Reads two forms: a lone workbook name, which gives completion 1 or 0, or a mark, a folder, a
// second mark and a file. With "2 folder 3 a.xls" an existing folder earns 2 and an existing file
// 3 more.
double CQbxMarkExcel::OpenFileLine(bool* unscaled) {
  foundation::CRuleScriptLine* line = m_pCurLine;
  std::vector<std::string> tokens;
  for (int i = line->GetCursor() + 1; i < line->GetCount() && tokens.size() < 4; ++i) {
    const std::string& text = line->GetItem(i)->GetRawText();
    if (text == "(" || text == ")") continue;  // OPENFILE(name) reads as OPENFILE name
    tokens.push_back(text);
  }
  double u = 0.0, w1 = 0.0, w2 = 0.0;
  std::string fileText, folderText;
  bool haveFile = false;
  for (size_t position = 0; position < tokens.size(); ++position) {
    const std::string& text = tokens[position];
    // A first token without "XLS" in it is the mark for the folder.
    if (position == 0 && !ContainsXls(text)) {
      w1 = std::atof(text.c_str());
      continue;
    }
    fileText = text;
    haveFile = true;
    if (position == 1) {
      folderText = text;
      if (platform::fs::Exists(AnswerPath(text))) u = w1;
    } else if (position == 2) {
      w2 = std::atof(text.c_str());
    } else if (position == 3) {
      const std::string path = AnswerPath(folderText + "\\" + text);
      if (platform::fs::Exists(path)) {
        // The second mark depends on the file existing; whether it also opens shows in m_bDocOpen,
        // which later lines test.
        u += w2;
        OpenWorkbook(path.c_str());
      } else {
        m_bDocOpen = false;
      }
    }
  }
  // The lone form closes the books that are open before it opens the next, and m_bDocOpen is true
  // afterwards only if that succeeded.
  if (tokens.size() == 1) {
    if (m_bDocOpen) {
      try {
        m_Workbooks->call("Close");
      } catch (...) {
      }
      m_bDocOpen = false;
    }
    if (haveFile && platform::fs::Exists(AnswerPath(fileText)) && OpenWorkbook(fileText.c_str())) {
      u = 1.0;
    } else {
      m_bDocOpen = false;
    }
  }
  *unscaled = w1 != 0.0 && w2 != 0.0;
  return u;
}

double CQbxMarkExcel::DispatchItem(CRuleScriptToken* item, bool* noTail) {
  const std::string raw = item->GetRawText();
  auto is = [&](const char* name) { return EqualsNoCase(raw, name); };
  // Shows the message when the selected range has the wrong type; the item then scores 0 but still
  // goes through the normal reporting.
  auto need = [&](int type, const char* message) {
    if (m_nRangeType == type) return true;
    ShowRuleError(message, "提示");
    return false;
  };
  if (is("PageSetup")) {
    // This test only shows a message. What decides is m_Sheet, which stays set when a CellRange
    // designator follows the sheet in the chain.
    if (m_nRangeType != kSheet) ShowRuleError("页面设置只用在Sheet中", "提示");
    if (!m_Sheet) return 0.0;
    m_PageSetup = GetObject(m_Sheet, "PageSetup");
    return CheckPageSetup(item);
  }
  // GetLineMark has already dealt with NotExist on an empty selection, so here something was found
  // and the line earns 0.
  if (is("NotExist")) {
    *noTail = true;
    return 0.0;
  }
  if (is("ChartAttribute")) return need(kChartObject, "Chart只能适用ChartObject") ? CheckChartAttribute(item) : 0.0;
  if (is("ChartSeriesAttribute"))
    return need(kChartObject, "Chart只能适用ChartObject") ? CheckChartSeriesAttribute(item) : 0.0;
  if (is("Axes")) {
    need(kChartObject, "Axes只能适用ChartObject");
    return 0.0;
  }
  if (is("DataLabel")) return need(kChartObject, "DataLabel只能适用ChartObject") ? CheckDataLabel(item) : 0.0;
  if (is("AutoFilter")) return need(kSheet, "AutoFilter只能适用Sheet对象") ? CheckAutoFilter(item) : 0.0;
  if (is("CellFormula")) return need(kSheet, "单元格公式只能适用Sheet范围") ? CheckCellList(item, true) : 0.0;
  if (is("HPageBreaks")) return need(kSheet, "HPageBreaks只能适用Sheet范围") ? CheckHPageBreaks(item) : 0.0;
  if (is("Chart")) return need(kChartObject, "Chart只能适用ChartObject") ? CheckChart(m_ChartObject, item) : 0.0;
  if (is("ChartBorder") || is("ChartInterior")) {
    if (!need(kChartObject, "ChartXX只能适用ChartObject")) return 0.0;
    // Nothing to compare counts as complete, before the border or interior is even asked for.
    if (m_pCurLine->GetArgumentCount(item) <= 0) return 1.0;
    ObjectPtr part = m_ChartObject->get(is("ChartBorder") ? "Border" : "Interior").ToObject();
    if (!part) return 0.0;
    return is("ChartBorder") ? CheckSingleBorder(part, item) : CheckInteriorOf(part, item);
  }
  if (is("CellValue")) return need(kSheet, "单元格值的阅卷只能适用Sheet范围") ? CheckCellList(item, false) : 0.0;
  if (is("CheckValues")) {
    if (!need(kSheet, "CheckValues单元格值的阅卷只能适用Sheet范围")) return 0.0;
    const double u = CheckCellList(item, false);
    // Rounds a nearly full result up to 1 and keeps partial ones, unlike SortByValue below.
    return u >= 0.999 ? 1.0 : u;
  }
  if (is("AutoFit")) return need(kCellRange, "自适应的阅卷只能适用CellRange范围") ? CheckAutoFit(item) : 0.0;
  if (is("Sort")) return need(kCellRange, "排序的阅卷只能适用CellRange范围") ? CheckSort(item) : 0.0;
  if (is("Borders")) return need(kCellRange, "Borders非法范围") ? CheckBorders(item) : 0.0;
  // Must come after the exact test for "Borders", which has the same prefix and would otherwise
  // end as an illegal rule.
  if (StartsWithNoCase(raw, "BORDER")) {
    // The numbers are Excel's own border indexes, so they can't be renumbered.
    static const struct {
      const char* name;
      int edge;
    } kEdges[] = {{"BorderDiagonalDown", 5},   {"BorderDiagonalUp", 6},        {"BorderEdgeLeft", 7},
                  {"BorderEdgeTop", 8},        {"BorderEdgeBottom", 9},        {"BorderEdgeRight", 10},
                  {"BorderInsideVertical", 11}, {"BorderInsideHorizontal", 12}};
    if (!need(kCellRange, "Border非法范围")) return 0.0;
    for (const auto& e : kEdges)
      if (is(e.name)) return CheckBorderEdge(item, e.edge);
    ShowRuleError("非法规则", "提示");
    *noTail = true;
    return 0.0;
  }
  if (is("SortByValue") || is("SortByVal")) {
    if (!need(kSheet, "此阅卷只能适用Sheet范围")) return 0.0;
    // All or nothing: a completion of 0.9 gives 0.
    return CheckCellList(item, true) >= 0.99 ? 1.0 : 0.0;
  }
  if (is("Sheet") || is("WorkSheet"))
    return need(kSheet, "Sheet/WorkSheet阅卷只能适用Sheet范围") ? CheckSheet(m_Sheet, item) : 0.0;
  // The mode stays in m_bAllRange for the lines that follow, until another such item changes it.
  if (is("SetRangeMode") || is("SRM")) {
    const CRuleScriptToken* mode = m_pCurLine->GetItem(m_pCurLine->IndexOf(item) + 1);
    // Steps over an opening parenthesis, so the mode is found with or without one.
    if (mode && (mode->IsOneOf("(") )) mode = m_pCurLine->GetItem(m_pCurLine->IndexOf(item) + 2);
    if (mode && mode->IsOneOf("CellUnit", "CU")) {
      m_bAllRange = false;
    } else if (mode && mode->IsOneOf("AllRange", "AR")) {
      m_bAllRange = true;
    } else {
      ShowRuleError("", "错误的设置格式");
    }
    *noTail = true;
    return 0.0;
  }
  if (is("Font")) return need(kCellRange, "错误的范围定位") ? CheckFont(item) : 0.0;
  if (is("Interior")) return need(kCellRange, "错误的范围定位") ? CheckInterior(item) : 0.0;
  if (is("RangeFormat")) return need(kCellRange, "错误的范围定位") ? CheckRangeFormat(item) : 0.0;
  if (is("FormatConditions")) return need(kCellRange, "错误的范围定位") ? CheckFormatConditions(item) : 0.0;
  if (is("Dump")) {
    DumpRangeState();
    return 0.0;
  }
  // An unknown item shows the message and scores 0 through the normal reporting.
  ShowRuleError("", "错误的阅卷格式");
  return 0.0;
}

}  // namespace tabrel
