/*
 * Keeps a name and an ID beside a string queue that holds the arguments, and turns null argument
 * texts into empty ones before they reach the queue. Setting an argument past the end first grows
 * the list.
 */
#include "base/tirrel/qbx_arguments_list.h"

#include <string>

#include "base/tirrel/tirrel_text.h"

CQbxArgumentsList::CQbxArgumentsList() : m_ID(0) { m_Name.SetData(""); }

CQbxArgumentsList::~CQbxArgumentsList() {}

const char* CQbxArgumentsList::SetName(const char* name) {
  m_Name.SetData(name);
  return m_Name.c_str();
}

int CQbxArgumentsList::SetID(int id) {
  m_ID = id;
  return m_ID;
}

bool CQbxArgumentsList::AppendItem(const char* text) { return m_Arguments.AppendItem(text ? text : "") != nullptr; }

const char* CQbxArgumentsList::GetItem(int index) const { return m_Arguments.GetItem(index); }

const char* CQbxArgumentsList::SetItem(int index, const char* text) {
  if (index < 0) return nullptr;
  // Index 3 in a list of one appends empty arguments 1, 2 and 3, then sets the last. If an append
  // fails, those already added stay.
  while (m_Arguments.GetCount() <= index)
    if (!m_Arguments.AppendItem("")) return nullptr;
  return m_Arguments.SetItem(index, text ? text : "");
}

int CQbxArgumentsList::GetCount() const { return m_Arguments.GetCount(); }

CQbxArgumentsList& CQbxArgumentsList::operator=(const CQbxArgumentsList& other) {
  if (this == &other) return *this;
  m_Name = other.m_Name;
  m_ID = other.m_ID;
  m_Arguments = other.m_Arguments;
  return *this;
}

const char* CQbxArgumentsList::Dump(bool show) {
  std::string text = tirrel::FormatText("Name=%s ID=%d\r\nArgumes:\r\n", m_Name.c_str() ? m_Name.c_str() : "", m_ID);
  text += m_Arguments.Dump(false);
  return tirrel::PooledDump(text, show);
}
