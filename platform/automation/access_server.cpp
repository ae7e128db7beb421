/*
 * Answers automation calls to an Access application out of in-memory models. StartApplication
 * makes an application object with its own state; OpenCurrentDatabase reads or reuses a file's
 * model and puts a copy in that state, and CurrentDb, DoCmd, Forms and Reports work from there. A
 * database has to be opened first: without one the DoCmd calls throw and CurrentDb gives an empty
 * value. The wrappers for tables, queries, fields and designs are made on request and hold copies
 * or shared pointers, so they stay usable after Quit or another open clears the state.
 */
#include "platform/automation/access_server.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/automation/access_mdb_loader.h"
#include "platform/automation/access_model.h"
#include "platform/automation/office_object.h"
#include "platform/fs/fs.h"

namespace platform::automation::access {

namespace {

// Common base that hands OfficeObject the address of the running application's failingMembers, not
// a copy, so the objects here all refer to the same one.
class AccessObject : public office::OfficeObject {
 public:
  explicit AccessObject(std::string cls) : OfficeObject(std::move(cls), &RunningAccessApp().failingMembers) {}
};

// A collection over n elements made on demand, by 0-based index or by name.
class CollectionObject : public AccessObject {
 public:
  using Make = std::function<ObjectPtr(size_t)>;
  // The names are fixed at construction while elements are built at each Item call, so asking
  // twice for one item gives two separate objects. Position i in names must mean the same element
  // as make(i).
  CollectionObject(const char* cls, DispId countId, bool shortCount, std::vector<std::string> names, Make make)
      : AccessObject(cls), names_(std::move(names)), make_(std::move(make)) {
    // Collections of data access objects report a 16-bit count and those of design objects a
    // 32-bit one.
    PropId(countId, "Count", [this, shortCount](const auto&) -> Variant {
      auto n = static_cast<int32_t>(names_.size());
      return shortCount ? Variant::Int16(static_cast<int16_t>(n)) : Variant(n);
    });
    // The argument's type picks the lookup: text is always a name, so "2" finds an item called 2
    // and not the third one. Any other type is converted to a 0-based index.
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      const Variant& key = args[0];
      if (key.type() == VariantType::kText) {
        std::string name = key.ToText();
        // Names are compared exactly, and the first of several equal names wins.
        for (size_t i = 0; i < names_.size(); ++i)
          if (names_[i] == name) return make_(i);
        throw Error(kErrorException, ClassName() + ": no item " + name);
      }
      int32_t i = key.ToInt32();
      // With three items, 0 to 2 are valid and 3 throws. The negative test comes before the cast,
      // which would otherwise turn -1 into a huge unsigned number.
      if (i < 0 || static_cast<size_t>(i) >= names_.size())
        throw Error(kErrorBadIndex, ClassName() + ": no item " + std::to_string(i));
      return make_(static_cast<size_t>(i));
    });
  }

 private:
  std::vector<std::string> names_;
  Make make_;
};

// Callers name Item explicitly because it cannot be deduced from a lambda passed as std::function.
// The items are read here just for their names; make has to own or share whatever it needs later,
// since the collection can outlive the vector passed in.
template <class Item, class Make>
ObjectPtr Collection(const char* cls, DispId countId, bool shortCount, const std::vector<Item>& items,
                     std::function<std::string(const Item&)> nameOf, Make make) {
  std::vector<std::string> names;
  for (const Item& i : items) names.push_back(nameOf(i));
  return std::make_shared<CollectionObject>(cls, countId, shortCount, std::move(names), make);
}

class PropertyObject : public AccessObject {
 public:
  explicit PropertyObject(PropertyModel p) : AccessObject("Property"), p_(std::move(p)) {
    PropId(0x60030002, "Name", [this](const auto&) -> Variant { return p_.name; });
    PropId(kDispIdValue, "Value", [this](const auto&) -> Variant { return p_.value; });
  }

 private:
  PropertyModel p_;
};

