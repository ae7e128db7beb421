/*
 * Exposes one answer dialog to a host through numbered dispatch members. The constructor makes the
 * dialog and registers a handler for each member, which checks the argument count, converts the
 * arguments by position and forwards them to the dialog. The dialog's own outcome is not passed
 * back to the caller. Painting and resizing keep the dialog inside a plain border.
 */
#include "controls/pernock/hlhl_ctrl.h"

#include <QMessageBox>
#include <QPainter>

#include "platform/automation/object.h"
#include "platform/text/blank_text.h"

namespace pernock {

namespace {

using platform::com::Variant;

Variant Zero() { return Variant(int32_t{0}); }

}  // namespace

CHlhlCtrl::CHlhlCtrl(QWidget* parent) : HostedControl(parent) {
  // The dialog has to exist before a resize event is delivered, since resizeEvent uses dialog_
  // without a null check.
  dialog_ = new CAnswerDialog(this);
  dialog_->show();
  using Args = std::vector<Variant>;
  using platform::automation::RequireArgumentCount;
  AddMethod(kHLAdjustAnswerUI, "HLAdjustAnswerUI", [this](Args& a) {
    RequireArgumentCount(a, 2, 2);
    dialog_->ShowQuestion(a[0].ToInt32(), a[1].ToInt32());
    return Zero();
  });
  AddMethod(kHLInitAnswerControl, "HLInitAnswerControl", [this](Args& a) {
    RequireArgumentCount(a, 1, 1);
    dialog_->InitAnswerControl(a[0].ToText());
    return Zero();
  });
  AddMethod(kHLAdjustANUIBYQuizID, "HLAdjustANUIBYQuizID", [this](Args& a) {
    RequireArgumentCount(a, 1, 1);
    const std::string quizId = a[0].ToText();
    // Blanks are cut at both ends before the lookup, so " edit2 " is looked up as "edit2".
    dialog_->ShowQuestionByQuizID(
        std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(quizId))));
    return Zero();
  });
  AddMethod(kHLAnswerControlAdjustSize, "HLAnswerControlAdjustSize", [this](Args& a) {
    RequireArgumentCount(a, 4, 4);
    dialog_->AdjustSize(a[0].ToInt32(), a[1].ToInt32(), a[2].ToInt32(), a[3].ToInt32());
    return Zero();
  });
  AddMethod(kFeltranSaveToXml, "FeltranSaveToXml", [this](Args& a) {
    RequireArgumentCount(a, 0, 0);
    dialog_->SaveFreeText();
    return Zero();
  });
  AddMethod(kAboutBox, "AboutBox", [this](Args& a) {
    RequireArgumentCount(a, 0, 0);
    AboutBox();
    // Gives back an empty Variant, unlike the other handlers' zero.
    return Variant();
  });
}

void CHlhlCtrl::AboutBox() {
  QMessageBox::about(this, QStringLiteral("关于 PernockOCX"), QStringLiteral("PernockOCX 1.0"));
}

void CHlhlCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), SheetColour());
}

// A control of 300 × 200 gives a dialog of 292 × 192, leaving 4 pixels on every side.
void CHlhlCtrl::resizeEvent(QResizeEvent*) { dialog_->setGeometry(4, 4, width() - 8, height() - 8); }

}  // namespace pernock
