// The database reader on real Access files, against what mdbtools' own
// commands print for the same files (mdb-tables, mdb-schema, mdb-queries,
// mdb-export, mdb-count), and on bad input.
#include "platform/automation/access_mdb_loader.h"
#include "platform/automation/access_design_blob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>

#include "platform/text/text.h"
#include "tests/testkit/reference_data.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::access {
namespace {

namespace fsys = std::filesystem;

fsys::path Mdb(const char* name) { return velmora::test::ReferenceDataDir() / "mdb" / name; }

std::string Command(const std::vector<std::string>& argv) {
  std::string out;
  EXPECT_EQ(velmora::test::Run(argv, &out), 0) << argv[0];
  return out;
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string& l : Split(text, '\n'))
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// The library's texts are UTF-8; the model keeps GBK.
std::string Gbk(const std::string& utf8) { return text::Utf8ToGbkLossy(utf8); }

const DatabaseModel& Load(const char* name) {
  static std::map<std::string, DatabaseModel> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    DatabaseModel db;
    std::string error;
    EXPECT_TRUE(LoadDatabaseFile(Mdb(name), db, &error)) << error;
    it = cache.emplace(name, std::move(db)).first;
  }
  return it->second;
}

// The tables as mdbtools names them (UTF-8): mdb-tables lists the tables
// and then the queries, which mdb-queries lists alone.
std::vector<std::string> ListedTables(const char* file, std::vector<std::string>* queries = nullptr) {
  std::vector<std::string> listedQueries = Lines(Command({"mdb-queries", "-1", Mdb(file).string()}));
  std::vector<std::string> tables;
  for (const std::string& l : Lines(Command({"mdb-tables", "-1", Mdb(file).string()})))
    if (std::find(listedQueries.begin(), listedQueries.end(), l) == listedQueries.end()) tables.push_back(l);
  if (queries) *queries = listedQueries;
  return tables;
}

class RealFile : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { VELMORA_NEEDS_REFERENCE_DATA("mdb"); }
  // Each table of the model with the name mdbtools knows it by.
  std::vector<std::pair<std::string, const TableModel*>> Tables() {
    const DatabaseModel& db = Load(GetParam());
    std::vector<std::string> names = ListedTables(GetParam());
    EXPECT_EQ(names.size(), db.tables.size());
    std::vector<std::pair<std::string, const TableModel*>> pairs;
    for (size_t i = 0; i < names.size() && i < db.tables.size(); ++i) pairs.emplace_back(names[i], &db.tables[i]);
    return pairs;
  }
};

TEST_P(RealFile, TablesAndQueriesAreThoseTheCommandsList) {
  const DatabaseModel& db = Load(GetParam());
  std::vector<std::string> listedQueries, tables, queries, expectedTables, expectedQueries;
  for (const std::string& t : ListedTables(GetParam(), &listedQueries)) expectedTables.push_back(Gbk(t));
  for (const std::string& q : listedQueries) expectedQueries.push_back(Gbk(q));
  for (const TableModel& t : db.tables) tables.push_back(t.name);
  for (const QueryModel& q : db.queries) queries.push_back(q.name);
  EXPECT_EQ(tables, expectedTables);
  std::sort(queries.begin(), queries.end());
  std::sort(expectedQueries.begin(), expectedQueries.end());
  EXPECT_EQ(queries, expectedQueries);
}

// Names are GBK: a character outside it reads "?", as Python's GBK codec
// gives it with errors="replace" ("Umsätze" in nwind.mdb).
TEST(AccessMdbLoader, NamesOutsideGbkReadAsQuestionMarks) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  const DatabaseModel& db = Load("nwind.mdb");
  std::vector<std::string> ours;
  for (const TableModel& t : db.tables) ours.push_back(t.name);
  std::vector<std::string> expected;
  for (const std::string& name : ListedTables("nwind.mdb"))
    expected.push_back(Command({velmora::test::Python(), "-c",
                                "import sys; sys.stdout.buffer.write(sys.argv[1].encode('gbk', 'replace'))", name}));
  EXPECT_EQ(ours, expected);
  EXPECT_NE(std::find(ours.begin(), ours.end(), "Ums?tze"), ours.end());
}

// The type text of mdb-schema's default (Access) form.
std::string SchemaType(const FieldModel& f) {
  switch (f.type) {
    case 1: return "Boolean";
    case 2: return "Byte";
    case 3: return "Integer";
    case 4: return "Long Integer";
    case 5: return "Currency";
    case 6: return "Single";
    case 7: return "Double";
    case 8: return "DateTime";
    case 10: return "Text (" + std::to_string(f.size) + ")";
    case 11: return "OLE";
    case 12: return "Memo/Hyperlink";
    case 15: return "Replication ID";
    default: return "?" + std::to_string(f.type);
  }
}

