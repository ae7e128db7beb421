#include "platform/automation/access_mdb_loader.h"

#include <mdbtools.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include <cstdio>
#include <map>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/automation/access_design_blob.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::automation::access {

namespace {

// The library's texts are UTF-8; the model's are GBK.
std::string Gbk(const char* utf8) { return utf8 ? text::Utf8ToGbkLossy(utf8) : std::string(); }

struct HandleCloser {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
  void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// Property values are stored typed but the library hands them over as text:
// "yes"/"no" are the booleans, whole numbers the integers.
Variant PropertyValue(const char* value) {
  std::string v = value ? value : "";
  if (v == "yes") return Variant(true);
  if (v == "no") return Variant(false);
  if (!v.empty() && v.size() < 11) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (end && *end == '\0' && (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '-') &&
        n >= INT32_MIN && n <= INT32_MAX)
      return Variant(static_cast<int32_t>(n));
  }
  return Variant(Gbk(v.c_str()));
}

void AddProperties(const MdbProperties* props, PropertyList& out) {
  if (!props || !props->hash) return;
  PropertyList found;
  g_hash_table_foreach(
      props->hash,
      [](gpointer key, gpointer value, gpointer data) {
        static_cast<PropertyList*>(data)->push_back(
            {Gbk(static_cast<const char*>(key)), PropertyValue(static_cast<const char*>(value))});
      },
      &found);
  std::sort(found.begin(), found.end(), [](const PropertyModel& a, const PropertyModel& b) { return a.name < b.name; });
  for (PropertyModel& p : found)
    if (!FindProperty(out, p.name)) out.push_back(std::move(p));
}

// The data access type code and size of a column.
void TypeAndSize(const MdbHandle* mdb, const MdbColumn* col, FieldModel& f) {
  f.type = col->col_type;
  switch (col->col_type) {
    case MDB_BOOL: case MDB_BYTE: f.size = 1; break;
    case MDB_INT: f.size = 2; break;
    case MDB_LONGINT: case MDB_FLOAT: f.size = 4; break;
    case MDB_MONEY: case MDB_DOUBLE: case MDB_DATETIME: f.size = 8; break;
    case MDB_TEXT:
      // Jet 4 and later store text as two bytes a character.
      f.size = mdb->f->jet_version == MDB_VER_JET3 ? col->col_size : col->col_size / 2;
      break;
    case MDB_OLE: case MDB_MEMO: f.size = 0; break;
    case MDB_REPID: f.size = 16; break;
    case MDB_NUMERIC: f.type = 20; f.size = 16; break;
    default: f.size = col->col_size; break;
  }
}

template <class T>
bool Raw(const MdbHandle* mdb, const MdbColumn* col, T* out) {
  if (col->cur_value_len < static_cast<int>(sizeof(T)) || col->cur_value_start < 0 ||
      static_cast<size_t>(col->cur_value_start) + sizeof(T) > sizeof mdb->pg_buf)
    return false;
  std::memcpy(out, mdb->pg_buf + col->cur_value_start, sizeof(T));  // little-endian on disk and here
  return true;
}

Variant Value(const MdbHandle* mdb, const MdbColumn* col, const char* bound, int len) {
  switch (col->col_type) {
    case MDB_BOOL: return Variant(bound[0] == '1');
    case MDB_OLE: return Variant::Null();
    default: break;
  }
  if (len <= 0) return Variant::Null();
  switch (col->col_type) {
    case MDB_BYTE: { uint8_t v; if (Raw(mdb, col, &v)) return Variant::Byte(v); break; }
    case MDB_INT: { int16_t v; if (Raw(mdb, col, &v)) return Variant::Int16(v); break; }
    case MDB_LONGINT: { int32_t v; if (Raw(mdb, col, &v)) return Variant(v); break; }
    case MDB_FLOAT: { float v; if (Raw(mdb, col, &v)) return Variant::Float(v); break; }
    case MDB_DOUBLE: { double v; if (Raw(mdb, col, &v)) return Variant(v); break; }
    case MDB_DATETIME: { double v; if (Raw(mdb, col, &v)) return Variant::Date(v); break; }
    case MDB_MONEY: { int64_t v; if (Raw(mdb, col, &v)) return Variant::Currency(v); break; }
    case MDB_NUMERIC: return Variant(std::strtod(bound, nullptr));
    default: return Variant(Gbk(std::string(bound, std::min<size_t>(len, kMaxValueBytes)).c_str()));
  }
  return Variant::Null();
}

// A memo's whole text. The library reads a memo into a buffer of its bind
// size, so the size is raised for this call to what the stored length can
// give (three bytes of UTF-8 a stored byte at most); the stored length of a
// memo spread over pages is below 16 MiB by its format.
Variant MemoValue(MdbHandle* mdb, const MdbColumn* col) {
  constexpr size_t kMaxStored = 16u << 20;
  uint32_t header = 0;
  if (col->cur_value_len <= 0 || !Raw(mdb, col, &header)) return Variant::Null();
  const size_t stored = std::min<size_t>(header & 0x3FFFFFFF, kMaxStored);
  const size_t bound = mdb->bind_size;
  mdb_set_bind_size(mdb, std::max(bound, 3 * stored + 16));
  char* text = mdb_col_to_string(mdb, mdb->pg_buf, col->cur_value_start, MDB_MEMO, col->cur_value_len);
  mdb_set_bind_size(mdb, bound);
  Variant value = text ? Variant(Gbk(text)) : Variant::Null();
  g_free(text);
  return value;
}

bool ReadTable(MdbCatalogEntry* entry, TableModel& t) {
  MdbHandle* mdb = entry->mdb;
  Table table(mdb_read_table(entry));
  if (!table || !mdb_read_columns(table.get())) return false;
  mdb_read_indices(table.get());
  t.name = Gbk(entry->object_name);
  AddProperties(table->props, t.properties);
  const unsigned n = table->num_cols;
  if (!table->columns || table->columns->len < n) return false;
  for (unsigned i = 0; i < n; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    FieldModel f;
    f.name = Gbk(col->name);
    TypeAndSize(mdb, col, f);
    AddProperties(col->props, f.properties);
    t.fields.push_back(std::move(f));
  }
  for (unsigned i = 0; table->indices && i < table->indices->len; ++i) {
    auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(table->indices, i));
    IndexModel x;
    x.name = Gbk(idx->name);
    x.primary = idx->index_type == 1;
    x.foreign = idx->index_type == 2;
    x.unique = (idx->flags & MDB_IDX_UNIQUE) != 0;
    for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
      int c = idx->key_col_num[k];
      if (c >= 1 && static_cast<unsigned>(c) <= n) x.fields.push_back(t.fields[c - 1].name);
    }
    t.indexes.push_back(std::move(x));
  }

  std::vector<std::vector<char>> buffers(n, std::vector<char>(kMaxValueBytes + 1));
  std::vector<int> lens(n);
  mdb_set_bind_size(mdb, kMaxValueBytes);
  // Memos are read whole after each row, not into the bound buffers.
  auto column = [&](unsigned i) { return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i)); };
  for (unsigned i = 0; i < n; ++i)
    if (column(i)->col_type != MDB_MEMO) mdb_bind_column(table.get(), i + 1, buffers[i].data(), &lens[i]);
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    std::vector<Variant> row;
    for (unsigned i = 0; i < n; ++i) {
      MdbColumn* col = column(i);
      buffers[i][kMaxValueBytes] = '\0';
      row.push_back(col->col_type == MDB_MEMO ? MemoValue(mdb, col) : Value(mdb, col, buffers[i].data(), lens[i]));
    }
    t.records.push_back(std::move(row));
  }
  return true;
}

