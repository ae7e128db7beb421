// Named-constant tables: the names that Office rule texts may use for the
// numbers an automation interface reports (enumeration members such as
// "msoGradientHorizontal", dialog words such as "横向").
//
// A table is a static array of rows {group, name, value text} ended by a
// row whose name is null. A CNamedConstTable is bound to one array and
// restricted to one group; a lookup scans the rows in stored order and the
// first row with the name (ASCII letters without regard to case) in that
// group wins. A name that is not there is no error: GetLong then reads the
// name itself as a number, so a rule may also give the number ("-4105"),
// and a word that is in no row gives 0.
//
// The shared Office table (groups 1000..1019) and the spreadsheet table
// (groups 3000..3006) are below; graders with tables of their own bind
// them the same way. Only CheckPair (a self test) shows a box.
#pragma once

#include <cstdint>

namespace office {

struct SNamedConstRow {
  int32_t group;
  const char* name;  // GBK; null ends the table
  const char* value;  // decimal text
};

class CNamedConstTable {
 public:
  // Binds the default three-row table when no table has been bound yet in
  // the library.
  CNamedConstTable();

  void Bind(const SNamedConstRow* rows);
  bool SetGroup(int32_t group);

  // The first row of the group with this name; null when none.
  const SNamedConstRow* FindRow(const char* name) const;
  // The first row of the group whose value reads as this number; null when
  // none (for turning a reported number back into a name).
  const SNamedConstRow* FindValue(int32_t value) const;
  const char* GetValueText(const char* name) const;
  // The row's value read as an integer; without a row, the name read as one.
  int32_t GetLong(const char* name) const;
  // GetLong(name) and number agree within (100 - |percent|) % of the larger
  // magnitude (percent 100: equal).
  bool EqualsNear(const char* name, int32_t number, int32_t percent) const;
  // GetLong(name) and truth agree on being zero or not.
  bool EqualsBool(const char* name, int truth) const;
  // Self test: the box "不匹配的名称和值：《name》--《expected》" when the
  // name's value text is missing or differs from expected (ignoring case).
  void CheckPair(const char* name, const char* expected) const;

  const SNamedConstRow* m_pRows = nullptr;
  int32_t m_Group = 0;
  bool m_bFlag = false;
};

// The rows of the shared Office table, of the spreadsheet table and the
// default table (each ended by a null name).
extern const SNamedConstRow g_MsoConstRows[];
extern const SNamedConstRow g_ExcelConstRows[];
extern const SNamedConstRow g_DefaultConstRows[];

// The shared Office table; without a group it finds nothing.
class CMsoConstTable : public CNamedConstTable {
 public:
  CMsoConstTable();
};

// The shared Office table restricted to one group (1000..1019).
class CMsoConstGroup : public CMsoConstTable {
 public:
  explicit CMsoConstGroup(int32_t group);
};

// The spreadsheet table, optionally restricted to one group (3000..3006).
class CExcelConstTable : public CNamedConstTable {
 public:
  CExcelConstTable();
  explicit CExcelConstTable(int32_t group);
};

// The Office group tables a grader reads, built once per library.
class CMsoConstTableSet {
 public:
  CMsoConstGroup m_ShapeType{1010};
  CMsoConstGroup m_GradientStyle{1003};
  CMsoConstGroup m_GradientColorType{1002};
  CMsoConstTable m_AllConstants;
  CMsoConstGroup m_PresetTexture{1004};
  CMsoConstGroup m_Bool{1000};
  CMsoConstGroup m_Pattern{1005};
  CMsoConstGroup m_TextureType{1006};
  CMsoConstGroup m_FillType{1007};
  CMsoConstGroup m_HyperlinkType{1008};
  CMsoConstGroup m_BlackWhiteMode{1009};
  CMsoConstGroup m_Orientation{1001};
  CMsoConstGroup m_PresetGradient{1011};
  CMsoConstGroup m_LineStyle{1012};
  CMsoConstGroup m_DashStyle{1013};
  CMsoConstGroup m_ArrowheadWidth{1014};
  CMsoConstGroup m_ArrowheadStyle{1015};
  CMsoConstGroup m_ArrowheadLength{1016};
  CMsoConstGroup m_VerticalAnchor{1017};
  CMsoConstGroup m_HorizontalAnchor{1018};
  CMsoConstGroup m_TextOrientation{1019};
};

// The library's table set.
extern const CMsoConstTableSet g_MsoConstTableSet;

// The spreadsheet grader's self test: seven known pairs, a box for each
// that does not match.
void TestExcelConstTables();

}  // namespace office
