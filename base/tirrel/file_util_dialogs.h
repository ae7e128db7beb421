// The two dialogs of CQbxFunction, as logic that runs without a window:
// CQbxCopyFilesDlg runs a tree copy inside a modal progress window
// (platform::ui::RunModal) and closes with OK when it succeeded;
// CQbxNameValueDlg edits a caller's name/value list, every change made at
// once in that list (so changes survive Cancel). Internal to Tirrel.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/tirrel/qbx_ctrl_vc.h"

class CQbxNameStringQueue;

class CQbxCopyFilesDlg {
 public:
  CQbxCopyFilesDlg(std::string source, std::string target, std::string text, std::string title);
  // IDOK when the copy succeeded, IDCANCEL otherwise.
  int DoModal();

 private:
  CQbxCtrlVC m_Progress;
  std::string m_Source, m_Target, m_Text, m_Title;
  bool m_Pending = true;
};

class CQbxNameValueDlg {
 public:
  explicit CQbxNameValueDlg(CQbxNameStringQueue& list, const char* title = nullptr);

  const std::string& GetTitle() const { return m_Title; }
  // The rows shown: one (name, value) per pair of the list.
  std::vector<std::pair<std::string, std::string>> Rows() const;
  // Button "修改/添加": sets the name's value (replaced, or appended).
  bool OnModifyAdd(const char* name, const char* value);
  // Button "删除名称": deletes the pair of that name when there is one.
  bool OnDeleteName(const char* name);
  // Runs the editor through the user-interface layer; true for OK.
  bool DoModal();

 private:
  std::string m_Title;
  CQbxNameStringQueue* m_List;
};