// A query's columns take the type and size of the fields they come from
// (through the expression they are made of); a column of a query that reads
// another query waits for that query's, so the passes go on while they
// learn something. What cannot be known stays type 0.
void TypeQueryFields(DatabaseModel& db, const std::map<size_t, const std::vector<QueryRow>*>& rowsOfQuery) {
  const auto fieldOf = [&](const std::string& source, const std::string& field) -> std::optional<ColumnType> {
    for (const TableModel& t : db.tables) {
      if (!text::EqualsNoCase(t.name, source)) continue;
      for (const FieldModel& f : t.fields)
        if (text::EqualsNoCase(f.name, field)) return ColumnType{f.type, f.size};
      return std::nullopt;
    }
    for (const QueryModel& q : db.queries) {
      if (!text::EqualsNoCase(q.name, source)) continue;
      for (const FieldModel& f : q.fields)
        if (text::EqualsNoCase(f.name, field) && f.type != 0) return ColumnType{f.type, f.size};
      return std::nullopt;
    }
    return std::nullopt;
  };
  for (size_t pass = 0; pass <= db.queries.size(); ++pass) {
    bool learnt = false;
    for (const auto& [place, rows] : rowsOfQuery) {
      const std::vector<QuerySource> sources = QuerySourcesFromRows(*rows);
      const FieldLookup lookup = [&](const std::string& source, const std::string& field) -> std::optional<ColumnType> {
        for (const QuerySource& s : sources) {
          if (!source.empty() && !text::EqualsNoCase(s.alias.empty() ? s.name : s.alias, source)) continue;
          if (std::optional<ColumnType> type = fieldOf(s.name, field)) return type;
        }
        return std::nullopt;
      };
      const std::vector<QueryColumn> columns = QueryColumnsFromRows(*rows);
      std::vector<FieldModel>& fields = db.queries[place].fields;
      for (size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
        if (fields[i].type != 0) continue;
        const ColumnType type = ExpressionType(columns[i].expression, lookup);
        if (type.type == 0) continue;
        fields[i].type = type.type;
        fields[i].size = type.size;
        learnt = true;
      }
    }
    if (!learnt) break;
  }
}

