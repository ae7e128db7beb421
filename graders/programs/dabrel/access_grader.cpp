/*
 * Grades a Microsoft Access database one rule line at a time, driving Access through automation
 * calls that address members by number. An opendatabase line must come first: it fills the
 * application, database and command objects that later lines share through the grader. For each
 * other line, MarkAccessRule follows the scope words from left to right, narrowing the selection
 * held in a LineObjects, and passes the selected object to the check its rule word names. The
 * check's fraction times the line's weight is the line's score. A failure to open is kept in
 * m_AccessFailure and acts only when the next line starts, and EndRun lets go of Access at the
 * end.
 */
#include "graders/programs/dabrel/access_grader.h"

#include <cstring>
#include <string>

#include "foundation/rules/rule_script_token.h"
#include "graders/programs/dabrel/access_checks.h"
#include "graders/programs/dabrel/access_items.h"
#include "platform/automation/servers.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace dabrel {

namespace {

using platform::automation::ObjectPtr;
using platform::automation::Variant;

grading::GraderFrameOptions AccessOptions() {
  grading::GraderFrameOptions o;
  o.groups.knowledgePoints = false;
  o.writeRuleReport = false;
  return o;
}

// What the last effective scope word selected. Each check accepts only the scope it is written
// for, and on another scope the line scores 0.
enum class Scope { kNone = 0, kTable = 1, kForm = 2, kQuery = 3, kReport = 4, kSection = 5, kControl = 6, kField = 9, kRecord = 10 };

// The objects one line works on; released with the line.
struct LineObjects {
  Scope scope = Scope::kNone;
  ObjectPtr table, query, field, form, report, section, sectionProperties, controlProperties;
  // A field can be reached from a table or a query, and once scope is kField only this flag tells
  // which one.
  bool fieldOfQuery = false;
  bool reportSeen = false;
  // Stays false when the section holds no controls at all; scope still becomes kControl, but
  // markcontrol then scores 0.
  bool controlFound = false;
  std::vector<Variant> rows;
  // Tells a fetch that raised an error apart from one that returned an empty list.
  bool rowsFetched = false;
  std::string recordNumber, fieldName;
};

// The argument of the scope word: a name-value token named "name",
// "sectionname", "名称" or "index" two places after the word.
bool ReadScopeArgument(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* word,
                       std::string* out) {
  // The parenthesis is a token of its own, so in "RANGE::TABLE(name=Shippers)" the word is at i,
  // "(" at i + 1 and the name-value token at i + 2.
  int at = line.IndexOf(word);
  const foundation::CRuleScriptToken* t = at < 0 ? nullptr : line.GetItem(at + 2);
  if (!t || !t->IsNameOneOf("name", "sectionname", "名称", "index")) return false;
  *out = t->GetValue();
  return true;
}

// Walks a data access collection for the element called name (by its name member).
ObjectPtr FindByName(const ObjectPtr& collection, int32_t nameId, const std::string& name) {
  int32_t n = collection->get(0x60020000).ToInt32();
  for (int32_t i = 0; i < n; ++i) {
    ObjectPtr o = collection->get(0, {Variant(i)}).ToObject();
    if (o && o->get(nameId).ToText() == name) return o;
  }
  return nullptr;
}

}  // namespace

// Forms and reports share one numbering, so both header names give 1 and both footer names give 2.
// The page footer is written "页眉页脚" and gives 4.
int SectionIndexFromName(const std::string& name) {
  static const std::pair<const char*, int> kSections[] = {{"主体", 0},     {"窗体页眉", 1}, {"报表页眉", 1}, {"窗体页脚", 2},
                                                          {"报表页脚", 2}, {"页面页眉", 3}, {"页眉页脚", 4}};
  for (const auto& [n, i] : kSections)
    if (name == n) return i;
  return -1;
}

CAccessGrader::CAccessGrader() : CGraderFrame(AccessOptions()) {}

double CAccessGrader::EvaluateLine() {
  // A failure to open the database ends the grading before the next line.
  if (m_AccessFailure != 0) {
    // Reached only if another line follows the failed one. A failure on the last line therefore
    // leaves the total earned so far.
    m_StopError = m_AccessFailure;
    return 0.0;
  }
  return MarkAccessRule();
}

