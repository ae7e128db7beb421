/*
 * Grades one rule line at a time. The first token of the current line is looked up in a table of
 * item names, the row found selects a check and the log prefix, and the check's result is logged
 * as a percentage and returned times the line's weight. The base class's current line must be set
 * before GetLineMark runs, because the argument helpers read it too. The line log is rebuilt for
 * each line and then appended to the grader log.
 */
#include "graders/office/hestlor/mark_windows.h"

#include <cstdio>

#include "foundation/text/path_text.h"
#include "graders/office/hestlor/shell_folders.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"

namespace hestlor {

namespace {

enum class Item {
  kDump,
  kExistFile,
  kNetSet,
  kNotExistFile,
  kExistNetShare,
  kZipFile,
  kNotExistNetShare,
  kExistDir,
  kNotExistDir,
  kExistFavoriteFile,
  kNotExistFavoriteFile,
  kExistDesktopFile,
  kNotExistDesktopFile,
  kExistDesktopDir,
  kNotExistDesktopDir,
  kFileCopy,
  kFileMove,
  kDirMove,
  kDesktopShortcut,
  kDeleteDesktopShortcut,
  kStartMenuShortcut,
  kDeleteStartMenuShortcut,
  kProgramGroupShortcut,
  kDeleteProgramGroupShortcut,
  kFileAttr,
  kWordInclude,
  kSetup,
  kStrictDeleteFile,
  kStrictDeleteFolder,
  kFileContent,
};

// Ties the spellings of an item to its check. A row with fewer than four names leaves the rest
// null, and FindItem hands all four entries to IsOneOf, nulls included. A fifth spelling needs a
// larger array and a longer call there.
struct ItemRow {
  Item item;
  const char* names[4];
  const char* prefix;  // null: no line log prefix
  // True turns a partial result into 0: three of four settings right, 0.75, earns nothing.
  bool allOrNothing;
};

// Tested in this order; the first row with a matching name wins.
const ItemRow kItems[] = {
    {Item::kDump, {"Dump"}, nullptr, false},
    {Item::kExistFile, {"ExistFile", "CreateFile"}, "考试文件夹中文件是否存在：\t", false},
    {Item::kNetSet, {"NetSet", "网络设置"}, "网络设置是否正确：\t", false},
    {Item::kNotExistFile, {"NotExistFile", "DeleteFile"}, "考试文件夹中文件是否不存在：\t", false},
    {Item::kExistNetShare, {"ExistNetShare", "CreateNetShare"}, "网络共享是否存在：\t", false},
    {Item::kZipFile, {"ZipFile", "ZipFiles", "文件压缩"}, "文件压缩：\t", false},
    {Item::kNotExistNetShare, {"NotExistNetShare", "DeleteNetShare"}, "网络共享是否不存在：\t", false},
    {Item::kExistDir, {"ExistDir", "CreateDir"}, "考试文件夹中文件夹是否存在：\t", false},
    {Item::kNotExistDir, {"NotExistDir", "DeleteDir"}, "考试文件夹中文件夹是不否存在：\t", false},
    {Item::kExistFavoriteFile, {"ExistFavoriteFile", "CreateFavoriteFile"}, "收藏夹中的文件是否存在：\t", false},
    {Item::kNotExistFavoriteFile, {"NotExistFavoriteFile", "DeleteFavoriteFile"}, "收藏夹中的文件是否不存在：\t", false},
    {Item::kExistDesktopFile, {"ExistDesktopFile", "CreateDesktopFile"}, "桌面上的文件是否存在：\t", false},
    {Item::kNotExistDesktopFile, {"NotExistDesktopFile", "DeleteDeskTopFile"}, "桌面上的文件是否不存在：\t", false},
    {Item::kExistDesktopDir, {"ExistDesktopDir", "CreateDesktopDir"}, "桌面上的文件夹是否存在：\t", false},
    {Item::kNotExistDesktopDir, {"ExistNotDesktopDir", "DeleteDesktopDir"}, "桌面上的文件夹是否不存在：\t", false},
    {Item::kFileCopy, {"FileCopy", "CopyFile"}, "文件拷贝是否正确：\t", false},
    {Item::kFileMove, {"FileMove", "MoveFile", "RenameFile", "RenFile"}, "文件移动或改名是否正确：\t", false},
    {Item::kDirMove, {"DirMove", "MoveDir", "RenameDir", "RenDir"}, "文件夹移动或改名是否正确：\t", false},
    {Item::kDesktopShortcut, {"DestTopShortCut"}, "桌面上快捷方式是否存在：\t", false},
    {Item::kDeleteDesktopShortcut, {"DeleteDestTopShortCut"}, "桌面上快捷方式是否不存在：\t", false},
    {Item::kStartMenuShortcut, {"StartMenuShortCut"}, "开始菜单中的菜单项是否存在：\t", false},
    {Item::kDeleteStartMenuShortcut, {"DeleteStartMenuShortCut"}, "开始菜单中的菜单项是否不存在：\t", false},
    {Item::kProgramGroupShortcut, {"ProgramGroupShortCut"}, "程序组中的程序项是否存在：\t", false},
    {Item::kDeleteProgramGroupShortcut, {"DeleteProgramGroupShortCut"}, "程序组中的程序项是否不存在：\t", false},
    {Item::kFileAttr, {"FileAttr"}, "改文件属性是否正确：\t", false},
    {Item::kWordInclude, {"Wordinclude"}, "Word包含内容是否正确：\t", false},
    {Item::kSetup, {"Setup"}, "系统设置是否正确：\t", true},
    {Item::kStrictDeleteFile, {"StrictDeleteFile"}, nullptr, true},
    {Item::kStrictDeleteFolder, {"StrictDeleteFolder"}, nullptr, true},
    {Item::kFileContent, {"FileContent"}, nullptr, true},
};

// The result points into the static table, so it stays valid and is not freed. Null means that no
// row has the name.
const ItemRow* FindItem(const foundation::CRuleScriptToken& token) {
  for (const ItemRow& row : kItems)
    if (token.IsOneOf(row.names[0], row.names[1], row.names[2], row.names[3])) return &row;
  return nullptr;
}

}  // namespace

CQbxMarkWindows::CQbxMarkWindows() : m_Log(kHeader) {}

std::string CQbxMarkWindows::AnswerRoot() const {
  std::string root = m_AnswerFolder;
  foundation::AppendBackslash(root);
  return root;
}

std::string CQbxMarkWindows::UserShellRoot(const char* valueName) const {
  std::string root = ReadShellFolder(platform::registry::HKEY_CURRENT_USER, valueName);
  if (!foundation::EndsWithBackslash(root)) root += '\\';
  return root;
}

// A negative count becomes 0, so the result can serve as a loop bound. Zero remains possible, so
// dividing by it needs a test first.
int CQbxMarkWindows::ArgumentCount(const Token* item) const {
  const int n = m_pCurLine->GetArgumentCount(item);
  return n < 0 ? 0 : n;
}

const CQbxMarkWindows::Token* CQbxMarkWindows::Argument(const Token* item, int n) const {
  return m_pCurLine->GetArgument(item, n);
}

// Leaves the entry in m_pFound for the caller to read after a true return. A miss sets it to null
// and the next call replaces it, so details of one path must be taken before another is looked up.
bool CQbxMarkWindows::Lookup(const std::string& path) {
  m_pFound = TheFinder().FindPath(path);
  return m_pFound != nullptr;
}

// For "&2 ExistFile(a.txt, b.txt)" with only a.txt a file, the check gives 0.5, the log says
// 50.00% and the return value is 0.5 * 0.2 = 0.1.
double CQbxMarkWindows::GetLineMark() {
  m_LineLog.clear();
  const double weight = m_pCurLine->m_Weight;
  // A line without tokens gives a null item and is handled like an unknown name.
  const Token* item = m_pCurLine->GetCount() > 0 ? m_pCurLine->GetItem(0) : nullptr;
  const ItemRow* row = item != nullptr ? FindItem(*item) : nullptr;
  double r = 0.0;
  if (row == nullptr) {
    // r stays 0 here, and the line still gets its percentage in the log.
    ShowRuleError("错误的阅卷格式", "错误");
  } else {
    // Must precede the check, which appends its verdicts to the same string.
    if (row->prefix != nullptr) m_LineLog = row->prefix;
    // There is no default case: an Item added without a case here would score 0.
    switch (row->item) {
      case Item::kDump: r = Dump(item); break;
      case Item::kExistFile: r = CheckFilesExist(item, AnswerRoot()); break;
      case Item::kNetSet: r = CheckNetSettings(item); break;
      case Item::kNotExistFile: r = CheckFilesAbsent(item, AnswerRoot()); break;
      case Item::kExistNetShare: r = CheckShareExists(item); break;
      case Item::kZipFile: r = CheckArchive(item); break;
      case Item::kNotExistNetShare: r = CheckShareAbsent(item); break;
      case Item::kExistDir: r = CheckFoldersExist(item, AnswerRoot()); break;
      case Item::kNotExistDir: r = CheckFoldersAbsent(item, AnswerRoot()); break;
      // Favourites and desktop items reuse the answer folder's checks; only the root differs.
      case Item::kExistFavoriteFile: r = CheckFilesExist(item, UserShellRoot("Favorites")); break;
      case Item::kNotExistFavoriteFile: r = CheckFilesAbsent(item, UserShellRoot("Favorites")); break;
      case Item::kExistDesktopFile: r = CheckFilesExist(item, UserShellRoot("Desktop")); break;
      case Item::kNotExistDesktopFile: r = CheckFilesAbsent(item, UserShellRoot("Desktop")); break;
      case Item::kExistDesktopDir: r = CheckFoldersExist(item, UserShellRoot("Desktop")); break;
      case Item::kNotExistDesktopDir: r = CheckFoldersAbsent(item, UserShellRoot("Desktop")); break;
      case Item::kFileCopy: r = CheckFileCopy(item); break;
      case Item::kFileMove: r = CheckFileMove(item); break;
      case Item::kDirMove: r = CheckFolderMove(item); break;
      case Item::kDesktopShortcut: r = CheckShortcuts(item, ResolveLocation(Location::kUserDesktop)); break;
      // The delete forms invert the existence check, so 0.25 becomes 0.75. A shortcut that is not
      // found therefore counts as deleted.
      case Item::kDeleteDesktopShortcut:
        r = 1.0 - CheckShortcuts(item, ResolveLocation(Location::kUserDesktop));
        break;
      case Item::kStartMenuShortcut: r = CheckShortcuts(item, ResolveLocation(Location::kCommonStartMenu)); break;
      case Item::kDeleteStartMenuShortcut:
        r = 1.0 - CheckShortcuts(item, ResolveLocation(Location::kCommonStartMenu));
        break;
      // Looks in the user's Programs folder, while the Start menu items look in the common Start
      // menu, so a shortcut in one does not count for the other.
      case Item::kProgramGroupShortcut: r = CheckShortcuts(item, ResolveLocation(Location::kUserPrograms)); break;
      case Item::kDeleteProgramGroupShortcut:
        r = 1.0 - CheckShortcuts(item, ResolveLocation(Location::kUserPrograms));
        break;
      case Item::kFileAttr: r = CheckFileAttributes(item); break;
      case Item::kWordInclude: r = CheckWordText(item); break;
      case Item::kSetup: r = CheckSetup(item); break;
      case Item::kStrictDeleteFile: r = CheckStrictDelete(item, false); break;
      case Item::kStrictDeleteFolder: r = CheckStrictDelete(item, true); break;
      case Item::kFileContent: r = CheckFileContent(item); break;
    }
    // Done before the text is built, so the log shows the final 0.00% or 100.00%. A limit just
    // under 1 also tolerates rounding in summed fractions.
    if (row->allOrNothing) r = r >= 0.95 ? 1.0 : 0.0;
  }
  char text[64];
  // The width of 5 pads small values with a blank: 0 gives " 0.00", while 100.00 simply takes six
  // characters.
  std::snprintf(text, sizeof text, "完成%5.2f%%", r * 100.0);
  // Not an error: the same message call reports the line's result.
  ShowRuleError(text, "本行成绩");
  m_LineLog += text;
  m_LineLog += "\r\n";
  m_Log += m_LineLog;
  // The weight enters only here, so the logged percentage is independent of it.
  return r * weight;
}

}  // namespace hestlor
