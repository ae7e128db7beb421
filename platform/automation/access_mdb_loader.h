// Reads an Access database file (.mdb, Jet 3/4, or .accdb) into the
// database model through mdbtools' library: user tables with their fields
// (data access type codes and sizes), field and table properties, indexes
// and keys, every record; queries with their SQL text rebuilt in Access's
// layout from the stored query definition (access_query_sql.h), their
// output fields and properties; the names of
// the forms and reports, and their designs where the file stores them in
// "MSysAccessStorage" streams that read whole (access_design_blob.h).
//
// The file is read only, never written. Since mdbtools' library can crash
// or loop on some damaged files, a child process reads the file first; a
// file that kills the child or outlasts kReadTimeLimit is refused. A file that is no database, or
// whose catalogue cannot be read, gives false with a message; nothing of
// a partial reading is kept then. Memo texts are read whole; other values
// go through fixed buffers of kMaxValueBytes, more than any of their types
// holds. OLE objects read as null: the graders turn a byte array into text
// exactly as they turn a null (the text they already had).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/automation/access_model.h"
#include "platform/automation/access_query_sql.h"

namespace platform::automation::access {

inline constexpr size_t kMaxValueBytes = 64 * 1024;
inline constexpr std::chrono::seconds kReadTimeLimit{120};

bool LoadDatabaseFile(const std::filesystem::path& file, DatabaseModel& out, std::string* error);

}  // namespace platform::automation::access
