/*
 * Loads one question's answer rows from the sheet, lays them out as child widgets and writes each
 * click or typed answer back. LoadQuestion clears the old rows, reads the layout, builds the new
 * rows and places them. Resizing, scrolling and clicks then run through LayoutRows, which works
 * from rows_, scrollPos_ and the picture cells. Two holders split the file access: holder_ follows
 * the question selected last, while rowsHolder_ stays with the question whose rows are on screen
 * and takes their answers.
 */
#include "controls/pernock/answer_sheet_wnd.h"

#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "controls/pernock/answer_sheet_layout.h"
#include "controls/pernock/bitmap_scaler.h"
#include "platform/fs/fs.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_text.h"
#include "platform/text/text.h"

namespace pernock {

namespace {

// The sheet marks a line break inside a label as [AA], so "3 第三题[AA]下一行" shows on two lines.
QString LabelWithBreaks(const std::string& gbk) {
  QString text = platform::ui::FromGbk(gbk);
  text.replace(QStringLiteral("[AA]"), QStringLiteral("\n"));
  return text;
}

// Edit texts show LF; the sheet keeps CR LF as a Windows edit gives it.
QString ShownText(const std::string& gbk) {
  QString text = platform::ui::FromGbk(gbk);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}
// Expects text with bare LF, as a plain text edit returns it; an existing CR LF would come out as
// CR CR LF.
std::string StoredText(QString text) {
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return platform::ui::ToGbk(text);
}

QImage Resampled(const QImage& picture, QSize size) {
  return CBitmapScaler::ToImage(CBitmapScaler::Scale(CBitmapScaler::FromImage(picture), size.width(), size.height()));
}

}  // namespace

// With this attribute Qt does not erase the background first, so paintEvent has to cover the whole
// window.
CAnswerSheetWnd::CAnswerSheetWnd(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// ClearRows runs while the child widgets and rowsHolder_ still exist, because it may have to write
// the text of a focused box.
CAnswerSheetWnd::~CAnswerSheetWnd() { ClearRows(); }

int CAnswerSheetWnd::ScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

bool CAnswerSheetWnd::SetFilePath(const std::string& path) {
  if (path.empty()) return false;
  filePath_ = path;
  return true;
}

// Moves holder_ to this question but leaves rowsHolder_ alone, so rows still on screen keep
// writing to their own question.
std::string CAnswerSheetWnd::GetQuestionType(int topicIndex, int topicSubIndex, const std::string& quizId) {
  if (!holder_.SetQuestion(filePath_, topicIndex, topicSubIndex, quizId)) return {};
  return holder_.GetQuestionStyle();
}

// Both free-text calls act on the question holder_ selected last, which need not be the one the
// rows show.
std::string CAnswerSheetWnd::GetFreeText() { return holder_.GetFillContent(); }
bool CAnswerSheetWnd::SetFreeText(const std::string& text) { return holder_.SetFillContent(text); }

void CAnswerSheetWnd::MoveTo(const QRect& rect) {
  // A window hidden for the editor stays hidden, so it never covers it.
  const bool shown = isVisible() || !testAttribute(Qt::WA_WState_Hidden);
  // The state is read before this call, since hide() itself marks the window as hidden.
  hide();
  setGeometry(rect);
  if (shown) show();
}

void CAnswerSheetWnd::ClearRows() {
  // A box still holding the focus has not been left yet: its text is
  // written before it goes, as leaving it would.
  for (AnswerRow& row : rows_)
    if (row.answerEdit && row.answerEdit->hasFocus()) OnFillChanged(row.answerEdit);
  // Deleting a child also takes it off its parent's list, so Qt does not delete it again. Widgets
  // a row kind does not have are null, which delete ignores.
  for (AnswerRow& row : rows_) {
    for (AnswerOption& option : row.options) delete option.button;
    delete row.answerEdit;
    delete row.labelEdit;
    delete row.rightEdit;
    delete row.separator;
  }
  rows_.clear();
  // The memory of the last write belongs to these rows' question.
  lastWrittenText_.clear();
  // No row has index -1, so the first write after a load is not skipped, even when its text is
  // empty like lastWrittenText_.
  lastWrittenRow_ = -1;
  strip_ = QImage();
  cell_ = QSize();
  // The cache key holds only cell index and size, not the question, so pictures of an old strip
  // must not outlive it.
  pictures_.clear();
  delete scrollBar_;
  scrollBar_ = nullptr;
}

bool CAnswerSheetWnd::LoadStrip(const std::optional<std::filesystem::path>& native, int optionCount) {
  strip_ = native ? QImage(QString::fromStdString(native->string())) : QImage();
  if (strip_.isNull() || optionCount <= 0) {
    strip_ = QImage();
    return false;
  }
  // The strip holds two cells per option, not chosen then chosen: 240 pixels with 4 options give
  // cells 30 wide. A strip narrower than its cell count gives width 0 and fails the load.
  cell_ = QSize(strip_.width() / (2 * optionCount), strip_.height());
  return cell_.width() > 0;
}

const QPixmap& CAnswerSheetWnd::Picture(int index, QSize size) {
  // The first request inserts an empty entry that is filled below. References into a std::map
  // survive later inserts, so the returned one holds until ClearRows.
  QPixmap& picture = pictures_[{index, size.width(), size.height()}];
  if (picture.isNull() && !strip_.isNull()) {
    QImage cell = strip_.copy(QRect(QPoint(index * cell_.width(), 0), cell_));
    if (size != cell_) cell = Resampled(cell, size);
    picture = CAnswerChoiceButton::MaskedPicture(cell);
  }
  return picture;
}

bool CAnswerSheetWnd::LoadQuestion(int topicIndex, int topicSubIndex, const std::string& quizId) {
  scrollPos_ = 0;
  // Must come before the holders move on: a box that still has the focus is written through
  // rowsHolder_, which here still points at the old question.
  ClearRows();
  update();
  if (!holder_.SetQuestion(filePath_, topicIndex, topicSubIndex, quizId)) return false;
  rowsHolder_.SetQuestion(filePath_, topicIndex, topicSubIndex, quizId);
  layoutMode_ = holder_.GetXmlSimpleSign();
  rowCount_ = holder_.GetRowCount();
  if (layoutMode_ == -1 || rowCount_ == -1 || (layoutMode_ != 0 && layoutMode_ != 1)) return false;
  const std::string type = holder_.GetQuestionStyle();
  if (!type.empty()) questionType_ = type;
  const bool choice = platform::text::EqualsNoCase(questionType_, "HLSelect");

  if (layoutMode_ == 1) {
    optionCount_ = holder_.GetQuestionVerticalCount();
    rowHeight_ = holder_.GetQuestionHeight();
    single_ = holder_.GetQuestionIsHLSingle();
    font_ = platform::ui::LogicalFont(rowHeight_ > 40 ? 14 : 18, 0, 400, QStringLiteral("宋体"));
    hasFont_ = true;
    if (choice) {
      // A name below the program folder ("\" separates its folders).
      std::string name = platform::text::GbkToUtf8Lossy(holder_.GetShowStyle());
      std::replace(name.begin(), name.end(), '\\', '/');
      if (name.empty() || !LoadStrip(platform::fs::ProgramFolder() / name, optionCount_)) return false;
    }
  } else {
    // One cell width for the widest row.
    int most = 0;
    // All rows share one strip, so it is divided by the largest option count; a row with fewer
    // options uses just its first cells.
    for (int i = 0; i < rowCount_; ++i) most = std::max(most, holder_.GetVerticalCount(i + 1));
    hasFont_ = false;
    if (choice && !LoadStrip(platform::fs::ToNative(holder_.GetShowStyle()), most)) return false;
  }
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->hide();
  // Qt sends this signal after moving sliderPosition but before changing value, so a drag has to
  // read sliderPosition.
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (adjusting_) return;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: OnVScroll(kLineUp); break;
      case QAbstractSlider::SliderSingleStepAdd: OnVScroll(kLineDown); break;
      case QAbstractSlider::SliderPageStepSub: OnVScroll(kPageUp); break;
      case QAbstractSlider::SliderPageStepAdd: OnVScroll(kPageDown); break;
      case QAbstractSlider::SliderToMinimum: OnVScroll(kTop); break;
      case QAbstractSlider::SliderToMaximum: OnVScroll(kBottom); break;
      case QAbstractSlider::SliderMove: OnVScroll(kThumbTrack, scrollBar_->sliderPosition()); break;
      default: break;
    }
  });

  for (int i = 0; i < rowCount_; ++i) {
    // Per-row rows are looked up by their own number (display index + 1),
    // like their heights and answers.
    const std::string type = layoutMode_ == 1 ? questionType_ : holder_.GetRowQuestionStyle(i + 1);
    // A skipped row leaves a gap in the numbering, so a place in rows_ can differ from the row's
    // index. Writes therefore use row.index.
    if (type.empty()) continue;
    BuildRow(i, layoutMode_ == 1, type);
  }
  LayoutRows();
  return true;
}

