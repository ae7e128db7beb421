// CAppChoiceDlg (template 262): the choice of the web-page editor. Modal;
// ends with 1 (FrontPage) or 2 (DreamWeaver), and with 2 by itself after
// eleven one-second ticks without a click. Titled "HLVM_APPCHOICE"; the
// close command, Enter and Esc do nothing.
//
// No step of the client opens it: the web-page editor of a question is the
// exam site's setting (TestSets position 15), which the question start, the
// grader and the question reset all follow. A candidate expects the editor
// the room prepared; a ten-second prompt at every web-page question that
// picks DreamWeaver when left alone would override the site behind its back.
#pragma once

#include <memory>

#include "client/app/client_dialog.h"
#include "platform/qt/window_timer.h"

namespace client {

class CAppChoiceDlg : public CClientDialog {
 public:
  explicit CAppChoiceDlg(QWidget* owner = nullptr);
  ~CAppChoiceDlg() override;

  examscreen::CHLBtnST* frontPageButton() const { return frontPage_; }
  examscreen::CHLBtnST* dreamWeaverButton() const { return dreamWeaver_; }
  int remainingSeconds() const { return remaining_; }

 protected:
  void OnInitDialog() override;

 private:
  void OnTimer();
  void End(int result);

  examscreen::CHLBtnST* frontPage_;
  examscreen::CHLBtnST* dreamWeaver_;
  int remaining_ = 0;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
};

}  // namespace client
