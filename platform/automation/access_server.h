// The simulated Access as an automation server ("Access.Application") over
// a database model read from the candidate's file (access_mdb_loader.h)
// and the running application's state (access_model.h).
//
// Members carry the dispatch ids of Access's and the data access objects'
// type libraries and their names: the application's OpenCurrentDatabase
// 2140, CurrentDb 2049, DoCmd 2025, Forms 2002, Reports 2003, Quit 2016;
// DoCmd's OpenForm 1019, OpenQuery 1020, OpenReport 1039; a form's or
// report's Section 2088, Properties 2091, Name 0x80010000, RecordSource
// 156; a section's Controls 2190; Access collections' Count 2001; the
// database's TableDefs 0 and QueryDefs 0x6003000A; data access
// collections' Count 0x60020000 (a 16-bit integer); a table's Fields 0,
// Name 0x60030006, RecordCount 0x6003000F, Indexes 0x60030011,
// OpenRecordset 0x60030012, Properties 10; a query's Fields 0x6003000F;
// a field's Type 0x60030001, Name 0x60030003, Size 0x60030005; an index's
// Primary 0x6003000B and Fields 0x6003000E; a property's Name 0x60030002
// and Value 0; a recordset's GetRows 156. Collections take a 0-based index
// or a name; Item is member 0.
//
// GetRows(n) returns the next n rows (fewer at the end) as one array of
// fields × rows, the field index running fastest: element p + r × fields
// is field p of row r.
//
// OpenCurrentDatabase on a file that is no readable database raises
// kErrorException and leaves no current database (CurrentDb is empty).
// A file opened again unchanged (same size and modification time) is not
// read again.
// Forms and reports open only where the file's stored design was read or a
// design source gave it;
// otherwise OpenForm/OpenReport raise kErrorException ("cannot read the
// design"). Nothing is ever written to the database file.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::access {

inline constexpr char kApplicationProgId[] = "Access.Application";

std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers();

}  // namespace platform::automation::access
