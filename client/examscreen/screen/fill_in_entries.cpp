/*
 * Builds one label and one entry per blank of the shown question and writes changed answers back
 * to the paper. ShowQuestion drops the old widgets, reads the blanks and connects each entry to
 * SaveBlank by its index; SaveAll runs the same function over all of them. SaveBlank compares the
 * entry with the value last read or written, so unchanged blanks cost no write. The paper is a
 * borrowed pointer, so Release has to run before it is destroyed.
 */
#include "client/examscreen/screen/fill_in_entries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "client/examscreen/screen/question_list.h"
#include "foundation/paper/paper_records.h"
#include "grading/dispatcher/id_string_file.h"
#include "platform/qt/qt_text.h"

namespace velmora::examscreen {

namespace {

constexpr int kCandidateIdOffset = 1000;  // the candidate's text of blank ID n is stored under n + 1000
constexpr uint8_t kBlankByte = ' ';
constexpr uint8_t kFilledByte = 'Y';

}  // namespace

CFillInEntries::CFillInEntries(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  hide();
}

QWidget* CFillInEntries::entry(int blank) const {
  if (blank < 0 || blank >= blankCount()) return nullptr;
  const Blank& b = blanks_[static_cast<size_t>(blank)];
  return b.text ? static_cast<QWidget*>(b.text) : static_cast<QWidget*>(b.choice);
}

void CFillInEntries::Disconnect() {
  for (Blank& b : blanks_) {
    if (b.text) QObject::disconnect(b.text, nullptr, this, nullptr);
    if (b.choice) QObject::disconnect(b.choice, nullptr, this, nullptr);
  }
}

void CFillInEntries::Clear() {
  // A focused box that goes reports the end of its editing: not a leave.
  Disconnect();
  // Deleting a widget also takes its item out of the layout, so the loop below meets only the
  // labels, which blanks_ does not hold.
  for (Blank& b : blanks_) {
    delete b.text;
    delete b.choice;
  }
  blanks_.clear();
  auto* grid = static_cast<QGridLayout*>(layout());
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

void CFillInEntries::ShowQuestion(foundation::CExamPaper* paper, const ExamQuestionItem& question,
                                  const std::string& listFile) {
  Clear();
  hide();  // shown again below, with its new entries
  paper_ = paper;
  question_ = question;
  listFile_ = listFile;
  std::vector<foundation::CExamPaper::ListBlank> blanks;
  if (!paper || !foundation::IsFillInCategory(question.categoryType) ||
      !paper->GetListBlanks(question.categoryIndex, question.questionIndex, &blanks) || blanks.empty()) {
    hide();
    return;
  }
  const bool choice = question.categoryType == foundation::kCategoryChoiceFillIn;
  int letters = 0;
  if (choice) {
    std::string h;
    paper->GetQuestion_Info(question.categoryIndex, question.questionIndex, 'H', &h);
    letters = OptionCount(h);
    // A count outside 1 to 10 falls back to six letters, A to F.
    if (letters <= 0 || letters > 10) letters = 6;
  }
  auto* grid = static_cast<QGridLayout*>(layout());
  // Each column takes two grid cells, label and entry. With five blanks there are three columns,
  // so k = 4 lands in row 1, column 1: label in grid column 2, entry in 3.
  const int columns = blanks.size() > 4 ? 3 : 2;
  for (size_t k = 0; k < blanks.size(); ++k) {
    Blank b;
    const int row = static_cast<int>(k) / columns, column = static_cast<int>(k) % columns;
    grid->addWidget(new QLabel(platform::ui::FromGbk("第" + std::to_string(k + 1) + "空"), this), row, column * 2);
    if (choice) {
      b.choice = new QComboBox(this);
      // The empty first item means no answer and shifts the letters by one, so C sits at index 3.
      b.choice->addItem(QString());
      for (int i = 0; i < letters; ++i) b.choice->addItem(QString(QChar('A' + i)));
      const char given = static_cast<char>(blanks[k].candidate);
      // A byte outside the offered letters leaves the empty item chosen.
      if (given >= 'A' && given < 'A' + letters) {
        b.choice->setCurrentIndex(given - 'A' + 1);
        b.stored = std::string(1, given);
      }
      QObject::connect(b.choice, &QComboBox::activated, this, [this, k](int) { SaveBlank(k); });
      grid->addWidget(b.choice, row, column * 2 + 1);
    } else {
      // The ID is read as a signed byte: 7 gives key 1007, while 200 becomes -56 and gives 944.
      b.id = static_cast<int8_t>(blanks[k].standard);
      b.stored = quillon::IdStringLookup(listFile.c_str(), b.id + kCandidateIdOffset);
      b.text = new QLineEdit(this);
      b.text->setText(platform::ui::FromGbk(b.stored));
      QObject::connect(b.text, &QLineEdit::editingFinished, this, [this, k] { SaveBlank(k); });
      grid->addWidget(b.text, row, column * 2 + 1);
    }
    blanks_.push_back(b);
  }
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c * 2 + 1, 1);
  show();
  raise();
}

bool CFillInEntries::SaveBlank(size_t k) {
  if (k >= blanks_.size() || !paper_) return false;
  Blank& b = blanks_[k];
  std::string value;
  if (b.choice) {
    const int index = b.choice->currentIndex();
    if (index > 0) value = std::string(1, static_cast<char>('A' + index - 1));
  } else {
    value = platform::ui::ToGbk(b.text->text());
  }
  if (value == b.stored) return true;
  bool ok = true;
  if (b.choice) {
    ok = paper_->SetListBlankAnswer(question_.categoryIndex, question_.questionIndex, static_cast<int>(k),
                                    value.empty() ? kBlankByte : static_cast<uint8_t>(value[0]));
  } else {
    // The text goes first, and a failure there skips the byte, so a blank is not marked as filled
    // without its text.
    ok = quillon::IdStringSet(listFile_.c_str(), b.id + kCandidateIdOffset, value.c_str()) != nullptr &&
         paper_->SetListBlankAnswer(question_.categoryIndex, question_.questionIndex, static_cast<int>(k),
                                    value.empty() ? kBlankByte : kFilledByte);
  }
  if (!ok) {
    if (onError) onError("无法保存第" + std::to_string(k + 1) + "空的答案。请重试。");
    return false;
  }
  // Set only after a successful write, so a failed blank still differs and is tried again at the
  // next save. The check below reads stored, so this has to come first.
  b.stored = value;
  if (onAnswered) {
    const bool answered = std::any_of(blanks_.begin(), blanks_.end(), [](const Blank& x) { return !x.stored.empty(); });
    onAnswered(question_, answered);
  }
  return true;
}

bool CFillInEntries::SaveAll() {
  bool ok = true;
  // SaveBlank stands left of && so that a failed blank does not keep the later ones from being
  // written.
  for (size_t k = 0; k < blanks_.size(); ++k) ok = SaveBlank(k) && ok;
  return ok;
}

bool CFillInEntries::Release() {
  // No box while the owner is going.
  onError = nullptr;
  const bool ok = SaveAll();
  Disconnect();
  onAnswered = nullptr;
  // From here SaveBlank stops at the null paper and returns false.
  paper_ = nullptr;
  return ok;
}

}  // namespace velmora::examscreen