TEST_P(RealFile, FieldsTypesSizesAndKeysAreThoseMdbSchemaPrints) {
  for (auto& [name, table] : Tables()) {
    const TableModel& t = *table;
    SCOPED_TRACE(name);
    std::vector<std::string> expected;
    for (const std::string& l : Lines(Command({"mdb-schema", "--no-relations", "-T", name, Mdb(GetParam()).string()}))) {
      std::smatch m;
      if (!std::regex_match(l, m, std::regex("\t\\[(.*)\\]\t+(.*?)( \\(\\d+\\))?( NOT NULL)?,? ?"))) continue;
      std::string type = m[2];
      if (type == "Text") type += m[3];  // sizes of other types are the display sizes
      expected.push_back(Gbk(m[1]) + ": " + type);
    }
    std::vector<std::string> actual;
    for (const FieldModel& f : t.fields) actual.push_back(f.name + ": " + SchemaType(f));
    EXPECT_EQ(actual, expected);

    // Keys and indexes as the MySQL form prints them (relationship indexes aside).
    std::vector<std::string> expectedIndexes;
    for (const std::string& l : Lines(Command({"mdb-schema", "-T", name, Mdb(GetParam()).string(), "mysql"}))) {
      std::smatch m;
      if (std::regex_search(l, m, std::regex("ADD PRIMARY KEY \\((.*)\\);")))
        expectedIndexes.push_back(Gbk("PRIMARY " + std::regex_replace(std::string(m[1]), std::regex("`"), "")));
      else if (std::regex_search(l, m, std::regex("ADD (UNIQUE )?INDEX `(.*)` \\((.*)\\);")))
        expectedIndexes.push_back(Gbk(std::string(m[1]) + std::string(m[2]) + " " +
                                      std::regex_replace(std::string(m[3]), std::regex("`"), "")));
    }
    std::vector<std::string> actualIndexes;
    for (const IndexModel& x : t.indexes) {
      if (x.foreign) continue;
      std::string fields;
      for (const std::string& f : x.fields) fields += (fields.empty() ? "" : ", ") + f;
      actualIndexes.push_back(x.primary ? "PRIMARY " + fields : (x.unique ? "UNIQUE " : "") + x.name + " " + fields);
    }
    std::sort(expectedIndexes.begin(), expectedIndexes.end());
    std::sort(actualIndexes.begin(), actualIndexes.end());
    EXPECT_EQ(actualIndexes, expectedIndexes);
  }
}

std::string DateText(double oleDate) {
  double whole = std::floor(oleDate);
  long long day = static_cast<long long>(whole);
  long seconds = std::lround((oleDate - whole) * 86400.0);
  // Unix days: the OLE epoch is 25569 days before 1970-01-01.
  time_t t = static_cast<time_t>((day - 25569) * 86400 + seconds);
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

TEST_P(RealFile, RecordsAreThoseMdbExportPrints) {
  for (auto& [name, table] : Tables()) {
    const TableModel& t = *table;
    SCOPED_TRACE(name);
    std::string out = Command({"mdb-export", "-Q", "-H", "-b", "strip", "-T", "%Y-%m-%d %H:%M:%S", "-d", "\x1f", "-R",
                               "\x1e", Mdb(GetParam()).string(), name});
    std::vector<std::string> rows = Split(out, '\x1e');
    ASSERT_EQ(rows.size(), t.records.size());
    EXPECT_EQ(std::to_string(t.records.size()) + "\n",
              Command({"mdb-count", Mdb(GetParam()).string(), name}));
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> cells = Split(rows[r], '\x1f');
      cells.resize(t.fields.size());
      for (size_t c = 0; c < t.fields.size(); ++c) {
        const Variant& v = t.records[r][c];
        const std::string& want = cells[c];
        SCOPED_TRACE(text::GbkToUtf8Lossy(t.fields[c].name) + " row " + std::to_string(r));
        switch (v.type()) {
          case VariantType::kNull: EXPECT_EQ(want, ""); break;
          case VariantType::kBool: EXPECT_EQ(want, v.ToBool() ? "1" : "0"); break;
          case VariantType::kCurrency: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v.CurrencyValue()) / 10000.0);
            EXPECT_EQ(want, buf);
            break;
          }
          case VariantType::kDate:
            // mdbtools prints no date before 1900 or after 2100 rightly ("1900-01-00").
            if (want.compare(0, 4, "1900") != 0) {
              EXPECT_EQ(want, DateText(v.ToDouble()));
            }
            break;
          case VariantType::kText: EXPECT_EQ(Gbk(want), v.ToText()); break;
          default: EXPECT_NEAR(std::strtod(want.c_str(), nullptr), v.ToDouble(), std::fabs(v.ToDouble()) * 1e-6);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RealFile, ::testing::Values("nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"));

// The forms and reports the file holds are the catalogue rows of their
// types as mdb-export prints the catalogue.
TEST_P(RealFile, FormAndReportNamesAreThoseOfTheCatalogue) {
  const DatabaseModel& db = Load(GetParam());
  const std::vector<std::string> lines =
      Lines(Command({"mdb-export", "-Q", "-d", "\x1f", "-b", "strip", Mdb(GetParam()).string(), "MSysObjects"}));
  ASSERT_FALSE(lines.empty());
  const std::vector<std::string> header = Split(lines[0], '\x1f');
  const size_t name = std::find(header.begin(), header.end(), "Name") - header.begin();
  const size_t type = std::find(header.begin(), header.end(), "Type") - header.begin();
  ASSERT_LT(std::max(name, type), header.size());
  std::vector<std::string> forms, reports;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = Split(lines[i], '\x1f');
    cells.resize(header.size());
    if (cells[type] == "-32768") forms.push_back(Gbk(cells[name]));
    if (cells[type] == "-32764") reports.push_back(Gbk(cells[name]));
  }
  std::vector<std::string> ourForms = db.formNames, ourReports = db.reportNames;
  for (auto* list : {&forms, &reports, &ourForms, &ourReports}) std::sort(list->begin(), list->end());
  EXPECT_EQ(ourForms, forms);
  EXPECT_EQ(ourReports, reports);
  // Designs are read from the storage of Access 2007 and later; the
  // Access 97 file (nwind.mdb) keeps them elsewhere and they stay unread.
  if (std::string(GetParam()) == "ASampleDatabase.accdb") {
    EXPECT_EQ(db.forms.size(), db.formNames.size());
    EXPECT_EQ(db.reports.size(), db.reportNames.size());
  } else {
    EXPECT_TRUE(db.forms.empty());
    EXPECT_TRUE(db.reports.empty());
  }
}

