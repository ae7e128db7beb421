/*
 * Builds the object tree behind the automation application, from the application object down
 * through workbooks and sheets to page setup, breaks, filters and names. Constructors register
 * members by name through Prop, PropId and Call, and the lambdas given there do the work when a
 * member is reached. The open workbooks are kept in the one model that RunningSpreadsheet returns,
 * so separate wrapper objects for the same book show the same state. Wrappers are made afresh at
 * each access and share ownership of the model, except that filter and name objects carry copies.
 * Control starts at StartApplication, which BuiltInServers pairs with its program name.
 */
#include "platform/automation/excel_server.h"

#include <memory>

#include "platform/automation/excel_objects.h"
#include "platform/automation/excel_xlsx_loader.h"
#include "platform/automation/office_convert.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::automation::excel {

namespace {

using office::IndexArgument;

// What Open gives for a path: an open workbook of that path, one a test
// put under it, or the file read from disk.
std::shared_ptr<WorkbookModel> OpenWorkbook(const std::string& path) {
  SpreadsheetModel& app = RunningSpreadsheet();
  // The open list comes first, so opening a path twice gives the same model and leaves the
  // workbook count unchanged.
  for (const auto& book : app.workbooks)
    if (text::EqualsNoCase(book->path, path)) return book;
  // A book found here is shared with the open list, not copied. Closing it only shortens the open
  // list, so a later Open of that path finds the same model with its edits.
  for (const auto& book : app.files)
    if (text::EqualsNoCase(book->path, path)) {
      app.workbooks.push_back(book);
      return book;
    }
  std::string data;
  if (!fs::ReadWholeFile(path, data)) throw Error(kErrorException, "cannot open the file " + path);
  std::string why;
  // PackageBytes takes over the bytes, so data must not be read again until the result is moved
  // back into it below. The reason for a failure comes back through why.
  std::optional<std::string> package = office::PackageBytes(path, std::move(data), {".xls"}, "xlsx", &why);
  if (!package) throw Error(kErrorException, "cannot open the file " + path + ": " + why);
  data = std::move(*package);
  std::optional<WorkbookModel> loaded = LoadXlsx(data, &why);
  if (!loaded) throw Error(kErrorException, "cannot open the file " + path + ": " + why);
  auto book = std::make_shared<WorkbookModel>(std::move(*loaded));
  // LoadXlsx sees only the bytes, so the path and name are filled in here. The search at the top
  // of this function compares the path, and Workbooks.Item compares the name.
  book->path = path;
  book->name = office::FileNameOf(path);
  // A newly loaded book goes to the end of the list, which is where ActiveWorkbook looks.
  app.workbooks.push_back(book);
  return book;
}

// Takes the book off the open list by identity, not by path. A book that is no longer listed is
// left alone, so a second Close does nothing. Only the list's reference goes: wrappers that hold
// the book can still read it.
void CloseWorkbook(const std::shared_ptr<WorkbookModel>& book) {
  auto& books = RunningSpreadsheet().workbooks;
  for (auto it = books.begin(); it != books.end(); ++it)
    if (*it == book) {
      // erase invalidates the iterator, so the loop has to end here.
      books.erase(it);
      return;
    }
}

Variant Bool01(bool value) { return value; }

// Reads and writes one sheet's page settings in place. The member functions keep the plain pointer
// p into the sheet, which stays valid because s_ holds the sheet for as long as this object lives.
class PageSetupObject : public XlObject {
 public:
  explicit PageSetupObject(SheetRef s) : XlObject("PageSetup"), s_(std::move(s)) {
    PageSetupModel* p = &s_.sheet->pageSetup;
    // Each of these four helpers ties a member name to a field through a pointer to member. The
    // inner lambdas capture p and field by value because the helper's own variables are gone once
    // the constructor returns. A put converts the incoming value to the field's type before
    // storing it.
    auto flag = [&](const char* name, bool PageSetupModel::*field) {
      Prop(name, [p, field](const auto&) -> Variant { return p->*field; },
           [p, field](const Variant& v) { p->*field = v.ToBool(); });
    };
    auto number = [&](const char* name, double PageSetupModel::*field) {
      Prop(name, [p, field](const auto&) -> Variant { return p->*field; },
           [p, field](const Variant& v) { p->*field = v.ToDouble(); });
    };
    auto textual = [&](const char* name, std::string PageSetupModel::*field) {
      Prop(name, [p, field](const auto&) -> Variant { return p->*field; },
           [p, field](const Variant& v) { p->*field = v.ToText(); });
    };
    auto integer = [&](const char* name, int32_t PageSetupModel::*field) {
      Prop(name, [p, field](const auto&) -> Variant { return p->*field; },
           [p, field](const Variant& v) { p->*field = v.ToInt32(); });
    };
    flag("BlackAndWhite", &PageSetupModel::blackAndWhite);
    flag("Draft", &PageSetupModel::draft);
    flag("PrintGridlines", &PageSetupModel::printGridlines);
    flag("PrintHeadings", &PageSetupModel::printHeadings);
    flag("CenterHorizontally", &PageSetupModel::centerHorizontally);
    flag("CenterVertically", &PageSetupModel::centerVertically);
    number("TopMargin", &PageSetupModel::topMargin);
    number("BottomMargin", &PageSetupModel::bottomMargin);
    number("LeftMargin", &PageSetupModel::leftMargin);
    number("RightMargin", &PageSetupModel::rightMargin);
    number("HeaderMargin", &PageSetupModel::headerMargin);
    number("FooterMargin", &PageSetupModel::footerMargin);
    textual("LeftHeader", &PageSetupModel::leftHeader);
    textual("CenterHeader", &PageSetupModel::centerHeader);
    textual("RightHeader", &PageSetupModel::rightHeader);
    textual("LeftFooter", &PageSetupModel::leftFooter);
    textual("CenterFooter", &PageSetupModel::centerFooter);
    textual("RightFooter", &PageSetupModel::rightFooter);
    textual("PrintArea", &PageSetupModel::printArea);
    textual("PrintTitleRows", &PageSetupModel::printTitleRows);
    textual("PrintTitleColumns", &PageSetupModel::printTitleColumns);
    integer("Orientation", &PageSetupModel::orientation);
    integer("PaperSize", &PageSetupModel::paperSize);
    integer("FirstPageNumber", &PageSetupModel::firstPageNumber);
    // An absent zoom reads as false instead of a number: a stored 85 gives 85, no stored value
    // gives false. No put function is registered for it.
    Prop("Zoom", [p](const auto&) -> Variant { return p->zoom ? Variant(*p->zoom) : Variant(false); });
  }

