// The question navigation panel: one shaded button per category, stacked
// like drawers, exactly one open, the open one showing the tree of its
// questions (an icon per kind and answered state). Picking a question
// posts (question index in category, category index) to the selection
// handler, as the exam screen's WM_EXAM_SELECT_QUESTION.
//
// CQuestionNavigator is the exam screen's handle: it builds the panel from
// the question list (one drawer per navigation group, in group order) and
// steps the selection for PREV_QUIZ / NEXT_QUIZ.
#pragma once

#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <vector>

#include "client/examscreen/widgets/shade_button.h"
#include "helpers/folkirk/exam_question_item.h"

namespace velmora::examscreen {

// Icon resource of a category button by category type.
int CategoryIconId(int categoryType);
// The 43 icon resources of a tree's image list, by image index.
const std::vector<int>& QuestionImageIds();
// Image index of a question by category type, kind and answered flag.
int QuestionImageIndex(int categoryType, int kind, bool answered);
// The icon of a resource id (a drawn stand-in when the client has none).
QPixmap NavIcon(int resourceId, int size);
inline constexpr int kSelectedImage = 41;

class CNavCategoryButton : public ::examscreen::CShadeButton {
 public:
  explicit CNavCategoryButton(QWidget* parent);
 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class CNavQuestionTree : public QTreeWidget {
 public:
  CNavQuestionTree(QWidget* parent, int id);
  int id() const { return id_; }
  // Image index of item i (-1 when there is none), and its setter.
  int ImageIndex(int item) const;
  void SetImageIndex(int item, int image);
 private:
  int id_;
};

class CQuestionNavPanel : public QWidget {
 public:
  explicit CQuestionNavPanel(QWidget* parent = nullptr);
  ~CQuestionNavPanel() override;

  // Receives (question index in category, category index), queued.
  std::function<void(int question, int category)> onSelect;

  int AddCategory(CNavCategoryButton* button, CNavQuestionTree* tree);
  void Layout();
  void OpenFirst();
  void SetAnswered(int category, int question, bool answered);

  // A category button was clicked.
  void OnCategoryClicked(CNavCategoryButton* button);

  int itemHeight() const { return itemHeight_; }
  int currentCategory() const { return currentCategory_; }
  int currentQuestion() const { return currentQuestion_; }
  int count() const { return static_cast<int>(entries_.size()); }
  CNavCategoryButton* button(int i) const { return entries_[i].button; }
  CNavQuestionTree* tree(int i) const { return entries_[i].tree; }
  bool isOpen(int i) const { return entries_[i].open != 0; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class CQuestionNavigator;
  struct Entry {
    CNavCategoryButton* button;
    CNavQuestionTree* tree;
    int open;
  };
  void OnTreeSelected(CNavQuestionTree* tree, int question);

  int itemHeight_ = 30;
  std::vector<Entry> entries_;
  int currentCategory_ = -1;
  int currentQuestion_ = -1;
};

class CQuestionNavigator {
 public:
  void Attach(CQuestionNavPanel* panel) { panel_ = panel; }
  bool Build(const std::vector<ExamQuestionItem>& list);
  bool MarkAnswered(int category, int question, bool answered);
  bool SelectNext();
  bool SelectPrevious();

 private:
  bool Step(int direction);
  CQuestionNavPanel* panel_ = nullptr;
};

}  // namespace velmora::examscreen