const DesignModel* FindDesign(const std::vector<DesignModel>& designs, const std::string& name) {
  for (const DesignModel& d : designs)
    if (d.name == name) return &d;
  return nullptr;
}

std::string TextProperty(const PropertyList& list, const char* name) {
  const PropertyModel* p = FindProperty(list, name);
  return p ? p->value.ToText() : "<none>";
}

// The controls of a design as "type name" texts, every section together.
std::multiset<std::string> ControlsOf(const DesignModel& d) {
  std::multiset<std::string> out;
  for (const auto& [number, section] : d.sections)
    for (const ControlModel& c : section.controls)
      out.insert(TextProperty(c.properties, "ControlType") + " " + TextProperty(c.properties, "Name"));
  return out;
}

// The "TypeInfo" stream beside each design lists its sections and controls
// (a type byte, 7 bytes, the code name and the name when it differs, both
// zero-ended); deleted controls keep an entry of type 0xFF. It is taken
// here from mdb-export's hex dump of the storage table, apart from the
// reader under test: every control it lists is a control the design holds,
// with the same type, and no other.
TEST(AccessMdbLoader, StoredDesignsHoldTheControlsTheirTypeInfoLists) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  const DatabaseModel& db = Load("ASampleDatabase.accdb");
  const std::vector<std::string> lines = Lines(
      Command({"mdb-export", "-Q", "-d", "\x1f", "-b", "hex", Mdb("ASampleDatabase.accdb").string(), "MSysAccessStorage"}));
  ASSERT_FALSE(lines.empty());
  const std::vector<std::string> header = Split(lines[0], '\x1f');
  auto column = [&](const char* name) { return std::find(header.begin(), header.end(), name) - header.begin(); };
  const size_t id = column("Id"), parent = column("ParentId"), name = column("Name"), lv = column("Lv");
  ASSERT_LT(std::max({id, parent, name, lv}), header.size());
  std::map<std::string, std::vector<std::string>> byId;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = Split(lines[i], '\x1f');
    cells.resize(header.size());
    byId[cells[id]] = cells;
  }
  auto bytes = [](const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
  };
  // The design's name: the DirData entry whose number names the folder.
  auto designName = [&](const std::vector<std::string>& folder) -> std::string {
    for (const auto& [rowId, cells] : byId) {
      // The stream is named "\x05DirData".
      if (cells[parent] != folder[parent] || cells[name].find("DirData") == std::string::npos) continue;
      const std::string dir = bytes(cells[lv]);
      for (size_t pos = 4; pos + 2 <= dir.size();) {
        const size_t n = static_cast<uint8_t>(dir[pos + 1]);
        std::string entry;
        for (size_t k = 0; k + 4 < n; k += 2) entry += dir[pos + 2 + k];
        const uint32_t number = static_cast<uint8_t>(dir[pos + 2 + n - 4]);
        if (std::to_string(number) == folder[name]) return entry;
        pos += 2 + n;
      }
    }
    return "";
  };
  int checked = 0;
  for (const auto& [rowId, cells] : byId) {
    if (cells[name] != "TypeInfo") continue;
    const std::vector<std::string>& folder = byId[cells[parent]];
    const std::string& kind = byId[folder[parent]][name];
    const std::string designName_ = designName(folder);
    SCOPED_TRACE(kind + " " + designName_);
    const DesignModel* d = FindDesign(kind == "Forms" ? db.forms : db.reports, designName_);
    ASSERT_NE(d, nullptr);
    const std::string info = bytes(cells[lv]);
    ASSERT_GE(info.size(), 32u);
    const uint32_t count = static_cast<uint8_t>(info[12]) | static_cast<uint8_t>(info[13]) << 8;
    std::multiset<std::string> listed;
    std::set<std::string> sections;
    bool grouped = false;
    size_t pos = 32;
    for (uint32_t k = 0; k < count; ++k) {
      ASSERT_LT(pos + 8, info.size());
      const int type = static_cast<uint8_t>(info[pos]);
      const std::string code = info.c_str() + pos + 8;
      pos += 8 + code.size() + 1;
      const std::string shown = info.c_str() + pos;
      pos += shown.size() + 1;
      const std::string controlName = shown.empty() ? code : shown;
      if (type >= 100 && type <= 130) listed.insert(std::to_string(type) + " " + controlName);
      if (type >= 152 && type <= 156) sections.insert(controlName);
      if (type == 157 || type == 158) grouped = true;
    }
    EXPECT_EQ(pos, info.size());
    // Group sections have no number a rule can name, so they are not read:
    // their controls are missing from a grouped report's reading.
    const std::multiset<std::string> ours = ControlsOf(*d);
    if (grouped) {
      EXPECT_TRUE(std::includes(listed.begin(), listed.end(), ours.begin(), ours.end()));
      EXPECT_LT(ours.size(), listed.size());
    } else {
      EXPECT_EQ(ours, listed);
    }
    std::set<std::string> ourSections;
    for (const auto& [number, section] : d->sections) ourSections.insert(TextProperty(section.properties, "Name"));
    EXPECT_EQ(ourSections, sections);
    ++checked;
  }
  EXPECT_EQ(checked, 6);
}

