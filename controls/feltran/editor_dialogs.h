// The questions the editor asks people: file names, fonts, colours and a
// table's size. The Qt dialogs answer by default; tests install scripted
// answers. Texts are GBK.
#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace feltran {

// What the font dialog gives back.
struct FontChoice {
  QString face;
  int pointSizeTenths = 120;
  int weight = 400;  // 700 is bold
  bool italic = false, underline = false;
};

class EditorDialogs {
 public:
  virtual ~EditorDialogs() = default;
  // filter in the "text|pattern|...||" form; nullopt when cancelled.
  virtual std::optional<std::string> AskFileName(bool save, std::string_view filter, std::string_view defaultExt) = 0;
  // An existing file to open, with the read-only box of the dialog ticked.
  virtual std::optional<std::string> AskPictureFile(std::string_view filter) = 0;
  virtual std::optional<FontChoice> AskFont(const FontChoice& initial) = 0;
  virtual std::optional<QColor> AskColour(const QColor& initial) = 0;
  // Dialog 130: columns and rows, each 1 to 200.
  virtual std::optional<std::pair<int, int>> AskTableSize(int columns, int rows) = 0;
};

// The dialogs of Qt, owned by `parent` while they show.
class QtEditorDialogs : public EditorDialogs {
 public:
  std::optional<std::string> AskFileName(bool save, std::string_view filter, std::string_view defaultExt) override;
  std::optional<std::string> AskPictureFile(std::string_view filter) override;
  std::optional<FontChoice> AskFont(const FontChoice& initial) override;
  std::optional<QColor> AskColour(const QColor& initial) override;
  std::optional<std::pair<int, int>> AskTableSize(int columns, int rows) override;
};

// Installs the process's dialogs (nullptr restores the Qt ones); returns the
// previous.
EditorDialogs* SetEditorDialogs(EditorDialogs* dialogs);
EditorDialogs& CurrentEditorDialogs();

// "a|*.x|b|*.y||" as Qt's "a (*.x);;b (*.y)".
QString QtFilter(std::string_view filter);

}  // namespace feltran