 private:
  SheetRef s_;
};

// HPageBreaks / VPageBreaks: Count, Item(i) → break with Location (a range).
class PageBreaksObject : public XlObject {
 public:
  PageBreaksObject(SheetRef s, bool horizontal) : XlObject(horizontal ? "HPageBreaks" : "VPageBreaks"), s_(std::move(s)) {
    // Points at the sheet's own list, so Count and Item follow later changes to it. s_ keeps the
    // list alive.
    const std::vector<int32_t>* breaks = horizontal ? &s_.sheet->rowBreaks : &s_.sheet->columnBreaks;
    Prop("Count", [breaks](const auto&) -> Variant { return static_cast<int32_t>(breaks->size()); });
    // Item counts from 1 and IndexArgument turns that into an offset. A break is stored as a row
    // or column number, and its location is the first cell there: a horizontal 15 gives $A$15, a
    // vertical 3 gives $C$1.
    PropId(kDispIdValue, "Item", [this, breaks, horizontal](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      int32_t at = (*breaks)[IndexArgument(args[0], breaks->size(), "page break")];
      CellRef cell = horizontal ? CellRef{at, 1} : CellRef{1, at};
      auto brk = std::make_shared<BreakObject>(MakeRange(s_, {cell, cell}));
      return ObjectPtr(brk);
    });
  }

