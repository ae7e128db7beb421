// Scripted answers for the editor's dialogs, for tests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/feltran/editor_dialogs.h"

namespace feltran::test {

// Stands in for the user in tests: constructing one installs it and destroying it puts the earlier
// dialogs back, so several must be destroyed in reverse order. Each Ask method notes its call in
// asked and takes the next answer from its own queue; the font and colour ones also keep the value
// they were offered.
class ScriptedDialogs : public EditorDialogs {
 public:
  ScriptedDialogs() { previous_ = SetEditorDialogs(this); }
  ~ScriptedDialogs() override { SetEditorDialogs(previous_); }

  std::deque<std::optional<std::string>> fileNames, pictureFiles;
  std::deque<std::optional<FontChoice>> fonts;
  std::deque<std::optional<QColor>> colours;
  std::deque<std::optional<std::pair<int, int>>> tableSizes;
  std::vector<std::string> asked;  // "save <filter>", "open ...", "picture", "font", "colour", "table"
  FontChoice lastFontInitial;
  QColor lastColourInitial;

  std::optional<std::string> AskFileName(bool save, std::string_view filter, std::string_view) override {
    asked.push_back(std::string(save ? "save " : "open ") + std::string(filter));
    return Next(fileNames);
  }
  std::optional<std::string> AskPictureFile(std::string_view) override {
    asked.push_back("picture");
    return Next(pictureFiles);
  }
  std::optional<FontChoice> AskFont(const FontChoice& initial) override {
    asked.push_back("font");
    lastFontInitial = initial;
    return Next(fonts);
  }
  std::optional<QColor> AskColour(const QColor& initial) override {
    asked.push_back("colour");
    lastColourInitial = initial;
    return Next(colours);
  }
  std::optional<std::pair<int, int>> AskTableSize(int, int) override {
    asked.push_back("table");
    return Next(tableSizes);
  }

 private:
  // A queued nullopt is a cancelled dialog, and an empty queue answers the same, so a test that
  // queues too little sees a cancel and finds the extra call in asked.
  template <typename T>
  static std::optional<T> Next(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    auto value = queue.front();
    queue.pop_front();
    return value;
  }
  EditorDialogs* previous_ = nullptr;
};

}  // namespace feltran::test
