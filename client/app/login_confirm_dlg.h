// The two confirmations of the login: CLoginConfirmDlg (template 217) shows
// the candidate's data and the exam notice, CConfirmTextDlg (template 429)
// an extra notice. Both are modal, titled "HLVM_CONFIRM", and end with 1
// (CONFIRM, and Enter: it is the default button) or 2 (BACK, and Esc). The login confirmation ignores the system
// close command.
#pragma once

#include <string>
#include <string_view>

#include "client/app/client_dialog.h"
#include "client/db/exam_site_records.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/transparent_edit.h"

namespace client {

// A desk number or slot as shown: trimmed and upper-cased, "---" when empty,
// "0" or holding "NULL".
std::string ConfirmBoxText(std::string_view text);
// "%s - %s" of two times, "---" unless both are set and neither holds "NULL".
std::string ExamTimeText(std::string_view start, std::string_view end);

class CLoginConfirmDlg : public CClientDialog {
 public:
  explicit CLoginConfirmDlg(QWidget* owner = nullptr);
  void SetRecords(const EnvRuleInfo& settings, const StudentInfoRecord& candidate, const ElectModRecord& module);
  void SetNotice(const std::string& notice) { notice_ = notice; }

  examscreen::CTransparentEdit* box(int id) const;
  examscreen::CHLBtnST* confirmButton() const { return confirm_; }
  examscreen::CHLBtnST* backButton() const { return back_; }

 protected:
  // Fills the boxes (Prepare runs it for screenshots and tests).
  void OnInitDialog() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  ElectModRecord module_{};
  std::string notice_;
  std::vector<std::pair<int, examscreen::CTransparentEdit*>> boxes_;
  examscreen::CHLBtnST* confirm_;
  examscreen::CHLBtnST* back_;
};

class CConfirmTextDlg : public CClientDialog {
 public:
  explicit CConfirmTextDlg(QWidget* owner = nullptr);
  void SetText(const std::string& text) { text_ = text; }

  examscreen::CTransparentEdit* textBox() const { return edit_; }
  examscreen::CHLBtnST* confirmButton() const { return confirm_; }
  examscreen::CHLBtnST* backButton() const { return back_; }

 protected:
  void OnInitDialog() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string text_;
  examscreen::CTransparentEdit* edit_;
  examscreen::CHLBtnST* confirm_;
  examscreen::CHLBtnST* back_;
};

}  // namespace client