 private:
  // Carries a range that was already built when the break was fetched, so Location gives that same
  // range at each read. The constructor above can use this class because member bodies are
  // compiled once the enclosing class is complete.
  class BreakObject : public XlObject {
   public:
    explicit BreakObject(ObjectPtr location) : XlObject("HPageBreak") {
      Prop("Location", [location](const auto&) -> Variant { return location; });
    }
  };
  SheetRef s_;
};

// Holds its own copy of one column's filter, so it keeps showing the state at the time it was
// fetched.
class FilterObject : public XlObject {
 public:
  explicit FilterObject(FilterModel f) : XlObject("Filter"), f_(std::move(f)) {
    Prop("On", [this](const auto&) -> Variant { return f_.on; });
    // Guards both criteria members: reading one raises an error when the filter is off or that
    // criterion is empty. A filter that is on with only ">60" therefore gives Criteria1 but raises
    // on Criteria2. The two members capture this lambda by value since it is a local of the
    // constructor.
    auto criteria = [this](const Variant& v) -> Variant {
      if (!f_.on || v.IsEmpty()) throw Error(kErrorException, "the filter has no criteria");
      return v;
    };
    Prop("Criteria1", [this, criteria](const auto&) -> Variant { return criteria(f_.criteria1); });
    Prop("Criteria2", [this, criteria](const auto&) -> Variant { return criteria(f_.criteria2); });
    Prop("Operator", [this](const auto&) -> Variant { return f_.op; });
  }

 private:
  FilterModel f_;
};

class FiltersObject : public XlObject {
 public:
  explicit FiltersObject(AutoFilterModel af) : XlObject("Filters"), af_(std::move(af)) {
    // Counts the stored filters whether they are on or off, so a filter on three columns with one
    // in use still gives 3.
    Prop("Count", [this](const auto&) -> Variant { return static_cast<int32_t>(af_.filters.size()); });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      return ObjectPtr(std::make_shared<FilterObject>(af_.filters[IndexArgument(args[0], af_.filters.size(), "filter")]));
    });
  }

 private:
  AutoFilterModel af_;
};

class AutoFilterObject : public XlObject {
 public:
  // Needs a sheet whose autoFilter is set, because both members dereference it. The worksheet's
  // AutoFilter member checks that before making this object. Range reads the sheet at each access,
  // while Filters hands over a copy.
  explicit AutoFilterObject(SheetRef s) : XlObject("AutoFilter"), s_(std::move(s)) {
    Prop("Range", [this](const auto&) -> Variant { return MakeRange(s_, s_.sheet->autoFilter->range); });
    Prop("Filters", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<FiltersObject>(*s_.sheet->autoFilter));
    });
  }

 private:
  SheetRef s_;
};

class ChartObjectsObject : public XlObject {
 public:
  explicit ChartObjectsObject(SheetRef s) : XlObject("ChartObjects"), s_(std::move(s)) {
    Prop("Count", [this](const auto&) -> Variant { return static_cast<int32_t>(s_.sheet->charts.size()); });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      return MakeChartObject(s_, ChartIndex(s_, args[0]));
    });
  }
  // By number, or by the chart object's name.
  static size_t ChartIndex(const SheetRef& s, const Variant& index) {
    // Text is matched as a name, ignoring case, and is not tried as a number: "2" looks for a
    // chart object called 2.
    if (index.type() == VariantType::kText) {
      for (size_t i = 0; i < s.sheet->charts.size(); ++i)
        if (text::EqualsNoCase(s.sheet->charts[i].name, index.ToText())) return i;
      throw Error(kErrorException, "no chart object " + index.ToText());
    }
    int32_t i = index.ToInt32();
    // Checked before 1 is subtracted, since 0 would otherwise wrap to a huge offset. With one
    // chart, 1 gives offset 0 and 2 raises kErrorException, where the sheet and workbook lookups
    // raise kErrorBadIndex for an unknown name.
    if (i < 1 || static_cast<size_t>(i) > s.sheet->charts.size())
      throw Error(kErrorException, "no chart object " + std::to_string(i));
    return static_cast<size_t>(i - 1);
  }

 private:
  SheetRef s_;
};

