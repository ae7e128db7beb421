/*
 * Turns dispatch calls on a hosted Qt widget into calls on the player dialog or the container
 * converter. Members 1 to 4 act on the dialog, which keeps its settings from one call to the next,
 * while 5 and 6 convert files through container_ and leave the dialog alone. Each handler checks
 * its argument count before it indexes args.
 */
#include "controls/sambric/sambric_ctrl.h"

#include <QResizeEvent>

#include "platform/automation/object.h"

namespace sambric {

using platform::automation::RequireArgumentCount;
using platform::com::Variant;

CSambricCtrl::CSambricCtrl(QWidget* parent) : HostedControl(parent) {
  dialog_ = new CPlayerDialog(this);
  dialog_->show();
  // resizeEvent uses dialog_ without a null check, so the dialog is made before the first resize.
  resize(sizeHint());

  AddMethod(1, "SetFileFlag", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 1, 1);
    dialog_->SetFileFlag(args[0].ToBool());
    return Variant();
  });
  AddMethod(2, "ToPlayFileName", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 1, 1);
    dialog_->LoadFile(args[0].ToText());
    return Variant();
  });
  AddMethod(3, "GetMeidaStat", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 0, 0);
    // Narrowed to 16 bits because the member is declared to return a short.
    return Variant::Int16(static_cast<int16_t>(dialog_->PlayState()));
  });
  AddMethod(4, "SetPlayFlag", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 2, 2);
    dialog_->SetPlayFlag(args[0].ToBool(), static_cast<int16_t>(args[1].ToInt32()));
    return Variant();
  });
  AddMethod(5, "MediaToHLFmt", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 2, 2);
    return Variant(container_.Write(args[0].ToText(), args[1].ToText()));
  });
  AddMethod(6, "HLFmtToMedia", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 2, 2);
    return Variant(container_.Read(args[0].ToText(), args[1].ToText()));
  });
}

CSambricCtrl::~CSambricCtrl() {
  // The dialog stops the player and removes its copy before the control goes.
  delete dialog_;
}

void CSambricCtrl::resizeEvent(QResizeEvent* event) {
  HostedControl::resizeEvent(event);
  dialog_->setGeometry(rect());
}

}  // namespace sambric