// The caller ignores the result; what counts is m_AccessFailure and the three object members set
// here.
bool CAccessGrader::OpenDatabase(const foundation::CRuleScriptToken* word) {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  int at = line.IndexOf(word);
  // The file name is the token directly after the word, without parentheses. In
  // "opendatabase(nwind.mdb)" that token is "(", so no file is found and the failure is 7.
  const foundation::CRuleScriptToken* nameToken = line.GetItem(at + 1);
  std::string path = nameToken ? m_AnswerFolder + "\\" + nameToken->GetRawText() : std::string();
  // A folder longer than the 255 characters the caller may pass is refused.
  if (path.empty() || m_AnswerFolder.size() > 255 || !platform::fs::Exists(path)) {
    m_AccessFailure = kAccessFileMissing;
    return false;
  }
  try {
    m_AccessApplication = platform::automation::createObject("Access.Application");
  } catch (const std::exception&) {
    m_AccessFailure = kAccessNotOpened;
    return false;
  }
  // An error here is not judged at once: whether the database opened is decided below, by whether
  // Access hands out a current database.
  try {
    m_AccessApplication->call(2140, {Variant(path), Variant(false)});
  } catch (const std::exception&) {
  }
  try {
    m_CurrentDatabase = m_AccessApplication->call(2049).ToObject();
  } catch (const std::exception&) {
    m_CurrentDatabase = nullptr;
  }
  if (!m_CurrentDatabase) {
    m_AccessFailure = kAccessNotOpened;
    return false;
  }
  try {
    m_AccessCommands = m_AccessApplication->get(2025).ToObject();
  } catch (const std::exception&) {
    m_AccessCommands = nullptr;
  }
  return true;
}

