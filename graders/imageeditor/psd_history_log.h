// The image editor's history log as levelled text (psd_operation.h) and
// the operations it records on one document.
//
// Load reads the grader's copy of the log, levels it (NormaliseLine) and
// keeps only the entries done on the document a question names: opened as
// openImage and closed or saved as saveImage (ExtractFileOperations). The
// operation checks then ask for entries, their titles, sessions (the
// stretches ended by a close), whether a later save follows, and whether an
// entry survived the undo, redo and history-state selections after it
// (IsEntryInEffect).
//
// Entries are counted from 1. Messages go to the empty hook; nothing is
// shown or thrown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumbrel {

// The name of the document a title reports opened or closed: the text after
// "文件" (when "文件" is not at the title's start) up to "已打开" or, failing
// that, "已关闭", trimmed; the text after "文件" unchanged when neither
// follows; "" when the title has no such "文件".
std::string FileNameOfTitle(std::string_view title);

// A document switch: "选择 文档 N" gives N; a title with "选择" and "文档"
// but not "选择 文档" gives -1 for "上一步", else 1 for "下一步", else 0; any
// other title 0.
int DocumentStepOf(std::string_view title);

// A name list: append (false for an empty name) and remove (closes the gap;
// false and "this file not open!" when the name is absent).
bool AppendFileName(std::vector<std::string>& list, const std::string& name);
bool RemoveFileName(std::vector<std::string>& list, const std::string& name);

class CPsdHistoryLog {
 public:
  void SetText(std::string_view text);
  const std::string& GetText() const { return m_Text; }

  int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
  // Entry k with its lines ("" out of range).
  std::string GetEntry(int k) const;
  // Its level-1 line without TABs, trimmed; false when missing or empty.
  bool GetEntryTitle(int k, std::string& title) const;
  // The entry's operation name (its first detail's title).
  std::string GetOperationName(int k) const;

  // An entry strictly between from and to whose title contains text.
  bool FindTitleBetween(int from, int to, std::string_view text) const;
  bool IsEntryInEffect(int k) const;
  bool IsSavedBeforeClose(int k) const;
  int CountSessions() const;
  std::string GetSessionText(int n) const;
  int CountOpenOperations() const;
  std::string FileNameOf(std::string_view title) const { return FileNameOfTitle(title); }

  // The open list (active document last) and the window list (in order of
  // opening), 1-based in the texts.
  const std::vector<std::string>& OpenList() const { return m_OpenList; }
  const std::vector<std::string>& WindowList() const { return m_WindowList; }
  // Moves the n-th name of the window list to the end of the open list.
  bool ActivateDocument(int n);

  static std::string NormaliseLine(std::string_view line);
  bool Load(const std::string& logCopyPath, const std::string& openImage, const std::string& saveImage,
            std::string& detail, const std::string& answerFolder);
  bool ExtractFileOperations(const std::string& openImage, const std::string& saveImage, std::string& detail,
                             const std::string& answerFolder);
  // 1 with out := the segment's entries up to its last save of the
  // document; 0 when no save counts.
  int TakeSavedPart(const std::string& segment, const std::string& openImage, const std::string& saveImage,
                    const std::string& folder, std::string& out);

 private:
  struct Span {
    size_t begin, end;  // byte offsets in m_Text
  };
  std::string m_Text;
  std::vector<Span> m_Entries;
  std::vector<std::string> m_OpenList;
  std::vector<std::string> m_WindowList;
};

}  // namespace lumbrel
