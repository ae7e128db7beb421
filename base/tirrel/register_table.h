// CQbxRegisterTable: keys and typed values of the registry store
// (platform/registry), the library's own settings key
// "Software\qbxsettings\<section>", the ODBC driver keys and the user's
// shell folders. CQbxRegisterTableValue: a value's bytes and type.
//
// A true result means the registry call succeeded. Returned texts come from
// the library-wide pool (valid for the next 30 pooled results; copy them).
// Key paths are split at "\" GBK-aware. Access masks are passed through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/tirrel/qbx_memory_ptr.h"
#include "base/tirrel/tirrel_export.h"
#include "platform/registry/registry.h"

// Root keys by number (CQbxRegisterTable::GetHKEY); any other value: null.
enum EQbxRegRootKey {
  QBX_REG_CLASSES_ROOT = 0x10000,
  QBX_REG_CURRENT_USER = 0x10001,
  QBX_REG_LOCAL_MACHINE = 0x10002,
  QBX_REG_USERS = 0x10003,
  QBX_REG_CURRENT_CONFIG = 0x10004,
};

class TIRREL_API CQbxRegisterTableValue {
 public:
  CQbxRegisterTableValue();  // empty block, type -1
  CQbxRegisterTableValue(const CQbxRegisterTableValue& other);
  ~CQbxRegisterTableValue() {}
  // Copies data, data size and type (nothing for self-assignment).
  CQbxRegisterTableValue& operator=(const CQbxRegisterTableValue& other);

  bool IsNULL() const { return m_Type == -1; }
  bool IsString() const { return m_Type == 1; }
  bool IsBinary() const { return m_Type == 3; }
  bool IsDWORD() const { return m_Type == 4; }
  int32_t GetType() const { return m_Type; }
  int32_t SetType(int32_t type) { return m_Type = type; }
  const void* GetDataPtr() const { return m_Data.GetBuffer(); }
  int GetDataSize() const { return m_Data.GetSize(); }
  // Stores the bytes (block grown and zero-filled as needed); true when the
  // stored size is at least length.
  bool SetData(const void* data, int length);
  void Free() { m_Data.FreeBuffer(); }  // the type stays
  void Clear();                          // type -1, buffer zero-filled

  // "REG_SZ", "REG_DWORD", ... "EMPTY" for -1, "Unknown" otherwise.
  static const char* GetTypeString(int32_t type);
  const char* GetTypeString() const { return GetTypeString(m_Type); }
  // Message box listing the type numbers.
  static void ShowAllTypeValue();

 private:
  CQbxMemoryPtr m_Data;
  int32_t m_Type;
};

class TIRREL_API CQbxRegisterTable {
 public:
  using HKEY = platform::registry::HKEY;

  CQbxRegisterTable();
  ~CQbxRegisterTable() {}
  CQbxRegisterTable& operator=(const CQbxRegisterTable& other) = default;

  static HKEY GetHKEY(EQbxRegRootKey root);
  void SetMainWinApp(void* app) { m_App = app; }
  void* GetMainWinApp() const { return m_App; }
  int32_t GetLastError() const { return m_LastError; }

  // With create, CreateKey first; then opens. The key, or null (0).
  HKEY OpenKey(HKEY root, const char* subkey, uint32_t access, bool create);
  // Creates missing parents first, then the key (closed again).
  bool CreateKey(HKEY root, const char* subkey, const char* className, uint32_t options, uint32_t access,
                 void* security, uint32_t* disposition);
  bool CloseKey(HKEY key);
  // Writes the key and its subtree as a ".reg" export.
  bool SaveKeyToFile(HKEY key, const char* file, void* security);

  // REG_SZ only (REG_EXPAND_SZ and other types give false / "").
  bool GetStringValue(HKEY key, const char* name, std::string& out);
  const char* GetStringValue(HKEY key, const char* name);
  bool SetStringValue(HKEY key, const char* name, const char* text);
  bool GetUnsignedLong(HKEY key, const char* name, uint32_t* out);
  uint32_t GetUnsignedLong(HKEY key, const char* name, uint32_t defaultValue);
  bool SetUnsignedLongValue(HKEY key, const char* name, int32_t value);
  // Grows the block to the value's size + 32 bytes, zeroed; REG_BINARY
  // only sets the data size and gives true.
  bool GetBinaryValue(HKEY key, const char* name, CQbxMemoryPtr& block);
  bool SetBinaryValue(HKEY key, const char* name, const void* data, int length);
  bool GetValue(HKEY key, const char* name, CQbxRegisterTableValue& value);
  bool SetValue(HKEY key, const char* name, CQbxRegisterTableValue& value);
  bool DeleteValue(HKEY key, const char* name);
  // The value names of the key (created when missing); their count.
  int GetKeyValueNameList(HKEY root, const char* subkey, std::vector<std::string>& list);

  static const char* GetODBCMainString() { return "SOFTWARE\\ODBC"; }
  static const char* GetODBCDSNString() { return "SOFTWARE\\ODBC\\ODBC.INI"; }
  static const char* GetODBCInstallString() { return "SOFTWARE\\ODBC\\ODBCINST.INI"; }
  const char* GetODBCInstalledDriversString();
  // The last driver name (as enumerated) holding "MICROSOFT" and, after its
  // first character, "ACCESS"; "" when none.
  const char* GetMSAccessDriverName();
  HKEY GetMSAccessDriverConfigKey();
  const char* GetMSAccessDriverConfigString(const char* name);
  const char* GetCurrentUserShellFolders(const char* name);
  const char* GetMySettingValue(const char* section, const char* name, bool machine);
  const char* SetMySettingValue(const char* section, const char* name, const char* value, bool machine);

 protected:
  // The text before the last "\" found above position 0; "" otherwise.
  const char* ParentKeyString(const char* path);

 private:
  HKEY m_ClassesRoot;
  HKEY m_CurrentUser;
  HKEY m_LocalMachine;
  HKEY m_Users;
  HKEY m_CurrentConfig;
  int32_t m_LastError;
  void* m_App;
  HKEY m_NoKey;
};
