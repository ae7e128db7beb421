/*
 * Runs a tree copy under a progress window and lets a user edit a name/value list, each through a
 * small dialog object that a CQbxFunction call builds, runs and drops. The copy dialog hands its
 * progress control to CQbxFunction::CopyFiles from inside the modal callback and turns the outcome
 * into OK or Cancel. The list dialog gives the editor a copy of the rows, then compares the rows
 * before and after and replays the differences on the caller's list, which must outlive the
 * dialog.
 */
#include "base/tirrel/file_util_dialogs.h"

#include "base/tirrel/qbx_function.h"
#include "base/tirrel/qbx_name_string_queue.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace ui = platform::ui;

CQbxCopyFilesDlg::CQbxCopyFilesDlg(std::string source, std::string target, std::string text, std::string title)
    : m_Source(std::move(source)), m_Target(std::move(target)), m_Text(std::move(text)), m_Title(std::move(title)) {}

int CQbxCopyFilesDlg::DoModal() {
  bool copied = false;
  // The pending flag is cleared before the copy starts, so a further call of this callback sets
  // the text and does not copy again. The bar has to be attached first, because CopyFiles sets its
  // range at once. A second DoModal on the same object copies nothing and returns IDCANCEL.
  ui::RunModal(m_Title, [&](ui::ProgressBar& bar, ui::TextLine& line) {
    line.SetText(m_Text);
    if (!m_Pending) return;
    m_Pending = false;
    m_Progress.SetCtrl(&bar);
    copied = CQbxFunction::CopyFiles(m_Source.c_str(), m_Target.c_str(), &m_Progress, m_Title.c_str());
  });
  return copied ? ui::IDOK : ui::IDCANCEL;
}

bool CQbxFunction::CopyFilesWithDlg(const char* source, const char* target, const char* text, const char* title) {
  CQbxCopyFilesDlg dlg(source != nullptr ? source : "", target != nullptr ? target : "", text != nullptr ? text : "",
                       title != nullptr ? title : "");
  return dlg.DoModal() == ui::IDOK;
}

CQbxNameValueDlg::CQbxNameValueDlg(CQbxNameStringQueue& list, const char* title)
    : m_Title(title != nullptr ? title : "名称量编辑"), m_List(&list) {}

std::vector<std::pair<std::string, std::string>> CQbxNameValueDlg::Rows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < m_List->GetCount(); ++i) {
    const char* name = m_List->GetItemName(i);
    const char* value = m_List->GetItemValue(i);
    rows.emplace_back(name != nullptr ? name : "", value != nullptr ? value : "");
  }
  return rows;
}

bool CQbxNameValueDlg::OnModifyAdd(const char* name, const char* value) { return m_List->SetValue(name, value); }

bool CQbxNameValueDlg::OnDeleteName(const char* name) {
  int index = m_List->FindItem(name);
  return index >= 0 && m_List->DeleteItem(index);
}

bool CQbxNameValueDlg::DoModal() {
  std::vector<std::pair<std::string, std::string>> before = Rows();
  std::vector<std::pair<std::string, std::string>> rows = before;
  bool ok = ui::CurrentQuestions().EditNameValues(m_Title, rows);
  // The editor works on a copy of the rows: carry its deletions and its
  // additions or changes into the caller's list, whatever button closed it.
  for (const auto& row : before) {
    bool kept = false;
    for (const auto& now : rows)
      kept = kept || platform::text::EqualsNoCase(CQbxNameStringQueue::StandNameString(now.first.c_str()),
                                                  CQbxNameStringQueue::StandNameString(row.first.c_str()));
    if (!kept) OnDeleteName(row.first.c_str());
  }
  for (const auto& row : rows) {
    const char* old = m_List->GetValue(row.first.c_str());
    // A row is written when its name is new, its value differs or its spelling differs. The null
    // test must stay first, as the later tests need an existing pair. Rows are applied in order,
    // so of two rows with the same name the later one wins.
    if (old == nullptr || row.second != old || m_List->GetItemName(m_List->FindItem(row.first.c_str())) != row.first)
      OnModifyAdd(row.first.c_str(), row.second.c_str());
  }
  return ok;
}

bool CQbxFunction::EditNameStringQueue(CQbxNameStringQueue& list, const char* title) {
  CQbxNameValueDlg dlg(list, title);
  return dlg.DoModal();
}