// The column of a table with that name and type; null when there is none.
MdbColumn* FindColumn(MdbTableDef* table, const char* name, int type) {
  for (unsigned i = 0; table->columns && i < table->columns->len; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (std::strcmp(col->name, name) == 0 && col->col_type == type) return col;
  }
  return nullptr;
}

// Binds the named columns of a system table to text buffers, but the one
// at index skip (a memo read whole after each row); false when one is
// missing.
struct BoundColumns {
  std::vector<std::vector<char>> buffers;
  std::vector<int> lens;

  bool Bind(MdbTableDef* table, const std::vector<const char*>& names, size_t skip) {
    buffers.assign(names.size(), std::vector<char>(kMaxValueBytes + 1));
    lens.assign(names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i) {
      if (i == skip) continue;
      char col[32];
      std::snprintf(col, sizeof col, "%s", names[i]);
      if (mdb_bind_column_by_name(table, col, buffers[i].data(), &lens[i]) < 0) return false;
    }
    return true;
  }
  std::string Text(size_t i) {
    buffers[i][kMaxValueBytes] = '\0';
    return lens[i] > 0 ? std::string(buffers[i].data()) : std::string();
  }
};

// Query definitions by the catalogue id of their query (the low 24 bits).
std::map<long, std::vector<QueryRow>> ReadQueryRows(MdbHandle* mdb) {
  std::map<long, std::vector<QueryRow>> byId;
  char name[] = "MSysQueries";
  Table table(mdb_read_table_by_name(mdb, name, MDB_TABLE));
  if (!table || !mdb_read_columns(table.get())) return byId;
  // The expression, a memo, is read whole after each row.
  MdbColumn* expression = FindColumn(table.get(), "Expression", MDB_MEMO);
  BoundColumns bound;
  if (!bound.Bind(table.get(), {"ObjectId", "Attribute", "Flag", "Name1", "Name2", "Expression"},
                  expression ? 5 : SIZE_MAX))
    return byId;
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    auto text = [&](size_t i) { return bound.Text(i); };
    const std::vector<int>& lens = bound.lens;
    QueryRow r;
    long id = std::strtol(text(0).c_str(), nullptr, 10);
    r.attribute = static_cast<int>(std::strtol(text(1).c_str(), nullptr, 10));
    r.hasFlag = lens[2] > 0;
    r.flag = static_cast<int>(std::strtol(text(2).c_str(), nullptr, 10));
    r.name1 = Gbk(text(3).c_str());
    r.name2 = Gbk(text(4).c_str());
    if (expression) {
      Variant memo = MemoValue(mdb, expression);
      if (memo.type() == VariantType::kText) r.expression = memo.ToText();
    } else {
      r.expression = Gbk(text(5).c_str());
    }
    byId[id & 0x00FFFFFF].push_back(std::move(r));
  }
  return byId;
}