// The holder's getters count differently: some take the display index i, others the row number i +
// 1. Keep each call as it is when moving code between the two modes. The widgets stay unseen until
// LayoutRows has placed them.
void CAnswerSheetWnd::BuildRow(int i, bool uniform, const std::string& type) {
  AnswerRow row;
  row.index = i;
  row.choice = platform::text::EqualsNoCase(type, "HLSelect");
  if (row.choice) {
    row.single = uniform ? single_ : holder_.GetIsHLSingle(i + 1);
    row.height = uniform ? rowHeight_ : holder_.GetObjectHeight(i);
    row.optionCount = uniform ? optionCount_ : holder_.GetVerticalCount(i + 1);
    for (int j = 0; j < row.optionCount; ++j) {
      AnswerOption option;
      option.button = new CAnswerChoiceButton(this, [this](CAnswerChoiceButton* b) { OnChoiceClicked(b); });
      option.button->hide();
      option.chosen = holder_.GetSelectContent(i, j) ? 1 : 0;
      if (!uniform) {
        option.caption = holder_.GetOptionText(i, j);
        option.button->setToolTip(platform::ui::FromGbk(option.caption));
      }
      row.options.push_back(option);
    }
    if (uniform) {
      row.labelText = holder_.GetRowNumberText(i);
      row.labelEdit = new CAnswerLabelEdit(this, LabelWithBreaks(row.labelText), true);
      row.labelEdit->setFont(font_);
      row.separator = new CAnswerSeparator(this);
    } else {
      // Per-row choice rows get no label edit and no separator, which is why LayoutRows tests both
      // for null.
      row.labelText = holder_.GetRowShowStyle(i + 1);
    }
  } else {
    row.height = uniform ? rowHeight_ : holder_.GetObjectHeight(i);
    row.answerEdit = new CAnswerFillEdit(this, uniform, [this](CAnswerFillEdit* e) { OnFillChanged(e); });
    row.labelEditText = uniform ? holder_.GetFillRowPerContent(i) : holder_.GetFillRowPerContent(i + 1);
    row.rightText = uniform ? holder_.GetFillRowBakContent(i) : holder_.GetFillRowBakContent(i + 1);
    row.fillText = holder_.GetFillContent(i);
    // The uniform lookup uses i, so the label comes from the row numbered one lower. With 前 values
    // 1, 2 and 7 the labels read 1, 2 and 3: the first row finds none and shows 1, the third takes
    // 2 and adds one.
    const QString label = uniform ? QString::number(layout::FillLabelNumber(row.labelEditText))
                                  : platform::ui::FromGbk(row.labelEditText);
    row.labelEdit = new CAnswerLabelEdit(this, label, uniform);
    row.rightEdit = new CAnswerLabelEdit(this, platform::ui::FromGbk(row.rightText), uniform);
    row.answerEdit->setPlainText(ShownText(row.fillText));
    if (uniform) {
      for (QWidget* w : {static_cast<QWidget*>(row.answerEdit), static_cast<QWidget*>(row.labelEdit),
                         static_cast<QWidget*>(row.rightEdit)})
        w->setFont(font_);
    }
  }
  rows_.push_back(std::move(row));
}