// A copy of one defined name. RefersTo and Value both give the stored reference, and Name is
// registered under kDispIdValue, the id of an object's default member.
class NameObject : public XlObject {
 public:
  explicit NameObject(NameModel n) : XlObject("Name"), n_(std::move(n)) {
    PropId(kDispIdValue, "Name", [this](const auto&) -> Variant { return n_.name; });
    Prop("RefersTo", [this](const auto&) -> Variant { return n_.refersTo; });
    Prop("Value", [this](const auto&) -> Variant { return n_.refersTo; });
  }

 private:
  NameModel n_;
};

class NamesObject : public XlObject {
 public:
  explicit NamesObject(std::shared_ptr<WorkbookModel> book) : XlObject("Names"), book_(std::move(book)) {
    Prop("Count", [this](const auto&) -> Variant { return static_cast<int32_t>(book_->names.size()); });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      // Up to three arguments are accepted, but only the first is used to find the name.
      RequireArgumentCount(args, 1, 3);
      if (args[0].type() == VariantType::kText) {
        for (const NameModel& n : book_->names)
          if (text::EqualsNoCase(n.name, args[0].ToText())) return ObjectPtr(std::make_shared<NameObject>(n));
        throw Error(kErrorException, "no name " + args[0].ToText());
      }
      return ObjectPtr(std::make_shared<NameObject>(book_->names[IndexArgument(args[0], book_->names.size(), "name")]));
    });
  }

 private:
  std::shared_ptr<WorkbookModel> book_;
};