// What the designs of the sample visibly hold (their texts in the streams'
// bytes): record sources, captions, section numbers, control sources, row
// sources, formats, status bar texts and the captions of labels. The first form is stored in the
// older layout (0x13), "frmGSTCalculations" in the newer one (0x14).
TEST(AccessMdbLoader, StoredDesignsReadAsTheirStreamsShow) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  const DatabaseModel& db = Load("ASampleDatabase.accdb");
  struct Design {
    bool report;
    const char* name;
    const char* recordSource;
    const char* caption;
    std::vector<int> sections;
  };
  for (const Design& e : std::vector<Design>{
           {false, "frmAssetItemsDataForm", "Asset Items", "Asset Items", {0}},
           {false, "frmAssetInventory", "Asset Items", "Asset Inventory", {0, 1, 2}},
           {false, "frmGSTCalculations", "qryGSTCalculations", "GST Calculations", {0, 1, 2}},
           {true, "rptAssetListingInNumberOrder", "Asset Items", "Asset Listing In Number Order", {0, 1, 2, 3, 4}},
           {true, "rptGSTPaidByMonth", "qryGSTCalculations", "GST Paid By month", {0, 1, 2, 3, 4}},
       }) {
    SCOPED_TRACE(e.name);
    const DesignModel* d = FindDesign(e.report ? db.reports : db.forms, e.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(TextProperty(d->properties, "RecordSource"), e.recordSource);
    EXPECT_EQ(TextProperty(d->properties, "Caption"), e.caption);
    std::vector<int> numbers;
    for (const auto& [number, section] : d->sections) numbers.push_back(number);
    EXPECT_EQ(numbers, e.sections);
  }
  struct Control {
    const char* design;
    int section;
    const char* name;
    const char* property;
    const char* value;
  };
  for (const Control& e : std::vector<Control>{
           {"frmAssetItemsDataForm", 0, "InventoryNo", "ControlSource", "InventoryNo"},
           {"frmAssetItemsDataForm", 0, "Label1", "Caption", "InventoryNo"},
           {"frmAssetItemsDataForm", 0, "Label1", "ControlSource", "<none>"},
           {"frmAssetItemsDataForm", 0, "InventoryNo", "Caption", "<none>"},
           {"frmAssetItemsDataForm", 0, "Comments", "ControlType", "109"},
           {"frmAssetInventory", 0, "Asset Category", "RowSourceType", "Value List"},
           {"frmAssetInventory", 0, "Asset Category", "RowSource",
            "Computer Hardware;Computer Software;Office Furniture;General Equipment"},
           {"frmAssetInventory", 0, "Asset Category", "ControlType", "111"},
           {"frmGSTCalculations", 0, "GST", "ControlSource", "GST"},
           {"frmGSTCalculations", 0, "GST_Label", "Caption", "GST"},
           {"rptGSTPaidByMonth", 2, "GST Grand Total Sum", "ControlSource", "=Sum([GST])"},
           // Formats and status bar texts of text and combo boxes, in both
           // layouts; a box without them has the empty default.
           {"frmAssetInventory", 0, "Cost", "Format", "$#,##0.00;-$#,##0.00"},
           {"frmAssetInventory", 0, "Cost", "StatusBarText", "Records the purchase price of the asset"},
           {"frmAssetInventory", 0, "Acquired", "Format", ""},
           {"frmAssetInventory", 0, "Asset Category", "StatusBarText", "Records the asset type"},
           {"frmAssetInventory", 0, "Cost_Label", "Format", "<none>"},
           {"frmGSTCalculations", 0, "Cost", "Format", "$#,##0.00;-$#,##0.00"},
           {"frmGSTCalculations", 0, "Asset No", "Format", ""},
           {"frmGSTCalculations", 0, "Asset No", "StatusBarText", "Records the asset number"},
           {"frmGSTCalculations", 0, "GST", "StatusBarText", ""},
           {"rptAssetListingInNumberOrder", 4, "Text15", "Format", "Long Date"},
           {"rptAssetListingInNumberOrder", 4, "Text15", "ControlSource", "=Now()"},
           {"rptAssetListingInNumberOrder", 4, "Text16", "Format", ""},
       }) {
    SCOPED_TRACE(std::string(e.design) + " " + e.name + " " + e.property);
    const DesignModel* d = FindDesign(db.forms, e.design);
    if (!d) d = FindDesign(db.reports, e.design);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->sections.count(e.section));
    const ControlModel* found = nullptr;
    for (const ControlModel& c : d->sections.at(e.section).controls)
      if (TextProperty(c.properties, "Name") == e.name) found = &c;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(TextProperty(found->properties, e.property), e.value);
  }
}