int CAnswerSheetWnd::StepHeight() const { return rowGap_ + rowHeight_; }

void CAnswerSheetWnd::LayoutRows(bool afterScroll) {
  if (layoutMode_ != 0 && layoutMode_ != 1) return;
  const bool uniform = layoutMode_ == 1;
  const int w = width(), sb = ScrollBarWidth();
  rowGap_ = layout::RowGap(rowHeight_);
  contentHeight_ = 0;
  if (uniform) {
    contentHeight_ = rowCount_ * (rowGap_ + rowHeight_);
  } else {
    for (const AnswerRow& row : rows_) contentHeight_ += rowGap_ + row.height;
  }
  if (scrollBar_) {
    adjusting_ = true;
    if (contentHeight_ > height()) {
      // The range ends where the last row's space meets the window's bottom: 40 rows of 70 in a
      // window 300 high give 2800 - 300 = 2500.
      scrollBar_->setRange(0, contentHeight_ - height());
      scrollBar_->setPageStep(height());
      scrollBar_->setSingleStep(StepHeight());
      scrollBar_->setGeometry(w - sb, 0, sb, height());
      // A taller window shortens the range, so a position that was valid before may now lie past
      // its end.
      scrollPos_ = layout::ClampScroll(scrollPos_, contentHeight_, height());
      scrollBar_->setValue(scrollPos_);
      scrollBar_->show();
    } else {
      scrollPos_ = 0;
      scrollBar_->hide();
    }
    adjusting_ = false;
  }

  int place = 0;
  for (AnswerRow& row : rows_) {
    // place counts from the top of the content, y from the top of the window: with steps of 70 and
    // a scroll of 140, the fourth row lands at 210 - 140 = 70.
    const int y = place - scrollPos_;
    const int height = uniform ? rowHeight_ : row.height;
    if (row.choice) {
      const bool longLabel = uniform && layout::IsLongLabel(row.labelText);
      if (row.labelEdit) row.labelEdit->setGeometry(layout::ChoiceLabelRect(y, height, longLabel));
      if (row.separator) row.separator->setGeometry(layout::SeparatorRect(y));
      const int n = row.optionCount;
      for (int j = 0; j < n; ++j) {
        AnswerOption& option = row.options[j];
        // After a scroll the cells are always resampled; the next resize or click lets fitting
        // cells return to their own size.
        const bool fits = !afterScroll && layout::CellFits(cell_.width(), cell_.height(), w, n, height);
        const QSize size = fits ? cell_ : layout::ResampledSize(uniform, option.chosen, cell_);
        // Option 2 uses cell 4 when not chosen and cell 5 when chosen.
        option.button->SetPicture(Picture(2 * j + (option.chosen ? 1 : 0), size));
        option.button->setGeometry(layout::OptionRect(w, sb, y, j, n, height, longLabel, fits, cell_));
        option.button->show();
      }
    } else {
      const layout::FillRects r =
          uniform ? layout::UniformFillRects(w, sb, y, height) : layout::PerRowFillRects(w, sb, y, height);
      row.labelEdit->setGeometry(r.label);
      row.answerEdit->setGeometry(r.answer);
      row.rightEdit->setGeometry(r.right);
      for (QWidget* child : {static_cast<QWidget*>(row.labelEdit), static_cast<QWidget*>(row.answerEdit),
                             static_cast<QWidget*>(row.rightEdit)})
        child->show();
    }
    if (row.labelEdit) row.labelEdit->show();
    if (row.separator) row.separator->show();
    place += rowGap_ + height;
  }
  // The row widgets are created after the bar and would otherwise lie on top of it.
  if (scrollBar_) scrollBar_->raise();
  update();
}