// Properties of data access objects (dao) or of Access's design objects.
ObjectPtr Properties(const PropertyList& list, bool dao) {
  // The dao choice sets both the id of Count and its width. The list is captured by value, so the
  // collection does not depend on the object it came from.
  return Collection<PropertyModel>(
      "Properties", dao ? 0x60020000 : 2001, dao, list, [](const PropertyModel& p) { return p.name; },
      [list](size_t i) -> ObjectPtr { return std::make_shared<PropertyObject>(list[i]); });
}

class FieldObject : public AccessObject {
 public:
  explicit FieldObject(FieldModel f) : AccessObject("Field"), f_(std::move(f)) {
    PropId(0x60030001, "Type", [this](const auto&) -> Variant { return Variant::Int16(static_cast<int16_t>(f_.type)); });
    PropId(0x60030003, "Name", [this](const auto&) -> Variant { return f_.name; });
    PropId(0x60030005, "Size", [this](const auto&) -> Variant { return f_.size; });
    Prop("Properties", [this](const auto&) -> Variant { return Properties(f_.properties, true); });
  }

 private:
  FieldModel f_;
};

ObjectPtr Fields(const std::vector<FieldModel>& fields) {
  return Collection<FieldModel>("Fields", 0x60020000, true, fields, [](const FieldModel& f) { return f.name; },
                                [fields](size_t i) -> ObjectPtr { return std::make_shared<FieldObject>(fields[i]); });
}

class IndexObject : public AccessObject {
 public:
  // The model lists its key fields by name only, so they are resolved against the table's fields
  // here, once.
  IndexObject(IndexModel x, const std::vector<FieldModel>& tableFields) : AccessObject("Index"), x_(std::move(x)) {
    // The index's names drive the outer loop so that key order is kept: an index on B, A of a
    // table with fields A, B gives B, A. A name the table lacks adds nothing.
    for (const std::string& name : x_.fields)
      for (const FieldModel& f : tableFields)
        if (f.name == name) fields_.push_back(f);
    PropId(0x6003000B, "Primary", [this](const auto&) -> Variant { return x_.primary; });
    PropId(0x6003000E, "Fields", [this](const auto&) -> Variant { return Fields(fields_); });
    Prop("Name", [this](const auto&) -> Variant { return x_.name; });
    Prop("Unique", [this](const auto&) -> Variant { return x_.unique; });
    Prop("Foreign", [this](const auto&) -> Variant { return x_.foreign; });
  }

 private:
  IndexModel x_;
  std::vector<FieldModel> fields_;
};

// A forward-only reader over a table's records. Its position belongs to this object, so two
// recordsets on one table advance independently.
class RecordsetObject : public AccessObject {
 public:
  explicit RecordsetObject(std::shared_ptr<const TableModel> t) : AccessObject("Recordset"), t_(std::move(t)) {
    PropId(156, "GetRows", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 1);
      // An omitted count reads one record.
      int32_t n = args.empty() || Argument(args, 0).IsMissing() ? 1 : args[0].ToInt32();
      std::vector<Variant> cells;
      // Reads on from where the last call stopped and appends the cells record after record into
      // one flat list. With three records, GetRows(2) gives the first two, the next GetRows(2)
      // only the third, and a further call an empty list. A count of zero or less returns nothing
      // and leaves the position alone.
      for (int32_t k = 0; k < n && next_ < t_->records.size(); ++k, ++next_)
        for (const Variant& v : t_->records[next_]) cells.push_back(v);
      return Variant(std::move(cells));
    });
    Prop("RecordCount", [this](const auto&) -> Variant { return static_cast<int32_t>(t_->records.size()); });
  }

 private:
  std::shared_ptr<const TableModel> t_;
  size_t next_ = 0;
};