// The stored designs of forms and reports (Access 2007 and later): the
// rows of "MSysAccessStorage" form a tree of folders (Type 1) and streams
// (Type 2) by Id and ParentId; the "Forms" and "Reports" folders under the
// root name their objects in "DirData" and keep each design in the "Blob"
// stream of a sub-folder named by the object's number.
struct StorageRow {
  long id = 0, parent = 0, type = 0;
  std::string name;  // as stored (UTF-8 from the library)
  std::string bytes;
};

std::vector<StorageRow> ReadStorageRows(MdbHandle* mdb) {
  std::vector<StorageRow> rows;
  char name[] = "MSysAccessStorage";
  Table table(mdb_read_table_by_name(mdb, name, MDB_TABLE));
  if (!table || !mdb_read_columns(table.get())) return rows;
  MdbColumn* lv = FindColumn(table.get(), "Lv", MDB_OLE);
  if (!lv) return rows;
  mdb_set_bind_size(mdb, kMaxValueBytes);
  BoundColumns bound;
  if (!bound.Bind(table.get(), {"Id", "ParentId", "Type", "Name", "Lv"}, SIZE_MAX)) return rows;
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    auto text = [&](size_t i) { return bound.Text(i); };
    const std::vector<int>& lens = bound.lens;
    StorageRow r;
    r.id = std::strtol(text(0).c_str(), nullptr, 10);
    r.parent = std::strtol(text(1).c_str(), nullptr, 10);
    r.type = std::strtol(text(2).c_str(), nullptr, 10);
    // Some stream names begin with a control character ("\x05DirData").
    r.name = text(3);
    r.name.erase(0, std::find_if(r.name.begin(), r.name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; }) -
                        r.name.begin());
    if (r.type == 2 && lens[4] > 0) {
      size_t size = 0;
      void* whole = mdb_ole_read_full(mdb, lv, &size);
      if (whole) r.bytes.assign(static_cast<const char*>(whole), size);
      g_free(whole);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// Fills the designs that read whole; the others stay unread.
void ReadStoredDesigns(const std::vector<StorageRow>& rows, DatabaseModel& db) {
  auto child = [&](long parent, const std::string& name) -> const StorageRow* {
    for (const StorageRow& r : rows)
      if (r.parent == parent && r.id != parent && r.name == name) return &r;
    return nullptr;
  };
  const StorageRow* root = nullptr;
  for (const StorageRow& r : rows)
    if (r.name == "MSysAccessStorage_ROOT" && r.type == 1) root = &r;
  if (!root) return;
  auto read = [&](const char* folderName, uint16_t type, const std::vector<std::string>& stored,
                  std::vector<DesignModel>& designs) {
    const StorageRow* folder = child(root->id, folderName);
    const StorageRow* dir = folder ? child(folder->id, "DirData") : nullptr;
    std::vector<std::pair<std::string, uint32_t>> entries;
    if (!dir || !ReadDirData(dir->bytes, entries, nullptr)) return;
    for (const auto& [name, number] : entries) {
      if (std::find(stored.begin(), stored.end(), name) == stored.end()) continue;
      const StorageRow* sub = child(folder->id, std::to_string(number));
      const StorageRow* blob = sub ? child(sub->id, "Blob") : nullptr;
      DesignModel d;
      d.name = name;
      if (blob && ReadDesignBlob(blob->bytes, type, d, nullptr)) designs.push_back(std::move(d));
    }
  };
  read("Forms", kDesignForm, db.formNames, db.forms);
  read("Reports", kDesignReport, db.reportNames, db.reports);
}

}  // namespace

