// CQbxArgumentsList: a named argument list with an ID (0 until set).
#pragma once

#include <cstdint>

#include "base/tirrel/qbx_string.h"
#include "base/tirrel/qbx_string_link_queue.h"
#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxArgumentsList {
 public:
  CQbxArgumentsList();
  ~CQbxArgumentsList();

  const char* GetName() const { return m_Name.c_str(); }
  const char* SetName(const char* name);
  int GetID() const { return m_ID; }
  int SetID(int id);

  bool AppendItem(const char* text);
  const char* GetItem(int index) const;  // null out of range
  // Sets argument i, appending empty arguments until it exists; null for a
  // negative index.
  const char* SetItem(int index, const char* text);
  int GetCount() const;

  CQbxArgumentsList& operator=(const CQbxArgumentsList& other);

  // "Name=%s ID=%d\r\nArgumes:\r\n" followed by the argument list's dump.
  const char* Dump(bool show);

 private:
  CQbxString m_Name;
  int32_t m_ID;
  CQbxStringLinkQueue m_Arguments;
};