class TableDefObject : public AccessObject {
 public:
  explicit TableDefObject(std::shared_ptr<const TableModel> t) : AccessObject("TableDef"), t_(std::move(t)) {
    PropId(kDispIdValue, "Fields", [this](const auto&) -> Variant { return Fields(t_->fields); });
    PropId(0x60030006, "Name", [this](const auto&) -> Variant { return t_->name; });
    PropId(0x6003000F, "RecordCount", [this](const auto&) -> Variant { return static_cast<int32_t>(t_->records.size()); });
    PropId(0x60030011, "Indexes", [this](const auto&) -> Variant {
      // The local copy of the pointer goes into the item maker, which would dangle if it captured
      // this and the TableDef were released before the collection.
      auto t = t_;
      return Collection<IndexModel>("Indexes", 0x60020000, true, t->indexes, [](const IndexModel& x) { return x.name; },
                                    [t](size_t i) -> ObjectPtr { return std::make_shared<IndexObject>(t->indexes[i], t->fields); });
    });
    // Each call starts a new recordset at the first record.
    CallId(0x60030012, "OpenRecordset", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<RecordsetObject>(t_));
    });
    PropId(10, "Properties", [this](const auto&) -> Variant { return Properties(t_->properties, true); });
  }

 private:
  std::shared_ptr<const TableModel> t_;
};

class QueryDefObject : public AccessObject {
 public:
  explicit QueryDefObject(QueryModel q) : AccessObject("QueryDef"), q_(std::move(q)) {
    PropId(0x6003000F, "Fields", [this](const auto&) -> Variant { return Fields(q_.fields); });
    PropId(10, "Properties", [this](const auto&) -> Variant { return Properties(q_.properties, true); });
    Prop("Name", [this](const auto&) -> Variant { return q_.name; });
    Prop("SQL", [this](const auto&) -> Variant { return q_.sql; });
  }

 private:
  QueryModel q_;
};

// The last database read, kept while its file stays as it was (same
// file, size and modification time), since questions often reopen it.
std::shared_ptr<const DatabaseModel> ReadDatabase(const std::filesystem::path& file, std::string* error) {
  struct Cached {
    std::string key;
    std::shared_ptr<const DatabaseModel> db;
  };
  static std::mutex mutex;
  // Holds a single database; loading another file replaces it.
  static Cached cached;
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  auto time = std::filesystem::last_write_time(file, ec);
  // An empty key marks a file whose state could not be read.
  std::string key = ec ? std::string() : file.string() + "|" + std::to_string(size) + "|" +
                                             std::to_string(time.time_since_epoch().count());
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The test for an empty key matters: a fresh cache also has an empty key, and matching it
    // would return its null database.
    if (!key.empty() && cached.key == key) return cached.db;
  }
  // The load runs outside the lock, so a slow file does not hold up other callers. Two threads may
  // then load the same file, and the last to finish stays cached.
  auto db = std::make_shared<DatabaseModel>();
  // A failed load leaves the cached database in place.
  if (!LoadDatabaseFile(file, *db, error)) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  // The key was taken before loading, so a file changed in the meantime no longer matches and is
  // read again at the next call.
  cached = {key, db};
  return db;
}

// Shared by an application object and the DoCmd objects it hands out, so a DoCmd obtained earlier
// sees a database opened later. The db pointer is null before the first open and after Quit.
struct AppState {
  std::shared_ptr<DatabaseModel> db;
  std::vector<std::shared_ptr<DesignModel>> openForms, openReports;
};
using State = std::shared_ptr<AppState>;

class DatabaseObject : public AccessObject {
 public:
  explicit DatabaseObject(std::shared_ptr<DatabaseModel> db) : AccessObject("Database"), db_(std::move(db)) {
    PropId(kDispIdValue, "TableDefs", [this](const auto&) -> Variant {
      auto db = db_;
      return Collection<TableModel>(
          "TableDefs", 0x60020000, true, db->tables, [](const TableModel& t) { return t.name; },
          [db](size_t i) -> ObjectPtr {
            // This shared pointer points at one table but shares ownership of the whole database,
            // so the records are not copied and stay alive with the TableDef. The tables vector
            // must not be resized while such pointers exist.
            return std::make_shared<TableDefObject>(std::shared_ptr<const TableModel>(db, &db->tables[i]));
          });
    });
    PropId(0x6003000A, "QueryDefs", [this](const auto&) -> Variant {
      auto db = db_;
      return Collection<QueryModel>("QueryDefs", 0x60020000, true, db->queries, [](const QueryModel& q) { return q.name; },
                                    [db](size_t i) -> ObjectPtr { return std::make_shared<QueryDefObject>(db->queries[i]); });
    });
    Prop("Name", [this](const auto&) -> Variant { return db_->path; });
  }