class WorksheetObject : public XlObject {
 public:
  explicit WorksheetObject(SheetRef s) : XlObject("Worksheet"), s_(std::move(s)) {
    SheetModel* sh = s_.sheet.get();
    // A rename goes straight into the shared model, so looking the sheet up by its new name works
    // at once.
    Prop("Name", [sh](const auto&) -> Variant { return sh->name; }, [sh](const Variant& v) { sh->name = v.ToText(); });
    // The position is searched for at each read, by identity, so it follows changes in the book's
    // order. The first sheet gives 1, and a sheet that is not in the book gives 0.
    Prop("Index", [this](const auto&) -> Variant {
      const auto& sheets = s_.book->sheets;
      for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i] == s_.sheet) return static_cast<int32_t>(i + 1);
      return 0;
    });
    // These are the application's own constants: -1 is xlSheetVisible and 0 is xlSheetHidden.
    Prop("Visible", [sh](const auto&) -> Variant { return sh->visible ? -1 : 0; });
    Prop("AutoFilterMode", [sh](const auto&) -> Variant { return Bool01(sh->autoFilter.has_value()); });
    // Differs from AutoFilterMode, which only asks whether the sheet has a filter. This one is
    // true when at least one column's filter is on, so a filter with no column in use gives true
    // there and false here.
    Prop("FilterMode", [sh](const auto&) -> Variant {
      if (!sh->autoFilter) return false;
      for (const FilterModel& f : sh->autoFilter->filters)
        if (f.on) return true;
      return false;
    });
    Prop("DisplayPageBreaks", [sh](const auto&) -> Variant { return sh->displayPageBreaks; },
         [sh](const Variant& v) { sh->displayPageBreaks = v.ToBool(); });
    Prop("DisplayRightToLeft", [sh](const auto&) -> Variant { return sh->displayRightToLeft; });
    Prop("StandardWidth", [sh](const auto&) -> Variant { return sh->standardWidth; });
    Prop("StandardHeight", [sh](const auto&) -> Variant { return sh->standardHeight; });
    Prop("Range", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 2);
      return MakeRange(s_, ResolveRange(s_, args[0], Argument(args, 1)));
    });
    Prop("Cells", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 2);
      if (args.empty()) return MakeRange(s_, {{1, 1}, {kMaxRows, kMaxColumns}});
      CellRef at{args[0].ToInt32(), args.size() > 1 ? args[1].ToInt32() : 1};
      // Rows and columns count from 1 and both limits are inclusive.
      if (at.row < 1 || at.row > kMaxRows || at.column < 1 || at.column > kMaxColumns)
        throw Error(kErrorException, "no such cell");
      return MakeRange(s_, {at, at});
    });
    Prop("UsedRange", [this](const auto&) -> Variant {
      // An empty sheet reports $A$1, which also keeps begin() from being dereferenced on an empty
      // container below.
      if (s_.sheet->cells.empty()) return MakeRange(s_, {{1, 1}, {1, 1}});
      // The first cell only seeds the box, then each side is widened on its own. Cells at B3 and
      // D1 give $B$1:$D$3, although neither B1 nor D3 holds a cell.
      RangeRef used{s_.sheet->cells.begin()->first, s_.sheet->cells.begin()->first};
      for (const auto& [at, cell] : s_.sheet->cells) {
        used.first.row = std::min(used.first.row, at.row);
        used.first.column = std::min(used.first.column, at.column);
        used.last.row = std::max(used.last.row, at.row);
        used.last.column = std::max(used.last.column, at.column);
      }
      return MakeRange(s_, used);
    });
    Call("ChartObjects", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 1);
      // A missing argument and an empty one both mean the whole collection. Otherwise the index
      // follows the same rules as the collection's Item.
      if (Argument(args, 0).IsEmpty()) return ObjectPtr(std::make_shared<ChartObjectsObject>(s_));
      return MakeChartObject(s_, ChartObjectsObject::ChartIndex(s_, args[0]));
    });
    Prop("PageSetup", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<PageSetupObject>(s_)); });
    Prop("HPageBreaks", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<PageBreaksObject>(s_, true)); });
    Prop("VPageBreaks", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<PageBreaksObject>(s_, false)); });
    Prop("AutoFilter", [this](const auto&) -> Variant {
      // A sheet with no filter gives a null object, not an error, so callers can test for it.
      if (!s_.sheet->autoFilter) return ObjectPtr();
      return ObjectPtr(std::make_shared<AutoFilterObject>(s_));
    });
  }

 private:
  SheetRef s_;
};

class SheetsObject : public XlObject {
 public:
  explicit SheetsObject(std::shared_ptr<WorkbookModel> book) : XlObject("Sheets"), book_(std::move(book)) {
    Prop("Count", [this](const auto&) -> Variant { return static_cast<int32_t>(book_->sheets.size()); });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      // Text selects by name, ignoring case, and anything else goes through IndexArgument as a
      // position from 1. The result pairs the sheet with its book, which the worksheet needs to
      // find its own Index.
      if (args[0].type() == VariantType::kText) {
        for (const auto& sheet : book_->sheets)
          if (text::EqualsNoCase(sheet->name, args[0].ToText())) return MakeWorksheet({book_, sheet});
        throw Error(kErrorBadIndex, "no sheet " + args[0].ToText());
      }
      return MakeWorksheet({book_, book_->sheets[IndexArgument(args[0], book_->sheets.size(), "sheet")]});
    });
  }

 private:
  std::shared_ptr<WorkbookModel> book_;
};

class WorkbookObject : public XlObject {
 public:
  explicit WorkbookObject(std::shared_ptr<WorkbookModel> book) : XlObject("Workbook"), book_(std::move(book)) {
    Prop("FullName", [this](const auto&) -> Variant { return book_->path; });
    Prop("Name", [this](const auto&) -> Variant { return book_->name; });
    // Sheets and Worksheets give the same collection over the same list.
    Prop("Sheets", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<SheetsObject>(book_)); });
    Prop("Worksheets", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<SheetsObject>(book_)); });
    Prop("Names", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<NamesObject>(book_)); });
    Prop("Date1904", [this](const auto&) -> Variant { return book_->date1904; });
    Call("Close", [this](const std::vector<Variant>& args) -> Variant {
      // Accepts up to three arguments and reads none of them. Closing takes the book off the open
      // list and writes no file.
      RequireArgumentCount(args, 0, 3);
      CloseWorkbook(book_);
      return {};
    });
  }

 private:
  std::shared_ptr<WorkbookModel> book_;
};