TEST(AccessMdbLoader, DatesOutsideWhatMdbtoolsPrintsAreReadFromTheStoredNumber) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  // The rows say which years they hold.
  const TableModel& t = Load("DateTestDatabase.mdb").tables.at(0);
  ASSERT_GE(t.records.size(), 4u);
  auto year = [&](size_t row) { return std::stoi(DateText(t.records[row][1].ToDouble()).substr(0, 4)); };
  EXPECT_EQ(t.records[1][4].ToText(), "Year 9999");
  EXPECT_EQ(year(1), 9999);
  EXPECT_LT(year(2), 1900);
  EXPECT_LT(year(3), 1000);
}

TEST(AccessMdbLoader, QueriesCarryTheirStoredSqlAndProperties) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  const DatabaseModel& db = Load("nwind.mdb");
  // The stored definition rows as mdb-export prints them: every column
  // expression, table and condition of a query appears in its SQL.
  std::string rows = Command({"mdb-export", "-Q", "-d", "\x1f", Mdb("nwind.mdb").string(), "MSysQueries"});
  std::map<std::string, std::vector<std::vector<std::string>>> byId;
  for (const std::string& l : Lines(rows)) {
    std::vector<std::string> c = Split(l, '\x1f');
    c.resize(7);
    byId[c[0]].push_back(c);
  }
  int checked = 0;
  for (const QueryModel& q : db.queries) {
    if (q.name == "Alphabetical List of Products") {
      EXPECT_EQ(q.sql,
                "SELECT DISTINCTROW Products.*, Categories.CategoryName\r\n"
                "FROM Categories INNER JOIN Products ON Categories.CategoryID = Products.CategoryID\r\n"
                "WHERE (((Products.Discontinued)=No));\r\n");
      ++checked;
    }
    if (q.name == "Customers and Suppliers by City") {
      // mdb-queries cannot print a union query; this is the query's text
      // as Access shows it (its two SELECTs are stored whole, mdb-export
      // prints them as the rows of attribute 5).
      EXPECT_EQ(q.sql,
                "SELECT City, CompanyName, ContactName, \"Customers\" AS [Relationship] \r\n"
                "FROM Customers\r\n"
                "UNION SELECT City, CompanyName, ContactName, \"Suppliers\"\r\n"
                "FROM Suppliers\r\n"
                "ORDER BY City, CompanyName;\r\n");
      std::vector<std::string> fields;
      for (const FieldModel& f : q.fields) fields.push_back(f.name);
      EXPECT_EQ(fields, (std::vector<std::string>{"City", "CompanyName", "ContactName", "Relationship"}));
      ++checked;
    }
    const PropertyModel* sql = FindProperty(q.properties, "SQL");
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->value.ToText(), q.sql);
  }
  EXPECT_EQ(checked, 2);
  for (auto& [id, list] : byId) {
    // Find the query whose SQL holds this definition's first column.
    for (auto& c : list)
      if (c[1] == "6" && !c[5].empty()) {
        bool found = false;
        for (const QueryModel& q : db.queries) found = found || q.sql.find(Gbk(c[5])) != std::string::npos;
        EXPECT_TRUE(found) << c[5];
      }
  }
  const QueryModel* invoices = nullptr;
  for (const QueryModel& q : db.queries)
    if (q.name == "Invoices") invoices = &q;
  ASSERT_NE(invoices, nullptr);
  // As mdb-prop prints them.
  ASSERT_NE(FindProperty(invoices->properties, "OrderBy"), nullptr);
  EXPECT_EQ(FindProperty(invoices->properties, "OrderBy")->value.ToText(), "SHIPADDRESS");
  EXPECT_EQ(FindProperty(invoices->properties, "FilterOn")->value.type(), VariantType::kBool);
  EXPECT_EQ(FindProperty(invoices->properties, "RecordLocks")->value.ToInt32(), 0);
}

