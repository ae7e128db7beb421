// CQbxMultiLineText: a text cut into lines at every CR LF pair. Empty lines
// between two pairs stay; a final CR LF adds no empty last line; a lone CR
// or LF stays inside its line.
#pragma once

#include "base/tirrel/tirrel_export.h"

class CQbxStringLinkQueue;

class TIRREL_API CQbxMultiLineText {
 public:
  CQbxMultiLineText();
  CQbxMultiLineText(const CQbxMultiLineText& other);
  ~CQbxMultiLineText();

  // Replaces the lines (null or "" gives none); false only when no working
  // copy can be made.
  bool SetData(const char* text);
  int GetCount() const;
  const char* GetItem(int index) const;  // null out of range

  CQbxMultiLineText& operator=(const CQbxMultiLineText& other);
  const char* Dump(bool show);  // the line list's dump

 private:
  CQbxStringLinkQueue* m_Lines;
};