class WorkbooksObject : public XlObject {
 public:
  WorkbooksObject() : XlObject("Workbooks") {
    Prop("Count", [](const auto&) -> Variant { return static_cast<int32_t>(RunningSpreadsheet().workbooks.size()); });
    PropId(kDispIdValue, "Item", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      const auto& books = RunningSpreadsheet().workbooks;
      if (args[0].type() == VariantType::kText) {
        // Compares the file name, not the full path. If two open books from different folders
        // share a name, the one opened first is found.
        for (const auto& book : books)
          if (text::EqualsNoCase(book->name, args[0].ToText())) return ObjectPtr(std::make_shared<WorkbookObject>(book));
        throw Error(kErrorBadIndex, "no workbook " + args[0].ToText());
      }
      return ObjectPtr(std::make_shared<WorkbookObject>(books[IndexArgument(args[0], books.size(), "workbook")]));
    });
    Call("Open", [](const std::vector<Variant>& args) -> Variant {
      // Callers may pass the long argument list of the real method, but only the path is used.
      RequireArgumentCount(args, 1, 15);
      std::string path = args[0].ToText();
      // Recorded before any check, so opened also lists attempts that fail, an empty path
      // included.
      RunningSpreadsheet().opened.push_back(path);
      if (path.empty()) throw Error(kErrorException, "no file name given");
      return ObjectPtr(std::make_shared<WorkbookObject>(OpenWorkbook(path)));
    });
    Call("Close", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 0);
      RunningSpreadsheet().workbooks.clear();
      return {};
    });
  }
};

class ApplicationObject : public XlObject {
 public:
  ApplicationObject() : XlObject("Application") {
    Prop("Version", [](const auto&) -> Variant { return RunningSpreadsheet().version; });
    Prop("Visible", [](const auto&) -> Variant { return RunningSpreadsheet().visible; },
         [](const Variant& v) { RunningSpreadsheet().visible = v.ToBool(); });
    // Puts are accepted and dropped, so scripts that switch alerts off or on run unchanged, and
    // reading gives false either way.
    Prop("DisplayAlerts", [](const auto&) -> Variant { return false; }, [](const Variant&) {});
    Prop("Workbooks", [](const auto&) -> Variant { return ObjectPtr(std::make_shared<WorkbooksObject>()); });
    Prop("ActiveWorkbook", [](const auto&) -> Variant {
      const auto& books = RunningSpreadsheet().workbooks;
      if (books.empty()) return ObjectPtr();
      return ObjectPtr(std::make_shared<WorkbookObject>(books.back()));
    });
    Call("Quit", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 0);
      // Quitting adds to a counter and empties the open list. The other settings of the running
      // model stay as they are, and the application object can still be used.
      ++RunningSpreadsheet().quitCount;
      RunningSpreadsheet().workbooks.clear();
      return {};
    });
  }
};

// The installed flag is looked at only here, when an application object is created. Objects that
// already exist are not affected by a later change to it.
ObjectPtr StartApplication() {
  if (!RunningSpreadsheet().installed) throw Error(kErrorClassNotRegistered, "the spreadsheet application is not installed");
  return std::make_shared<ApplicationObject>();
}

}  // namespace

// Sits outside the unnamed namespace so that it has external linkage. SheetsObject above already
// calls it.
ObjectPtr MakeWorksheet(SheetRef sheet) { return std::make_shared<WorksheetObject>(std::move(sheet)); }

// Pairs the program name with the function itself, not with a finished object, so the installed
// check runs at each creation and not when this table is built.
std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers() {
  return {{kApplicationProgId, StartApplication}};
}

}  // namespace platform::automation::excel