// Top-level items of a list (commas inside parentheses and quotes kept).
std::vector<std::string> TopLevelItems(const std::string& list) {
  std::vector<std::string> items;
  std::string item;
  int depth = 0;
  char quote = 0;
  for (char c : list) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '[') {
      quote = c == '[' ? ']' : c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.push_back(item);
      item.clear();
      continue;
    }
    item += c;
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

// mdb-queries prints a select query's columns (without their aliases), its
// tables (without the joins), its WHERE and ORDER BY on one line; where it
// prints columns, ours hold the same in the same order, the same tables,
// the same condition and ordering, and the same DISTINCT, DISTINCTROW or
// TOP. (It prints no columns for some queries, and a crosstab as a
// select: those are left out.)
TEST(AccessMdbLoader, QueriesHoldWhatMdbQueriesPrints) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  int compared = 0;
  for (const char* file : {"nwind.mdb", "ASampleDatabase.accdb"}) {
    for (const QueryModel& q : Load(file).queries) {
      SCOPED_TRACE(text::GbkToUtf8Lossy(q.name));
      const std::string printed = Command({"mdb-queries", Mdb(file).string(), text::GbkToUtf8Lossy(q.name)});
      std::smatch m;
      const std::regex shape("SELECT ((?:DISTINCTROW |DISTINCT |TOP \\d+ )?)(.*?) FROM ((?:\\[[^\\]]*\\],?)*) ?"
                             "(?:WHERE (.*?))? ?(?:ORDER BY (.*?))?\\s*");
      if (!std::regex_match(printed, m, shape) || m[2].length() == 0 || q.sql.rfind("TRANSFORM", 0) == 0) continue;
      const std::string sql = Gbk(q.sql);
      const size_t select = sql.find("SELECT "), from = sql.find("\r\nFROM ");
      ASSERT_NE(select, std::string::npos);
      ASSERT_NE(from, std::string::npos);
      const std::vector<std::string> columns = TopLevelItems(m[2]);
      // It prints one of DISTINCTROW and TOP where both are set.
      const size_t firstColumn = sql.find(Gbk(columns.at(0)), select);
      EXPECT_NE(sql.substr(select, firstColumn - select).find(Gbk(m[1])), std::string::npos) << m[1];
      size_t at = select;
      for (const std::string& column : columns) {
        at = sql.find(Gbk(column), at);
        ASSERT_LT(at, from) << column;
        at += column.size();
      }
      // The FROM line's words, each table name alone between separators.
      std::string fromLine = sql.substr(from, sql.find("\r\n", from + 2) - from) + " ";
      for (char& c : fromLine)
        if (c == '(' || c == ')' || c == ';' || c == ',' || c == '\r' || c == '\n') c = ' ';
      for (const std::string& table : TopLevelItems(m[3])) {
        const std::string name = Gbk(table.substr(1, table.size() - 2));
        EXPECT_TRUE(fromLine.find("[" + name + "]") != std::string::npos || fromLine.find(" " + name + " ") != std::string::npos)
            << name;
      }
      if (m[4].matched) {
        const size_t where = sql.find("\r\nWHERE " + Gbk(m[4]));
        ASSERT_NE(where, std::string::npos) << m[4];
        const char after = sql[where + 8 + Gbk(m[4]).size()];
        EXPECT_TRUE(after == '\r' || after == ';') << m[4];
      }
      if (m[5].matched) {
        // It prints the first ordering only.
        std::string orderBy = std::regex_replace(std::string(m[5]), std::regex(" DESCENDING"), " DESC");
        EXPECT_NE(sql.find("\r\nORDER BY " + Gbk(orderBy)), std::string::npos) << orderBy;
      }
      ++compared;
    }
  }
  EXPECT_GE(compared, 15);
}