 private:
  std::shared_ptr<DatabaseModel> db_;
};

class ControlObject : public AccessObject {
 public:
  explicit ControlObject(ControlModel c) : AccessObject("Control"), c_(std::move(c)) {
    PropId(2091, "Properties", [this](const auto&) -> Variant { return Properties(c_.properties, false); });
  }

 private:
  ControlModel c_;
};

class SectionObject : public AccessObject {
 public:
  explicit SectionObject(SectionModel s) : AccessObject("Section"), s_(std::move(s)) {
    PropId(2091, "Properties", [this](const auto&) -> Variant { return Properties(s_.properties, false); });
    PropId(2190, "Controls", [this](const auto&) -> Variant {
      auto controls = s_.controls;
      return Collection<ControlModel>(
          "Controls", 2001, false, controls,
          [](const ControlModel& c) {
            // A control's name is just one of its properties. A control without it gets an empty
            // name but keeps its place in the index.
            const PropertyModel* p = FindProperty(c.properties, "Name");
            return p ? p->value.ToText() : std::string();
          },
          [controls](size_t i) -> ObjectPtr { return std::make_shared<ControlObject>(controls[i]); });
    });
  }

 private:
  SectionModel s_;
};

class DesignObject : public AccessObject {
 public:
  DesignObject(const char* cls, std::shared_ptr<DesignModel> d) : AccessObject(cls), d_(std::move(d)) {
    PropId(static_cast<DispId>(0x80010000u), "Name", [this](const auto&) -> Variant { return d_->name; });
    PropId(156, "RecordSource", [this](const auto&) -> Variant {
      // A design without this property gives an empty text rather than an error.
      const PropertyModel* p = FindProperty(d_->properties, "RecordSource");
      return p ? p->value : Variant("");
    });
    PropId(2088, "Section", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      // The argument is a key into the sections, not a position among them, so gaps are possible
      // and a missing key throws.
      auto it = d_->sections.find(args[0].ToInt32());
      if (it == d_->sections.end()) throw Error(kErrorException, ClassName() + ": no such section");
      return ObjectPtr(std::make_shared<SectionObject>(it->second));
    });
    PropId(2091, "Properties", [this](const auto&) -> Variant { return Properties(d_->properties, false); });
  }

 private:
  std::shared_ptr<DesignModel> d_;
};

// Captures the list of open designs as it is now: one opened later is missing from a collection
// already obtained. itemCls is kept as a bare pointer, so it must outlive the collection; the
// callers pass literals.
ObjectPtr OpenDesigns(const char* cls, const char* itemCls, const std::vector<std::shared_ptr<DesignModel>>& open) {
  return Collection<std::shared_ptr<DesignModel>>(
      cls, 2001, false, open, [](const std::shared_ptr<DesignModel>& d) { return d->name; },
      [open, itemCls](size_t i) -> ObjectPtr { return std::make_shared<DesignObject>(itemCls, open[i]); });
}

// Opens a form or report of the current database in design view.
void OpenDesign(const State& s, const std::vector<DesignModel>& designs, const std::vector<std::string>& stored,
                std::vector<std::shared_ptr<DesignModel>>& open, const std::string& name, const char* what) {
  // Opening a design that is already open changes nothing, so it appears once and keeps its place.
  for (const auto& d : open)
    if (d->name == name) return;
  for (const DesignModel& d : designs)
    if (d.name == name) {
      // The open list gets its own copy, which survives replacement of the database.
      open.push_back(std::make_shared<DesignModel>(d));
      return;
    }
  (void)s;
  // Tells a design that is listed in the database but has no model from a name that does not exist
  // at all.
  for (const std::string& n : stored)
    if (n == name) throw Error(kErrorException, std::string("cannot read the design of ") + what + " " + name);
  throw Error(kErrorException, std::string("no ") + what + " " + name);
}

