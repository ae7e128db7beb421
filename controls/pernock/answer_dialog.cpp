/*
 * Switches the answer area between two children that share one place, the row sheet and the
 * rich-text editor. Both public ways to show a question end in Show(), which asks the sheet for
 * the type and keeps the result in freeTextShown_; SaveFreeText() obeys that flag. Free text is
 * read and written through the sheet, so the sheet needs its path first and a question must be
 * shown before a save.
 */
#include "controls/pernock/answer_dialog.h"

#include <QPainter>

#include "platform/text/text.h"

namespace pernock {

CAnswerDialog::CAnswerDialog(QWidget* parent) : QWidget(parent) {
  save_ = new QPushButton(QStringLiteral("保存"), this);
  save_->setObjectName(QStringLiteral("205"));
  save_->setGeometry(8, 8, 75, 23);
  save_->hide();
  sheet_ = new CAnswerSheetWnd(this);
  sheet_->setObjectName(QStringLiteral("202"));
  editor_.Create(QRect(4, 4, 100, 100), this, 204);
  // The editor may be missing if its control could not be created, hence the null checks wherever
  // it is used.
  if (editor_.GetControl()) editor_.GetControl()->hide();
  connect(save_, &QPushButton::clicked, this, [this] { SaveFreeText(); });
}

void CAnswerDialog::InitAnswerControl(const std::string& path) {
  if (path.empty()) return;
  path_ = path;
  sheet_->SetFilePath(path);
}

// Passes on the quiz last shown, so moving by index stays within it; before any quiz was named
// this is empty.
void CAnswerDialog::ShowQuestion(int topicIndex, int topicSubIndex) { Show(topicIndex, topicSubIndex, quizId_); }

void CAnswerDialog::ShowQuestionByQuizID(const std::string& quizId) { Show(-1, -1, quizId); }

void CAnswerDialog::Show(int topicIndex, int topicSubIndex, const std::string& quizId) {
  topicIndex_ = topicIndex;
  topicSubIndex_ = topicSubIndex;
  quizId_ = quizId;
  const std::string type = sheet_->GetQuestionType(topicIndex, topicSubIndex, quizId);
  QWidget* editor = editor_.GetControl();
  freeTextShown_ = platform::text::EqualsNoCase(type, "HLEdit");
  if (!freeTextShown_) {
    save_->hide();
    if (editor) editor->hide();
    sheet_->show();
    sheet_->LoadQuestion(topicIndex, topicSubIndex, quizId);
    return;
  }
  sheet_->hide();
  sheet_->ClearRows();
  if (editor) editor->hide();
  save_->hide();
  // The editor refuses an empty text and would keep the previous
  // question's answer (which the next save would then write here).
  editor_.ClearRtf();
  // This call names no question, and LoadQuestion() is not run on this branch: only
  // GetQuestionType() above has told the sheet which one is meant, so it has to come first.
  std::string rtf = sheet_->GetFreeText();
  if (!rtf.empty()) editor_.SetRtf(rtf);
  if (editor) editor->show();
}

bool CAnswerDialog::SaveFreeText() {
  // Only a free-text question takes the editor's text: after a row
  // question the editor holds a stale text that belongs elsewhere.
  if (!freeTextShown_) return false;
  std::string rtf;
  editor_.GetRtf(rtf);
  return sheet_->SetFreeText(rtf);
}

void CAnswerDialog::AdjustSize(int x, int y, int cx, int cy) {
  hide();
  setGeometry(x, y, cx, cy);
  show();
  // Under a visible parent, show() delivers the held-back resize event, in which resizeEvent()
  // places the sheet; this move comes after it and so decides the final place.
  sheet_->MoveTo(QRect(x + 7, y + 7, cx - 13, cy - 50));
}

void CAnswerDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), SheetColour());
}

void CAnswerDialog::resizeEvent(QResizeEvent*) {
  QWidget* editor = editor_.GetControl();
  if (!editor) return;
  const int cx = width(), cy = height();
  save_->move(save_->x(), cy - 4 - save_->height());
  // Sheet and editor get the same rectangle because Show() displays just one of them.
  sheet_->setGeometry(4, 4, cx - 8, cy - 16);
  editor->setGeometry(4, 4, cx - 8, cy - 16);
}

}  // namespace pernock
