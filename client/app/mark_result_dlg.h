// CMarkResultDlg (template 377): the marking result after the hand-in: a
// heading line and a read-only rich-text report. Modal: 1 after 返回, 2
// after Esc or the close box. The caption "评分结果" stays.
//
// The body is a series of pieces, each ended by "halden\r\n"; a piece whose
// last three characters are "rtf" is an RTF fragment (without them), any
// other is plain text. Text after the last separator is not shown; a body
// without a separator is one plain piece.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/client_dialog.h"
#include "client/examscreen/controls/feltran.h"
#include "client/examscreen/widgets/transparent_edit.h"

namespace client {

struct MarkBodyPiece {
  bool rtf;
  std::string text;
  bool operator==(const MarkBodyPiece&) const = default;
};
std::vector<MarkBodyPiece> SplitMarkBody(std::string_view body);

class CMarkResultDlg : public CClientDialog {
 public:
  explicit CMarkResultDlg(QWidget* owner = nullptr);
  ~CMarkResultDlg() override;

  void SetTexts(const std::string& body, const std::string& heading);

  examscreen::CTransparentEdit* headingBox() const { return heading_; }
  velmora::examscreen::CFeltran& editor() { return editor_; }
  examscreen::CHLBtnST* backButton() const { return back_; }

 protected:
  void OnInitDialog() override;

 private:
  examscreen::CTransparentEdit* heading_;
  examscreen::CHLBtnST* back_;
  examscreen::CTransparentEdit* hidden_;
  velmora::examscreen::CFeltran editor_;
  std::string body_, headingText_;
};

}  // namespace client
