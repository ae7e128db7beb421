// CSambricCtrl: the media player control. Its dispatch members, in id
// order:
//   1 SetFileFlag(BOOL)             0: the next file is a container
//   2 ToPlayFileName(text ref)      loads the file (see CPlayerDialog)
//   3 GetMeidaStat() -> short       the player's playState
//   4 SetPlayFlag(BOOL, short)      play limit (0 or less: 1000), or no
//                                   buttons and play at once
//   5 MediaToHLFmt(text ref media, text ref container) -> BOOL
//   6 HLFmtToMedia(text ref container, text ref media) -> BOOL
// The player dialog is made with the control, fills it, and goes with it.
#pragma once

#include "controls/sambric/media_container.h"
#include "controls/sambric/player_dialog.h"
#include "platform/controlhost/hosted_control.h"

namespace sambric {

class CSambricCtrl : public platform::com::HostedControl {
 public:
  explicit CSambricCtrl(QWidget* parent);
  ~CSambricCtrl() override;

  CPlayerDialog* dialog() const { return dialog_; }
  QSize sizeHint() const override { return {CPlayerDialog::kWidth, CPlayerDialog::kHeight}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CPlayerDialog* dialog_ = nullptr;
  CMediaContainer container_;
};

}  // namespace sambric
