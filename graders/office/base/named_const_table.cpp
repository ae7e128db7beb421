/*
 * Looks up Office and spreadsheet constants by name or number in static row arrays. Bind picks the
 * array and SetGroup the group; FindRow then does the name scan on which GetValueText, GetLong,
 * the comparisons and CheckPair rest. The derived constructors bind first and set the group after,
 * and the global table set is built from them.
 */
#include "graders/office/base/named_const_table.h"

#include <string>

#include "foundation/text/number_format.h"
#include "graders/office/base/value_conversions.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace office {

namespace {
// Some table has been bound in this library.
bool s_bTableBound = false;
}  // namespace

const CMsoConstTableSet g_MsoConstTableSet;

// Once a table has been bound anywhere, a bare table starts without rows and its lookups find
// nothing until Bind is called.
CNamedConstTable::CNamedConstTable() {
  if (!s_bTableBound) m_pRows = g_DefaultConstRows;
}

// Keeps the pointer and copies nothing, so the array must outlive the table and end with a null
// name.
void CNamedConstTable::Bind(const SNamedConstRow* rows) {
  m_pRows = rows;
  s_bTableBound = true;
}

bool CNamedConstTable::SetGroup(int32_t group) {
  m_Group = group;
  return true;
}

const SNamedConstRow* CNamedConstTable::FindRow(const char* name) const {
  if (!m_pRows || !name) return nullptr;
  for (const SNamedConstRow* row = m_pRows; row->name; ++row) {
    if (platform::text::EqualsNoCase(row->name, name) && row->group == m_Group) return row;
  }
  return nullptr;
}

const SNamedConstRow* CNamedConstTable::FindValue(int32_t value) const {
  if (!m_pRows) return nullptr;
  for (const SNamedConstRow* row = m_pRows; row->name; ++row) {
    // Values are compared as numbers, so a stored text " 6" matches 6.
    if (row->group == m_Group && foundation::ParseLong(row->value) == value) return row;
  }
  return nullptr;
}

const char* CNamedConstTable::GetValueText(const char* name) const {
  const SNamedConstRow* row = FindRow(name);
  return row ? row->value : nullptr;
}

int32_t CNamedConstTable::GetLong(const char* name) const {
  const char* value = GetValueText(name);
  // "-4105" has no row and is read as the number itself; a null name is read as empty text.
  return foundation::ParseLong(value ? value : (name ? name : ""));
}

bool CNamedConstTable::EqualsNear(const char* name, int32_t number, int32_t percent) const {
  return IsNearLong(number, GetLong(name), percent);
}

// Only zero against nonzero counts, so -1 agrees with 1.
bool CNamedConstTable::EqualsBool(const char* name, int truth) const { return (GetLong(name) != 0) == (truth != 0); }

void CNamedConstTable::CheckPair(const char* name, const char* expected) const {
  const char* value = GetValueText(name);
  if (value && platform::text::EqualsNoCase(value, expected ? expected : "")) return;
  std::string text = std::string("不匹配的名称和值：《") + (name ? name : "") + "》--《" + (expected ? expected : "") + "》";
  platform::ui::MessageBox(text, "", platform::ui::MB_OK);
}

CMsoConstTable::CMsoConstTable() { Bind(g_MsoConstRows); }

CMsoConstGroup::CMsoConstGroup(int32_t group) { SetGroup(group); }

CExcelConstTable::CExcelConstTable() { Bind(g_ExcelConstRows); }

CExcelConstTable::CExcelConstTable(int32_t group) : CExcelConstTable() { SetGroup(group); }

void TestExcelConstTables() {
  struct Pair {
    int32_t group;
    const char* name;
    const char* value;
  };
  static constexpr Pair kPairs[] = {{3001, "自动", "-4105"}, {3005, "单线", "1"},        {3004, "xlHairline", "1"},
                                    {3002, "深红", "9"},     {3000, "xlR1C1", "-4150"}, {3006, "xlPatternAutomatic", "-4105"},
                                    {3003, "会计用双线", "5"}};
  // The pairs take one name from each group 3000 to 3006.
  for (const Pair& pair : kPairs) CExcelConstTable(pair.group).CheckPair(pair.name, pair.value);
}

}  // namespace office