class DoCmdObject : public AccessObject {
 public:
  explicit DoCmdObject(State s) : AccessObject("DoCmd"), s_(std::move(s)) {
    // Accepts up to seven arguments, but only the first, the name, has an effect.
    CallId(1019, "OpenForm", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 7);
      const DatabaseModel& db = Db();
      OpenDesign(s_, db.forms, db.formNames, s_->openForms, args[0].ToText(), "form");
      return Variant();
    });
    CallId(1020, "OpenQuery", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 3);
      std::string name = args[0].ToText();
      // Only checks that the query exists; nothing is run and no state changes.
      for (const QueryModel& q : Db().queries)
        if (q.name == name) return Variant();
      throw Error(kErrorException, "no query " + name);
    });
    CallId(1039, "OpenReport", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 4);
      const DatabaseModel& db = Db();
      OpenDesign(s_, db.reports, db.reportNames, s_->openReports, args[0].ToText(), "report");
      return Variant();
    });
  }

 private:
  // The reference is good only while the state keeps this database, so use it within the call and
  // do not store it.
  const DatabaseModel& Db() const {
    if (!s_->db) throw Error(kErrorException, "no database is open");
    return *s_->db;
  }
  State s_;
};

class ApplicationObject : public AccessObject {
 public:
  ApplicationObject() : AccessObject("Application"), s_(std::make_shared<AppState>()) {
    CallId(2140, "OpenCurrentDatabase", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 3);
      std::string path = args[0].ToText();
      // When the path has no native form nothing is read, and the error message carries the path
      // alone.
      auto native = fs::ToNative(path);
      std::string error;
      std::shared_ptr<const DatabaseModel> read = native ? ReadDatabase(*native, &error) : nullptr;
      if (!read) throw Error(kErrorException, "cannot open the database " + path + (error.empty() ? "" : ": " + error));
      // The model read may be the cached one that later opens share, so designSource gets a copy
      // to change. Without the copy its changes would show up in those opens too.
      auto db = std::make_shared<DatabaseModel>(*read);
      if (RunningAccessApp().designSource) RunningAccessApp().designSource(*db);
      // State is replaced only after everything above has succeeded, so a failed open keeps the
      // previous database and its open designs.
      s_->db = db;
      s_->openForms.clear();
      s_->openReports.clear();
      return Variant();
    });
    CallId(2049, "CurrentDb", [this](const auto&) -> Variant {
      // Having no database gives an empty value here, not an error as in DoCmd. Otherwise each
      // call makes a new wrapper around the same model.
      if (!s_->db) return Variant();
      return ObjectPtr(std::make_shared<DatabaseObject>(s_->db));
    });
    PropId(2025, "DoCmd", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<DoCmdObject>(s_)); });
    PropId(2002, "Forms", [this](const auto&) -> Variant { return OpenDesigns("Forms", "Form", s_->openForms); });
    PropId(2003, "Reports", [this](const auto&) -> Variant { return OpenDesigns("Reports", "Report", s_->openReports); });
    CallId(2016, "Quit", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 1);
      // Counted at every call, even when no database is open. Objects already handed out keep
      // their own hold on the model.
      ++RunningAccessApp().quits;
      s_->db.reset();
      s_->openForms.clear();
      s_->openReports.clear();
      return Variant();
    });
  }

 private:
  State s_;
};

// Every start gets a separate state, so databases and open designs are not shared between
// applications, while the created count is kept on the common RunningAccessApp.
ObjectPtr StartApplication() {
  ++RunningAccessApp().created;
  return std::make_shared<ApplicationObject>();
}

}  // namespace

std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers() {
  // Registers the function itself, so no application is created or counted until a caller invokes
  // it.
  return {{kApplicationProgId, StartApplication}};
}

}  // namespace platform::automation::access