double CAccessGrader::MarkAccessRule() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  const double weight = line.m_Weight;
  line.SetCursor(0);
  LineObjects o;
  try {
    // The scope chain.
    foundation::CRuleScriptToken* t = line.Current();
    while (t) {
      // Only the scope words ignore letter case here; their arguments keep theirs.
      std::string upper = platform::text::UpperAscii(t->GetRawText());
      if (upper.compare(0, 7, "RANGE::") != 0) break;
      foundation::CRuleScriptToken* word = t;
      std::string arg;
      auto needArgument = [&] { return ReadScopeArgument(line, word, &arg); };
      if (upper == "RANGE::TABLE") {
        if (!m_CurrentDatabase || !needArgument()) return 0.0;
        o.table = FindByName(m_CurrentDatabase->get(0).ToObject(), 0x60030006, arg);
        if (!o.table) return 0.0;
        o.scope = Scope::kTable;
      } else if (upper == "RANGE::RECORD") {
        // Without a table before it, the word is skipped and the scope stays as it was, so a
        // following markrecord finds no record scope and scores 0.
        if (o.scope == Scope::kTable) {
          if (!needArgument()) return 0.0;
          ObjectPtr recordset = o.table->call(0x60030012).ToObject();
          if (!recordset) return 0.0;
          // The error is held here so that the check still runs and learns of it through
          // rowsFetched, instead of the outer handler ending the line.
          try {
            o.rows = recordset->call(156, {Variant(LeadingInteger(arg))}).Items();
            o.rowsFetched = true;
          } catch (const std::exception&) {
          }
          o.recordNumber = arg;
          o.scope = Scope::kRecord;
        }
      } else if (upper == "RANGE::FORM") {
        ObjectPtr forms;
        try {
          forms = m_AccessApplication ? m_AccessApplication->get(2002).ToObject() : nullptr;
        } catch (const std::exception&) {
        }
        if (forms) {
          if (!m_AccessCommands || !needArgument()) return 0.0;
          m_AccessCommands->call(1019, {Variant(arg), Variant(1), Variant(""), Variant(""), Variant(0), Variant(0), Variant("")});
          // The collection is read again after the form has been opened, then searched for the
          // exact name.
          forms = m_AccessApplication->get(2002).ToObject();
          int32_t n = forms->get(2001).ToInt32();
          for (int32_t i = 0; i < n && !o.form; ++i) {
            ObjectPtr f = forms->get(0, {Variant(i)}).ToObject();
            if (f->get(static_cast<int32_t>(0x80010000u)).ToText() == arg) o.form = f;
          }
          if (!o.form) return 0.0;
          o.scope = Scope::kForm;
        }
      } else if (upper == "RANGE::REPORT") {
        if (!m_AccessApplication) return 0.0;
        ObjectPtr reports;
        try {
          reports = m_AccessApplication->get(2003).ToObject();
        } catch (const std::exception&) {
        }
        if (reports) {
          if (!needArgument()) return 0.0;
          // Only the first report word of a line opens a report; a later one just sets the scope
          // back to that report.
          if (!o.reportSeen) {
            o.reportSeen = true;
            // Without the command object nothing can be opened.
            if (!m_AccessCommands) return 0.0;
            m_AccessCommands->call(1039, {Variant(arg), Variant(1), Variant(""), Variant("")});
            o.report = m_AccessApplication->get(2003).ToObject()->get(0, {Variant(arg)}).ToObject();
          }
          o.scope = Scope::kReport;
        }
      } else if (upper == "RANGE::QUERY") {
        if (!m_CurrentDatabase || !needArgument()) return 0.0;
        ObjectPtr queries = m_CurrentDatabase->get(0x6003000A).ToObject();
        if (!queries) return 0.0;
        o.query = queries->get(0, {Variant(arg)}).ToObject();
        if (!o.query) return 0.0;
        if (m_AccessCommands) m_AccessCommands->call(1020, {Variant(arg), Variant(1), Variant(0)});
        o.scope = Scope::kQuery;
      } else if (upper == "RANGE::FIELD") {
        if (o.scope == Scope::kQuery || o.scope == Scope::kTable) {
          if (!needArgument()) return 0.0;
          // Must be set before scope becomes kField below, which overwrites the only other trace
          // of where the field came from.
          o.fieldOfQuery = o.scope == Scope::kQuery;
          ObjectPtr fields = o.fieldOfQuery ? o.query->get(0x6003000F).ToObject() : o.table->get(0).ToObject();
          o.field = fields->get(0, {Variant(arg)}).ToObject();
          // The field's own name must equal the argument exactly, letter case included, even if
          // the lookup returned a field.
          if (!o.field || o.field->get(0x60030003).ToText() != arg) return 0.0;
          o.fieldName = arg;
          o.scope = Scope::kField;
        }
      } else if (upper == "RANGE::SECTION") {
        if (o.scope == Scope::kForm || o.scope == Scope::kReport) {
          if (!needArgument()) return 0.0;
          m_SectionName = arg;
          int number = SectionIndexFromName(arg);
          ObjectPtr owner = o.scope == Scope::kForm ? o.form : o.report;
          if (number < 0 || !owner) return 0.0;
          // A report named earlier in the chain must not reach marksource together with a form's
          // section.
          if (o.scope == Scope::kForm) o.report = nullptr;
          o.section = owner->get(2088, {Variant(number)}).ToObject();
          if (!o.section) return 0.0;
          o.sectionProperties = o.section->get(2091).ToObject();
          o.scope = Scope::kSection;
        }
      } else if (upper == "RANGE::CONTROL") {
        if (o.scope != Scope::kSection || !needArgument()) return 0.0;
        m_ControlName = arg;
        ObjectPtr controls = o.section->get(2190).ToObject();
        int32_t n = controls->get(2001).ToInt32();
        bool found = false;
        // A control is recognised by the value of its "Name" property. The property collection
        // searched is kept, since markcontrol works on it and not on the control itself.
        for (int32_t i = 0; i < n && !found; ++i) {
          ObjectPtr props = controls->get(0, {Variant(i)}).ToObject()->get(2091).ToObject();
          int32_t pn = props->get(2001).ToInt32();
          for (int32_t k = 0; k < pn; ++k) {
            ObjectPtr p = props->get(0, {Variant(k)}).ToObject();
            if (p->get(0x60030002).ToText() == "Name" && VariantToText(p->get(0), "") == arg) {
              o.controlProperties = props;
              found = true;
              break;
            }
          }
        }
        // A name missing among existing controls ends the line; an empty section goes on with
        // controlFound false.
        if (n > 0 && !found) return 0.0;
        o.controlFound = found;
        o.scope = Scope::kControl;
      }
      // Nothing follows the arguments, so the chain has no rule word and the line scores 0.
      if (!line.SkipArguments(word)) {
        t = nullptr;
        break;
      }
      t = line.Current();
      // The arrow is optional: "RANGE::TABLE(name=Shippers) markrecord(count=3)" is read the same
      // way.
      if (t && t->GetRawText() == "->") t = line.Next();
    }
    if (!t) return 0.0;

    // The rule word.
    double value = 0.0;
    if (t->IsOneOf("opendatabase", "打开数据库")) {
      // The value stays 0, so an opening line earns nothing even if it carries a weight.
      OpenDatabase(t);
    } else if (t->IsOneOf("marktablefield")) {
      if (o.scope != Scope::kField) return 0.0;
      // A null table marks the field as one of a query.
      value = MarkTableField(line, t, o.field, o.fieldOfQuery ? nullptr : o.table);
    } else if (t->IsOneOf("markrecord")) {
      // The same word has two meanings: after a record it compares field values, directly after a
      // table it checks the record count.
      if (o.scope == Scope::kRecord)
        value = MarkRecordValues(line, t, o.table, o.rows, o.rowsFetched, o.recordNumber);
      else if (o.scope == Scope::kTable)
        value = MarkRecordCount(line, t, o.table);
      else
        return 0.0;
    } else if (t->IsOneOf("marktableformat")) {
      if (o.scope != Scope::kTable) return 0.0;
      value = MarkDatasheetFormat(line, t, o.table->get(10).ToObject());
    } else if (t->IsOneOf("markcontrol")) {
      if (o.scope != Scope::kControl) return 0.0;
      if (o.controlFound) value = MarkControl(line, t, o.controlProperties);
    } else if (t->IsOneOf("marksection")) {
      if (o.scope != Scope::kSection) return 0.0;
      value = MarkSection(line, t, o.sectionProperties);
    } else if (t->IsOneOf("markreport")) {
      if (o.scope != Scope::kReport) return 0.0;
      if (o.report) value = MarkReport(line, t, o.report->get(2091).ToObject());
    } else if (t->IsOneOf("marksource")) {
      if (o.scope != Scope::kSection) return 0.0;
      value = MarkSource(line, t, o.section, o.report);
    } else if (t->IsOneOf("markform")) {
      if (o.scope != Scope::kForm) return 0.0;
      value = MarkForm(line, t, o.form->get(2091).ToObject());
    } else if (t->IsOneOf("marksourcefield")) {
      if (o.scope != Scope::kField) return 0.0;
      // A table's field has no source to check and leaves the value at 0.
      if (o.fieldOfQuery) value = MarkSourceField(line, t, o.query->get(10).ToObject(), o.fieldName);
    } else if (t->IsOneOf("markqueryformat")) {
      if (o.scope != Scope::kQuery) return 0.0;
      value = MarkDatasheetFormat(line, t, o.query->get(10).ToObject());
    }
    // With weight 2 and one of two items right, 0.5 * 2 gives 1.0. An unknown rule word leaves 0.
    return value * weight;
  } catch (const std::exception&) {
    // Access failed while the scope chain or the check was worked.
    return 0.0;
  }
}

void CAccessGrader::EndRun(bool quitApplication) {
  (void)quitApplication;
  // The command object is released too, so that nothing keeps Access alive.
  m_AccessCommands = nullptr;
  // Null when no line started Access, and then there is nothing to quit.
  if (m_AccessApplication) {
    // The database reference goes before the quit call and the application reference after it,
    // because the call still needs the latter.
    m_CurrentDatabase = nullptr;
    try {
      // Quit without saving anything the design views may have touched.
      m_AccessApplication->call(2016, {Variant(2)});
    } catch (const std::exception&) {
    }
    m_AccessApplication = nullptr;
  }
}

}  // namespace dabrel
