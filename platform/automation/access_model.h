// The database model behind the simulated Access server: what a database
// file holds, as the data access objects and Access's design objects show
// it.
//
// Texts are GBK. Field types and sizes are the data access codes (text 10
// with its size in characters, long integer 4 with size 4, decimal 20 with
// size 16, ...). Properties keep the automation type a real database gives
// them (booleans as bool, numbers as integers, texts as text). Records hold
// one value per field in field order.
//
// Forms and reports hold what the file's stored designs give with
// certainty (access_design_blob.h: Access 2007 and later) or what a design
// source (DesignSource) fills; a form or report whose design was not read
// cannot be opened ("cannot read the design").
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/variant.h"

namespace platform::automation::access {

struct PropertyModel {
  std::string name;
  Variant value;
};
using PropertyList = std::vector<PropertyModel>;

// The first property called exactly name; null when there is none.
const PropertyModel* FindProperty(const PropertyList& list, const std::string& name);

struct FieldModel {
  std::string name;
  int32_t type = 10;  // data access type code
  int32_t size = 0;
  PropertyList properties;
};

struct IndexModel {
  std::string name;
  bool primary = false;
  bool unique = false;
  bool foreign = false;  // kept for a relationship
  std::vector<std::string> fields;
};

struct TableModel {
  std::string name;
  std::vector<FieldModel> fields;
  std::vector<IndexModel> indexes;
  PropertyList properties;
  std::vector<std::vector<Variant>> records;
};

struct QueryModel {
  std::string name;
  std::string sql;  // in Access's layout, rebuilt from the stored definition
  std::vector<FieldModel> fields;  // the output columns (names only)
  PropertyList properties;  // "SQL" and the stored datasheet settings
};

struct ControlModel {
  PropertyList properties;  // "Name" among them
};

struct SectionModel {
  PropertyList properties;
  std::vector<ControlModel> controls;
};

// A form or a report in design view.
struct DesignModel {
  std::string name;
  PropertyList properties;             // "RecordSource" among them
  std::map<int, SectionModel> sections;  // by section number (0 detail)
};

struct DatabaseModel {
  std::string path;
  std::vector<TableModel> tables;  // user tables, in catalogue order
  std::vector<QueryModel> queries;
  std::vector<DesignModel> forms;
  std::vector<DesignModel> reports;
  // Names of the forms and reports the file holds, designs read or not.
  std::vector<std::string> formNames;
  std::vector<std::string> reportNames;
};

// Gives the designs of a database's forms and reports where some reader
// can; tests install one that fills designs of their own.
using DesignSource = std::function<void(DatabaseModel&)>;

struct AccessAppModel {
  std::set<std::string> failingMembers;  // members that raise, by name
  DesignSource designSource;             // none: only the stored designs read
  int created = 0;                       // applications created
  int quits = 0;                         // Quit calls
};

// The process-wide application state; tests reset it.
AccessAppModel& RunningAccessApp();
void ResetRunningAccessApp();

}  // namespace platform::automation::access