void CAnswerSheetWnd::OnVScroll(ScrollRequest request, int thumb) {
  int position = scrollPos_;
  switch (request) {
    // Page and end requests also move by a single step, so kTop does not jump to the top.
    case kLineUp: case kPageUp: case kTop: position -= StepHeight(); break;
    case kLineDown: case kPageDown: case kBottom: position += StepHeight(); break;
    case kThumbPosition: case kThumbTrack: position = thumb; break;
  }
  scrollPos_ = layout::ClampScroll(position, contentHeight_, height());
  if (scrollBar_) {
    adjusting_ = true;
    // Once the handler returns, Qt copies sliderPosition into value. Setting it here replaces Qt's
    // own page of a window height with this step. The call can itself trigger a SliderMove action,
    // which adjusting_ keeps from coming back in.
    scrollBar_->setSliderPosition(scrollPos_);
    scrollBar_->setValue(scrollPos_);
    adjusting_ = false;
  }
  LayoutRows(true);
}

void CAnswerSheetWnd::OnChoiceClicked(CAnswerChoiceButton* button) {
  for (AnswerRow& row : rows_) {
    for (size_t j = 0; j < row.options.size(); ++j) {
      if (row.options[j].button != button) continue;
      if (row.single == 1) {
        // Remembered before the row is cleared, so clicking the chosen option leaves none chosen:
        // clicking 2, then 0, then 0 again gives 2, 0, nothing.
        const bool was = row.options[j].chosen != 0;
        for (AnswerOption& o : row.options) o.chosen = 0;
        row.options[j].chosen = was ? 0 : 1;
      } else {
        row.options[j].chosen ^= 1;
      }
      if (!rowsHolder_.SetSelectContent(row.index, static_cast<int>(j), row.single)) return;
      lastClickedRow_ = row.index;
      lastClickedOption_ = static_cast<int>(j);
      // Swaps the pictures of every option whose state changed, including the one a single choice
      // just cleared.
      LayoutRows();
      return;
    }
  }
}

void CAnswerSheetWnd::OnFillChanged(CAnswerFillEdit* edit) {
  for (AnswerRow& row : rows_) {
    if (row.answerEdit != edit) continue;
    const std::string text = StoredText(edit->toPlainText());
    // Only the latest write is remembered. After another row has been written, leaving this one
    // writes again even if its text is the same.
    if (row.index == lastWrittenRow_ && platform::text::EqualsNoCase(text, lastWrittenText_)) return;
    if (!rowsHolder_.SetFillContent(row.index, text)) return;
    // Set only after a successful write, so a failed one is tried again when the box is next left.
    lastWrittenText_ = text;
    lastWrittenRow_ = row.index;
    return;
  }
}

void CAnswerSheetWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), SheetColour());
}

void CAnswerSheetWnd::resizeEvent(QResizeEvent*) { LayoutRows(); }

void CAnswerSheetWnd::wheelEvent(QWheelEvent* event) {
  if (!scrollBar_ || !scrollBar_->isVisible()) return;
  // Only the sign of the turn counts, so a fast turn in one event still moves one step.
  OnVScroll(event->angleDelta().y() > 0 ? kLineUp : kLineDown);
  event->accept();
}

}  // namespace pernock
