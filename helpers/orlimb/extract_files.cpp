/*
 * Reads the pack's tables into records_ and then unpacks by them, so ExtractAll needs a successful
 * ReadTable before it; without one it hands on an empty table.
 */
#include "helpers/orlimb/extract_files.h"

#include "platform/fs/fs.h"

namespace orlimb {

bool CExtractFiles::ReadTable() {
  records_.clear();
  return platform::fs::Exists(pack_.packPath()) && pack_.ReadTable(records_);
}

bool CExtractFiles::ExtractAll(std::string_view destination) {
  if (destination.empty()) return false;
  squale::UnpackRules rules;
  rules.checkTopName = false;
  rules.mergeFirstFolder = false;
  rules.skipUncreatable = false;
  pack_.SetUnpack(rules, std::string(destination), "");
  return pack_.ExtractAll(records_, destination);
}

}  // namespace orlimb