// A query's columns have the type and size of the fields they come from,
// as mdb-schema prints those (Order Details: OrderID Long Integer,
// UnitPrice Currency, Quantity Integer, Discount Single; Products:
// ProductName Text (40); Categories: CategoryName Text (15)), through other
// queries too; CCur makes a currency, and what cannot be known (Year()) is
// no type at all rather than Text.
TEST(AccessMdbLoader, QueryFieldsTakeTheTypesOfTheirSources) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  const DatabaseModel& db = Load("nwind.mdb");
  const auto field = [&](const char* query, const char* name) -> std::pair<int32_t, int32_t> {
    for (const QueryModel& q : db.queries) {
      if (q.name != query) continue;
      for (const FieldModel& f : q.fields)
        if (f.name == name) return {f.type, f.size};
      ADD_FAILURE() << query << " has no field " << name;
      return {-1, -1};
    }
    ADD_FAILURE() << "no query " << query;
    return {-1, -1};
  };
  const struct {
    const char* query;
    const char* field;
    std::pair<int32_t, int32_t> typeAndSize;
  } cases[] = {
      {"Order Subtotals", "OrderID", {4, 4}},
      {"Order Subtotals", "Subtotal", {5, 8}},
      {"Order Details Extended", "ProductID", {4, 4}},
      {"Order Details Extended", "ProductName", {10, 40}},
      {"Order Details Extended", "UnitPrice", {5, 8}},
      {"Order Details Extended", "Quantity", {3, 2}},
      {"Order Details Extended", "Discount", {6, 4}},
      {"Order Details Extended", "ExtendedPrice", {5, 8}},
      {"Products by Category", "CategoryName", {10, 15}},
      {"Products by Category", "Discontinued", {1, 1}},
      {"Category Sales for 1995", "CategoryName", {10, 15}},  // through Product Sales for 1995
      {"Category Sales for 1995", "CategorySales", {5, 8}},
      {"Employee Sales by Country", "SaleAmount", {5, 8}},    // through Order Subtotals
      {"Quarterly Orders by Product", "ProductName", {10, 40}},
      {"Quarterly Orders by Product", "OrderYear", {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(field(c.query, c.field), c.typeAndSize) << c.query << "." << c.field;
}

TEST(AccessMdbLoader, TableAndFieldPropertiesAreThoseMdbPropPrints) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  const DatabaseModel& db = Load("nwind.mdb");
  const TableModel* shippers = nullptr;
  for (const TableModel& t : db.tables)
    if (t.name == "Shippers") shippers = &t;
  ASSERT_NE(shippers, nullptr);
  std::string out = Command({"mdb-prop", Mdb("nwind.mdb").string(), "Shippers"});
  // Blocks: "name: (none)" for the table, then one per field.
  const PropertyList* list = nullptr;
  int compared = 0;
  for (const std::string& l : Lines(out)) {
    if (l.compare(0, 6, "name: ") == 0) {
      std::string n = l.substr(6);
      list = n == "(none)" ? &shippers->properties : nullptr;
      for (const FieldModel& f : shippers->fields)
        if (f.name == n) list = &f.properties;
      ASSERT_NE(list, nullptr) << l;
      continue;
    }
    size_t colon = l.find(": ");
    ASSERT_NE(colon, std::string::npos);
    std::string key = l.substr(1, colon - 1), value = l.substr(colon + 2);
    const PropertyModel* p = FindProperty(*list, key);
    ASSERT_NE(p, nullptr) << key;
    std::string ours = p->value.type() == VariantType::kBool ? (p->value.ToBool() ? "yes" : "no") : p->value.ToText();
    EXPECT_EQ(ours, Gbk(value)) << key;
    ++compared;
  }
  EXPECT_GT(compared, 15);
}

// Cut, padded and nonsensical design streams: "cannot read", never a crash.
TEST(AccessMdbLoader, MalformedDesignStreamsCannotBeRead) {
  // A whole small form in the older layout: header, form type 150, a
  // record source, a list of one detail section with one text box.
  auto u16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += std::string{c, '\0'};
    return out;
  };
  const std::string good = std::string("\x13\0\x13\0\0\0\0\0\x96\0", 10) + "\xdc\x04" + u16("T1") +
                           std::string("\xff\x01\0\x98\0\xff\x01\0\x6d\0", 10) + "\xdc\x02" + u16("A") + "\xfd";
  DesignModel d;
  d.name = "F";
  std::string error;
  ASSERT_TRUE(ReadDesignBlob(good, kDesignForm, d, &error)) << error;
  EXPECT_EQ(d.name, "F");
  EXPECT_EQ(TextProperty(d.properties, "RecordSource"), "T1");
  ASSERT_EQ(d.sections.count(0), 1u);
  ASSERT_EQ(d.sections.at(0).controls.size(), 1u);
  EXPECT_EQ(TextProperty(d.sections.at(0).controls[0].properties, "Name"), "A");
  for (size_t cut = 0; cut < good.size(); ++cut) {
    DesignModel out;
    error.clear();
    EXPECT_FALSE(ReadDesignBlob(good.substr(0, cut), kDesignForm, out, &error)) << cut;
    EXPECT_EQ(error.rfind("cannot read the design", 0), 0u) << error;
    EXPECT_TRUE(out.sections.empty());
  }
  EXPECT_FALSE(ReadDesignBlob(good + "x", kDesignForm, d, &error));         // bytes after the design
  EXPECT_FALSE(ReadDesignBlob(good, kDesignReport, d, &error));             // a form where a report is due
  std::string other = good;
  other[0] = '\x12';
  EXPECT_FALSE(ReadDesignBlob(other, kDesignForm, d, &error));              // an unknown layout
  std::string deep = std::string("\x13\0\x13\0\0\0\0\0", 8);
  for (int i = 0; i < 10000; ++i) deep += std::string("\x64\0\xfe", 3);  // labels attached without end
  EXPECT_FALSE(ReadDesignBlob(deep, kDesignForm, d, &error));
  EXPECT_NE(error.find("nested"), std::string::npos) << error;
  std::string longValue = good;
  longValue.insert(10, std::string("\xdd\xff\xff\xff", 4));               // a 65535-byte caption that is not there
  EXPECT_FALSE(ReadDesignBlob(longValue, kDesignForm, d, &error));
  std::vector<std::pair<std::string, uint32_t>> entries;
  EXPECT_FALSE(ReadDirData(std::string("\0\0\0\0\x04\x40", 6), entries, &error));
  EXPECT_FALSE(ReadDirData(std::string("\0\0\0\0\x05\x04\0\0\0\0", 10), entries, &error));
  EXPECT_TRUE(ReadDirData(std::string("\0\0\0\0\x04\x06" "F\0\x07\0\0\0", 12), entries, &error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "F");
  EXPECT_EQ(entries[0].second, 7u);
  // Names are UTF-16LE, given as GBK: U+4E2D, then a character outside GBK
  // (a surrogate pair) and a lone surrogate, each one "?".
  EXPECT_TRUE(ReadDirData(std::string("\0\0\0\0\x04\x0c" "\x2d\x4e\x3d\xd8\x00\xde\x00\xd8" "\x02\0\0\0", 18), entries,
                          &error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "\xd6\xd0??");
  EXPECT_EQ(entries[0].second, 2u);
}

TEST(AccessMdbLoader, BadFilesAreRefusedWithoutACrash) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  velmora::test::TempRoot root;
  fsys::path dir = root.root() / "bad";
  fsys::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  std::ifstream in(Mdb("nwind.mdb"), std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DatabaseModel db;
  db.tables.push_back({});
  std::string error;
  EXPECT_FALSE(LoadDatabaseFile(write("text.mdb", "This is not a database.\r\n"), db, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(LoadDatabaseFile(write("empty.mdb", ""), db, &error));
  EXPECT_FALSE(LoadDatabaseFile(dir / "missing.mdb", db, &error));
  EXPECT_FALSE(LoadDatabaseFile(dir, db, &error));
  // A refused file leaves the model as it was.
  EXPECT_EQ(db.tables.size(), 1u);
  // A damaged file on which mdbtools' library crashes: refused, and this
  // process lives on.
  EXPECT_FALSE(LoadDatabaseFile(velmora::test::SourceDir() / "tests/fuzz/access_mdb_loader/seeds/crashes_mdbtools.mdb", db,
                                &error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  // Cut files: refused, or read as far as the pages reach; never a crash.
  for (size_t size : {size_t{100}, size_t{2048}, size_t{4096}, size_t{4096 * 3 + 17}, size_t{65536}, whole.size() / 2}) {
    DatabaseModel cut;
    bool ok = LoadDatabaseFile(write("cut.mdb", whole.substr(0, size)), cut, &error);
    if (ok) {
      EXPECT_LE(cut.tables.size(), 9u) << size;
    }
  }
}

}  // namespace
}  // namespace platform::automation::access
