#include "client/examscreen/screen/question_nav_panel.h"

#include <QFontDatabase>
#include <QPainter>
#include <QResizeEvent>

#include <map>

#include "client/pictures/client_pictures.h"
#include "platform/qt/qt_text.h"

namespace velmora::examscreen {

int CategoryIconId(int categoryType) {
  switch (categoryType) {
    case -1: return 175;
    case 0: return 282;
    case 1: return 174;
    case 2: return 169;
    case 3: return 176;
    case 4: return 147;
    case 5: return 177;
    case 6: return 146;
    case 7: return 178;
    default: return 179;
  }
}

const std::vector<int>& QuestionImageIds() {
  static const std::vector<int> ids = {185, 186, 187, 188, 191, 192, 193, 198, 189, 190, 184, 183, 196, 197, 194,
                                       195, 148, 149, 150, 151, 152, 153, 154, 155, 156, 145, 158, 159, 160, 161,
                                       162, 163, 164, 165, 166, 167, 168, 157, 170, 171, 172, 199, 305};
  return ids;
}

int QuestionImageIndex(int categoryType, int kind, bool answered) {
  const int a = answered ? 1 : 0;
  switch (categoryType) {
    case 0: return 0 + a;
    case 1: return 2 + a;
    case 2: return 12 + a;
    case 3: return 4 + a;
    case 5: return 6 + a;
    case 6: return 10 + a;
    case 7: return 14 + a;
    case -1: return 8 + a;
    case 4: {
      static const std::map<int, int> byKind = {
          {0, 37},   {1, 25},   {2, 38},   {3, 39},   {4, 21},   {5, 32},   {6, 17},   {7, 26},  {8, 30},
          {9, 34},   {10, 22},  {11, 16},  {21, 40},  {31, 24},  {32, 31},  {64, 18},  {65, 36}, {66, 27},
          {128, 19}, {129, 33}, {130, 35}, {131, 23}, {140, 29}, {141, 28}, {142, 20}, {150, 42}};
      auto it = byKind.find(kind);
      return it == byKind.end() ? 8 : it->second;
    }
    default: return 8;
  }
}

QPixmap NavIcon(int resourceId, int size) {
  ::client::InitClientPictures();
  QPixmap icon(QStringLiteral(":/ICON/%1").arg(resourceId));
  return icon.isNull() ? icon : icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

CNavCategoryButton::CNavCategoryButton(QWidget* parent) : ::examscreen::CShadeButton(parent) {}

void CNavCategoryButton::resizeEvent(QResizeEvent* event) {
  ::examscreen::CShadeButton::resizeEvent(event);
  SetShade(SHS_VSHADE, 8, 20, 5, ::examscreen::RGB(55, 55, 255));
}

CNavQuestionTree::CNavQuestionTree(QWidget* parent, int id) : QTreeWidget(parent), id_(id) {
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setFrameShape(QFrame::StyledPanel);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setIndentation(50);
  setIconSize(QSize(16, 16));
  setUniformRowHeights(true);
  setStyleSheet(QStringLiteral("QTreeView::item { height: 30px; }"));
}

int CNavQuestionTree::ImageIndex(int item) const {
  QTreeWidgetItem* it = topLevelItem(item);
  return it ? it->data(0, Qt::UserRole + 1).toInt() : -1;
}

void CNavQuestionTree::SetImageIndex(int item, int image) {
  QTreeWidgetItem* it = topLevelItem(item);
  if (!it) return;
  it->setData(0, Qt::UserRole + 1, image);
  QIcon icon;
  icon.addPixmap(NavIcon(QuestionImageIds()[image], 16), QIcon::Normal);
  icon.addPixmap(NavIcon(QuestionImageIds()[kSelectedImage], 16), QIcon::Selected);
  it->setIcon(0, icon);
}

CQuestionNavPanel::CQuestionNavPanel(QWidget* parent) : QWidget(parent) {}

CQuestionNavPanel::~CQuestionNavPanel() {
  for (Entry& e : entries_) {
    delete e.button;
    delete e.tree;
  }
}

int CQuestionNavPanel::AddCategory(CNavCategoryButton* button, CNavQuestionTree* tree) {
  for (Entry& e : entries_) e.open = 0;
  entries_.push_back({button, tree, 1});
  QObject::connect(button, &QAbstractButton::clicked, this, [this, button] { OnCategoryClicked(button); });
  QObject::connect(tree, &QTreeWidget::currentItemChanged, this,
                   [this, tree](QTreeWidgetItem* current, QTreeWidgetItem*) {
                     if (current) OnTreeSelected(tree, current->data(0, Qt::UserRole).toInt());
                   });
  Layout();
  return static_cast<int>(entries_.size()) - 1;
}

void CQuestionNavPanel::Layout() {
  const QRect client = rect();
  const int top = client.top(), bottom = client.top() + client.height(), width = client.width();
  const int n = static_cast<int>(entries_.size());
  int y = top;
  for (int i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    e.button->setGeometry(0, y, width, itemHeight_);
    e.button->show();
    if (e.open) {
      e.tree->setGeometry(0, y + itemHeight_, width, (bottom - (n - i) * itemHeight_) - y);
      e.tree->show();
      y = bottom - (n - i - 1) * itemHeight_;
    } else {
      e.tree->hide();
      y += itemHeight_;
    }
  }
}

void CQuestionNavPanel::OpenFirst() {
  if (entries_.empty()) return;
  entries_.front().open = 1;
  if (entries_.size() > 1) entries_.back().open = 0;
  Layout();
}

void CQuestionNavPanel::SetAnswered(int category, int question, bool answered) {
  if (category < 0 || category >= count()) return;
  CNavQuestionTree* tree = entries_[category].tree;
  int image = tree->ImageIndex(question);
  if (image < 0) return;
  if (answered && image % 2 == 0) ++image;
  if (!answered && image % 2 == 1) --image;
  tree->SetImageIndex(question, image);
  Layout();
}

void CQuestionNavPanel::OnCategoryClicked(CNavCategoryButton* button) {
  currentQuestion_ = -1;
  bool opened = false;
  for (int i = 0; i < count(); ++i) {
    Entry& e = entries_[i];
    e.tree->setEnabled(false);
    e.tree->setEnabled(true);
    if (e.button != button) {
      e.open = 0;
    } else if (!e.open) {
      e.open = 1;
      currentCategory_ = i;
      opened = true;
    }
  }
  for (Entry& e : entries_) {
    QSignalBlocker block(e.tree);
    e.tree->clearSelection();
    e.tree->setCurrentItem(nullptr);
  }
  if (opened) Layout();
}

void CQuestionNavPanel::OnTreeSelected(CNavQuestionTree* tree, int question) {
  for (int i = 0; i < count(); ++i) {
    if (entries_[i].tree != tree || !entries_[i].open) continue;
    currentQuestion_ = question;
    currentCategory_ = i;
    if (onSelect) {
      auto select = onSelect;
      QMetaObject::invokeMethod(this, [select, question, i] { select(question, i); }, Qt::QueuedConnection);
    }
  }
}

void CQuestionNavPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

bool CQuestionNavigator::Build(const std::vector<ExamQuestionItem>& list) {
  if (!panel_ || list.empty()) return true;
  // One drawer per navigation group, in group order: the panel's entry
  // index is the group the selection reports. The questions of a group
  // are taken in list order wherever they stand in the list (operation
  // questions need not come last in the paper).
  const int groups = list.front().groupCount;
  for (int g = 0; g < groups; ++g) {
    std::vector<const ExamQuestionItem*> members;
    for (const ExamQuestionItem& item : list) {
      if (item.groupIndex == g) members.push_back(&item);
    }
    if (members.empty()) continue;
    const ExamQuestionItem& first = *members.front();
    auto* button = new CNavCategoryButton(panel_);
    button->setText(platform::ui::FromGbk(first.categoryName));
    button->setGeometry(10, 10, 0, 0);
    button->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    button->SetIcon(NavIcon(CategoryIconId(first.categoryType), 16));
    button->SetShade(::examscreen::CShadeButton::SHS_HARDBUMP, 8, 10, 0, 0);
    auto* tree = new CNavQuestionTree(panel_, first.categoryIndex);
    for (const ExamQuestionItem* item : members) {
      const int j = tree->topLevelItemCount();
      auto* it = new QTreeWidgetItem(tree, QStringList(platform::ui::FromGbk(item->displayText)));
      it->setData(0, Qt::UserRole, item->indexInGroup);
      tree->SetImageIndex(j, QuestionImageIndex(item->categoryType, item->kind, item->answered != 0));
    }
    panel_->AddCategory(button, tree);
  }
  panel_->OpenFirst();
  return true;
}

bool CQuestionNavigator::MarkAnswered(int category, int question, bool answered) {
  if (panel_) panel_->SetAnswered(category, question, answered);
  return true;
}

bool CQuestionNavigator::SelectNext() { return Step(1); }
bool CQuestionNavigator::SelectPrevious() { return Step(-1); }

bool CQuestionNavigator::Step(int direction) {
  if (!panel_ || panel_->entries_.empty()) return false;
  auto& entries = panel_->entries_;
  if (panel_->currentCategory_ < 0 && panel_->currentQuestion_ < 0) {
    QTreeWidgetItem* first = entries.front().tree->topLevelItem(0);
    if (first) entries.front().tree->setCurrentItem(first);
    panel_->currentQuestion_ = 0;
    panel_->currentCategory_ = 0;
    return true;
  }
  if (panel_->currentQuestion_ < 0) {
    for (auto& e : entries) {
      if (!e.open) continue;
      QTreeWidgetItem* first = e.tree->topLevelItem(0);
      if (first) e.tree->setCurrentItem(first);
    }
    panel_->currentQuestion_ = 0;
    return true;
  }
  CNavQuestionTree* tree = entries[panel_->currentCategory_].tree;
  const int target = panel_->currentQuestion_ + direction;
  if (target < 0 || target >= tree->topLevelItemCount()) return false;
  tree->setCurrentItem(tree->topLevelItem(target));
  panel_->currentQuestion_ = target;
  return true;
}

}  // namespace velmora::examscreen