namespace {

bool ReadInProcess(const std::filesystem::path& file, DatabaseModel& out, std::string* error);
constexpr int kChildRefused = 37;  // an exit code no crash handler uses

// mdbtools' library can crash or loop on some damaged files. It reads the
// file once in a child process first; only a file the child read through
// in time is read here.
bool ReadsSafely(const std::filesystem::path& file, std::string* error) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return true;  // no child to spare: read it here
  if (child == 0) {
    DatabaseModel db;
    _exit(ReadInProcess(file, db, nullptr) ? 0 : kChildRefused);
  }
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeLimit;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return true;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      if (error) *error = "reading took too long: " + file.string();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A refusal is said by the reading below; any other end is a crash.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kChildRefused)) return true;
  if (error) *error = "damaged database: " + file.string();
  return false;
}

}  // namespace

bool LoadDatabaseFile(const std::filesystem::path& file, DatabaseModel& out, std::string* error) {
  // mdbtools opens by name: it gets the file the layer opened (never through
  // a link in an answer folder, never a pipe), and a file no database comes
  // near in size is not read at all.
  fs::File opened;
  if (!opened.Open(fs::FromNative(file), fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting) ||
      static_cast<uint64_t>(opened.Size()) > fs::kWholeFileLimit) {
    if (error) *error = "not a file: " + file.string();
    return false;
  }
  const std::string held = "/proc/self/fd/" + std::to_string(opened.fd());
  auto named = [&](bool ok) {
    if (!ok && error)
      if (size_t at = error->find(held); at != std::string::npos) error->replace(at, held.size(), file.string());
    return ok;
  };
  if (!named(ReadsSafely(held, error)) || !named(ReadInProcess(held, out, error))) return false;
  out.path = file.string();
  return true;
}

namespace {

bool ReadInProcess(const std::filesystem::path& file, DatabaseModel& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Handle mdb(mdb_open(file.c_str(), MDB_NOFLAGS));
  if (!mdb) return fail("not a database: " + file.string());
  mdb_set_boolean_fmt_numbers(mdb.get());
  // Reading a table by name reads the catalogue of tables alone, so the
  // query definitions come first and the whole catalogue after them.
  std::map<long, std::vector<QueryRow>> queryRows = ReadQueryRows(mdb.get());
  const std::vector<StorageRow> storage = ReadStorageRows(mdb.get());
  if (!mdb_read_catalog(mdb.get(), MDB_ANY)) return fail("cannot read the catalogue of " + file.string());

  DatabaseModel db;
  db.path = file.string();
  std::map<size_t, const std::vector<QueryRow>*> rowsOfQuery;  // by place in db.queries
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    switch (entry->object_type) {
      case MDB_TABLE: {
        if (!mdb_is_user_table(entry)) break;
        TableModel t;
        if (!ReadTable(entry, t)) return fail("cannot read table " + std::string(entry->object_name));
        db.tables.push_back(std::move(t));
        break;
      }
      case MDB_QUERY: {
        QueryModel q;
        q.name = Gbk(entry->object_name);
        auto it = queryRows.find(static_cast<long>(entry->table_pg & 0x00FFFFFF));
        if (it != queryRows.end()) {
          q.sql = QuerySqlFromRows(it->second);
          // Typed below, once every table and query is known.
          for (const QueryColumn& c : QueryColumnsFromRows(it->second)) q.fields.push_back({c.name, 0, 0, {}});
          rowsOfQuery[db.queries.size()] = &it->second;
        }
        q.properties.push_back({"SQL", Variant(q.sql)});
        if (entry->props && entry->props->len > 0)
          AddProperties(static_cast<MdbProperties*>(g_ptr_array_index(entry->props, 0)), q.properties);
        db.queries.push_back(std::move(q));
        break;
      }
      case MDB_FORM: db.formNames.push_back(Gbk(entry->object_name)); break;
      case MDB_REPORT: db.reportNames.push_back(Gbk(entry->object_name)); break;
      default: break;
    }
  }
  TypeQueryFields(db, rowsOfQuery);
  ReadStoredDesigns(storage, db);
  out = std::move(db);
  return true;
}

}  // namespace

}  // namespace platform::automation::access
