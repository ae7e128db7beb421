// CQbxMarkWindows: the rule marker of Windows-operation questions. Every
// rule line names one item (ExistFile, FileAttr, NetSet, Setup, ...) with
// its arguments in parentheses; the item is checked directly against the
// file system, the registry store, the IP configuration or the word
// processor, and the line earns its weight times the item's result (0..1).
//
// GetLineMark writes the line log (the item's prefix, the verdicts the
// check appends and "完成xx.xx%") into the grader log m_Log, which starts
// with the header line. After a normal end CollectLog makes the grader log
// the knowledge-point report. Checks never stop the marking: a missing
// file, key or value leaves the argument unsatisfied, and an exception
// while one argument is examined skips that argument.
#pragma once

#include <string>

#include "foundation/rules/rule_script_token.h"
#include "graders/office/base/mark_base.h"
#include "graders/office/hestlor/path_finder.h"
#include "graders/office/hestlor/taskbar_settings.h"

namespace hestlor {

class CQbxMarkWindows : public office::CQbxMarkBase {
 public:
  static constexpr const char* kHeader = "WINDOWS操作题----------------------\r\n";

  CQbxMarkWindows();

  double GetLineMark() override;
  void EndMark() override {}
  void CollectLog() override { m_Log = m_KnowledgeLog; }

  std::string m_Log;
  std::string m_LineLog;
  CTaskbarSettings m_TaskbarSettings;
  const CPathFinder* m_pFound = nullptr;

  // Folder locations of the shortcut items.
  enum class Location {
    kUserStartup,
    kCommonStartup,
    kUserPrograms,
    kCommonStartMenu,
    kCommonPrograms,
    kUserDesktop,
    kCommonDesktop,
    kUserFavorites,
    kAnswerFolder,
  };
  std::string ResolveLocation(Location location);

 private:
  using Token = foundation::CRuleScriptToken;

  // The answer folder with a trailing "\".
  std::string AnswerRoot() const;
  // Shell Folders value of the current user with a trailing "\".
  std::string UserShellRoot(const char* valueName) const;
  int ArgumentCount(const Token* item) const;
  const Token* Argument(const Token* item, int n) const;
  bool Lookup(const std::string& path);

  // File and folder items.
  double CheckFilesExist(const Token* item, const std::string& root);
  double CheckFilesAbsent(const Token* item, const std::string& root);
  double CheckFoldersExist(const Token* item, const std::string& root);
  double CheckFoldersAbsent(const Token* item, const std::string& root);
  double CheckStrictDelete(const Token* item, bool folders);
  double CheckFileAttributes(const Token* item);
  double CheckFileCopy(const Token* item);
  double CheckFileMove(const Token* item);
  double CheckFolderMove(const Token* item);
  double CheckFileContent(const Token* item);
  double CheckArchive(const Token* item);

  // Shell, network and system items.
  double CheckShortcuts(const Token* item, const std::string& folder);
  double CheckShareExists(const Token* item);
  double CheckShareAbsent(const Token* item);
  double CheckNetSettings(const Token* item);
  double CheckSetup(const Token* item);
  double CheckWordText(const Token* item);
  double Dump(const Token* item);
};

}  // namespace hestlor
