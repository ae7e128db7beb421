// Reading the log copy and keeping the operations done on one document.
#include <algorithm>
#include <cstdint>

#include "graders/imageeditor/psd_history_log.h"
#include "graders/imageeditor/psd_messages.h"
#include "graders/imageeditor/psd_operation.h"
#include "graders/imageeditor/psd_text.h"
#include "platform/fs/fs.h"

namespace lumbrel {

namespace {

// Base and extension of a file name, split at its first ".".
void SplitName(const std::string& name, std::string& base, std::string& ext) {
  size_t dot = name.find('.');
  base = dot == std::string::npos ? name : name.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A file name up to its last ".".
std::string UpToLastDot(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The place is counted from 1 so that it can serve as a window number; 0 means the name is absent.
int PositionOf(const std::vector<std::string>& list, const std::string& name) {
  auto it = std::find(list.begin(), list.end(), name);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin()) + 1;
}

}  // namespace

std::string FileNameOfTitle(std::string_view title) {
  if (title.empty()) return {};
  // The search starts behind the first character: "10:00 文件 a.psd 已打开" gives "a.psd", while a
  // title that begins with "文件" names nothing.
  size_t at = Find(title, "文件", NextChar(title, 0));
  if (at == npos || at == 0) return {};
  std::string rest(title.substr(at + std::string_view("文件").size()));
  if (Contains(rest, "已打开")) return Trim(Before(rest, "已打开"));
  if (Contains(rest, "已关闭")) return Trim(Before(rest, "已关闭"));
  return rest;
}

// The result is a distance to add to the current window number, not a window number itself.
// ExtractFileOperations takes 0 as "no switch", so "选择 文档 0" is handled like an ordinary entry.
int DocumentStepOf(std::string_view title) {
  if (Contains(title, "选择 文档")) {
    return ReadInt(Trim(RemoveChar(RemoveChar(After(title, "选择 文档"), '\n'), '\r')));
  }
  if (Contains(title, "选择") && Contains(title, "文档")) {
    if (ContainsAfterStart(title, "上一步")) return -1;
    if (Contains(title, "下一步")) return 1;
  }
  return 0;
}

bool AppendFileName(std::vector<std::string>& list, const std::string& name) {
  if (name.empty()) return false;
  list.push_back(name);
  return true;
}

bool RemoveFileName(std::vector<std::string>& list, const std::string& name) {
  auto it = std::find(list.begin(), list.end(), name);
  if (it == list.end()) {
    ReportMessageText("this file not open!");
    return false;
  }
  list.erase(it);
  return true;
}

bool CPsdHistoryLog::ActivateDocument(int n) {
  if (n < 1 || static_cast<size_t>(n) > m_WindowList.size()) {
    ReportMessageText("the file which will move to not exist!");
    return false;
  }
  std::string name = m_WindowList[n - 1];
  // The two lists are ordered differently, so the window number is turned into a name and looked
  // up again. The window list keeps its order, and its numbers stay valid after a switch.
  auto it = std::find(m_OpenList.begin(), m_OpenList.end(), name);
  if (name.empty() || it == m_OpenList.end()) {
    ReportMessageText("the array of openInfo doesn't contain the file which will move to or null!");
    return false;
  }
  m_OpenList.erase(it);
  m_OpenList.push_back(name);
  return true;
}

std::string CPsdHistoryLog::NormaliseLine(std::string_view line) {
  if (line.empty()) return {};
  int tabs = CountLeadingTabs(line);
  if (tabs == 0) return "\t" + std::string(line);
  if (tabs == 2) {
    // SetText starts an entry only at a line with exactly one TAB. A selection or save logged with
    // two would be swallowed by the entry before it, so it gets its own title line: "\t\t存储"
    // becomes "\t存储" followed by "\t\t存储".
    std::string text = RemoveChar(line, '\t');
    if (StartsWith(text, "选择") || StartsWith(text, "存储")) return "\t" + text + "\n\t\t" + text;
  }
  return std::string(line);
}

bool CPsdHistoryLog::Load(const std::string& logCopyPath, const std::string& openImage, const std::string& saveImage,
                          std::string& detail, const std::string& answerFolder) {
  if (openImage.empty()) {
    ReportMessageText("the file which is operated is null!");
    return false;
  }
  if (!platform::fs::Exists(logCopyPath) || platform::fs::IsDirectory(logCopyPath)) {
    ReportMessageText("no special file exist!");
    return false;
  }
  std::string data;
  if (!platform::fs::ReadWholeFile(logCopyPath, data)) {
    ReportMessageText("open file error!");
    return false;
  }
  detail.clear();
  for (std::string_view line : SplitLines(data)) {
    // Otherwise a blank CRLF line would not be empty for NormaliseLine and would become an entry
    // holding just the '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    detail += NormaliseLine(line);
    detail += '\n';
  }
  if (Trim(detail).empty()) {
    ReportMessageText("this question not answer!");
    return false;
  }
  if (!ExtractFileOperations(openImage, saveImage, detail, answerFolder)) return false;
  // The extraction also succeeds when it kept nothing, for example when the image was opened but
  // neither saved nor closed; the empty text marks that case.
  if (detail.empty()) {
    ReportMessageText("the file which required to open didn't opened!");
    return false;
  }
  return true;
}

// Replays the entries in log order and tracks the active document. segment collects entries on the
// image whose saving is not settled yet; result holds those that a counting close or save has
// confirmed. detail is overwritten only at the end, so a false return leaves the levelled text in
// it.
bool CPsdHistoryLog::ExtractFileOperations(const std::string& openImage, const std::string& saveImage,
                                           std::string& detail, const std::string& answerFolder) {
  CPsdHistoryLog log;
  log.SetText(detail);
  m_OpenList.clear();
  m_WindowList.clear();
  std::string segment, result;
  int window = 0;  // the active document's place in the window list, from 1
  const std::string save = Lower(saveImage);
  auto active = [this]() { return m_OpenList.empty() ? std::string() : m_OpenList.back(); };

  for (int k = 1; k <= log.GetEntryCount(); ++k) {
    std::string title;
    if (!log.GetEntryTitle(k, title)) continue;
    std::string entry = log.GetEntry(k);
    std::string op = log.GetOperationName(k);
    int step = 0;
    if (op == "打开" || op == "建立") {
      std::string name = FileNameOfTitle(title);
      if (name == openImage) segment += entry;
      AppendFileName(m_OpenList, name);
      AppendFileName(m_WindowList, name);
      // A newly opened document is active and last in both lists. With a.psd and then b.jpg open,
      // window is 2, and "选择 上一步 文档" leads back to 1, a.psd.
      window = static_cast<int>(m_WindowList.size());
    } else if ((step = DocumentStepOf(title)) != 0) {
      // A step read from the log can be any 32-bit number: added in 64 bits,
      // anything outside the window list fails the activation below.
      window = static_cast<int>(std::clamp<int64_t>(int64_t{window} + step, 0, INT32_MAX));
      if (!ActivateDocument(window)) {
        ReportMessageText("the file which need to move not exist!");
        return false;
      }
    } else if (op == "关闭") {
      std::string name = FileNameOfTitle(title);
      // File names compare without regard to case, as the file system does.
      bool counts = active() == openImage &&
                    (save != "anytype" ? EqualsNoCase(name, save) : EqualsNoCase(UpToLastDot(name), UpToLastDot(openImage)));
      // The closed name must equal the save name; "anytype" accepts the opened name with another
      // extension, so b.jpg closed as b.psd counts.
      if (counts) {
        segment += entry;
        result += segment;
        segment.clear();
        // The lists hold the name from the opening, which can differ from the one in the close
        // title, hence openImage. Removal shifts later window numbers, so window is looked up
        // afresh below.
        if (!RemoveFileName(m_OpenList, openImage) || !RemoveFileName(m_WindowList, openImage)) return false;
        if (m_OpenList.empty() && m_WindowList.empty()) {
          window = 0;
        } else if ((window = PositionOf(m_WindowList, active())) == 0) {
          return false;
        }
      } else {
        segment.clear();
        std::string closed = active();
        // A close can come with no document open, and pop_back on an empty vector is undefined.
        if (!closed.empty()) {
          RemoveFileName(m_WindowList, closed);
          m_OpenList.pop_back();
        }
      }
    } else if (ContainsAfterStart(title, "Photoshop 已启动")) {
      // An image still in the window list had no close logged before the editor started again, so
      // its entries are kept up to the last save that counts and later edits are dropped.
      if (PositionOf(m_WindowList, openImage) != 0) {
        std::string part;
        if (TakeSavedPart(segment, openImage, saveImage, answerFolder, part) == 1) {
          result += part;
          segment.clear();
          m_OpenList.clear();
          m_WindowList.clear();
        }
      } else {
        segment.clear();
        m_OpenList.clear();
        m_WindowList.clear();
      }
    } else if (!m_OpenList.empty() && active() == openImage) {
      segment += entry;
    }
  }
  if (!segment.empty()) {
    // The log ended before a close settled these entries, so again a save has to confirm them.
    std::string part;
    if (TakeSavedPart(segment, openImage, saveImage, answerFolder, part) == 1) result += part;
  }
  detail = result;
  return true;
}

// Finds the last save that counts and copies all entries up to it, earlier saves included. out
// stays untouched when the result is 0. folder must end in a backslash, because the file name is
// appended to it directly.
int CPsdHistoryLog::TakeSavedPart(const std::string& segment, const std::string& openImage,
                                  const std::string& saveImage, const std::string& folder, std::string& out) {
  if (segment.empty()) return 0;
  const std::string dir = Lower(folder);
  const std::string save = Lower(saveImage);
  CPsdHistoryLog log;
  log.SetText(segment);
  int lastSave = 0;
  for (int i = 1; i <= log.GetEntryCount(); ++i) {
    std::string title;
    if (!log.GetEntryTitle(i, title) || title != "存储") continue;
    CPsdOperation op;
    op.SetText(log.GetEntry(i));
    CPsdOperationDetail detail;
    detail.SetText(op.GetDetail(1));
    std::string at = detail.GetParameterValue("在");
    bool counts;
    if (save == "anytype") {
      counts = detail.GetParameterCount() == 0 || Lower(at) == dir;
    } else {
      std::string openBase, openExt, saveBase, saveExt;
      SplitName(openImage, openBase, openExt);
      SplitName(save, saveBase, saveExt);
      if (EqualsNoCase(openImage, save)) {
        // Saving under the opened name shows up as a plain save, which has no "在" value.
        counts = at.empty();
      } else if (EqualsNoCase(openBase, saveBase)) {
        // With the same base but another extension, "在" is the folder alone and "为" names the
        // format. "jpg" is searched as "jpeg", since "JPEG" does not contain "jpg".
        std::string ext = Lower(saveExt) == "jpg" ? "jpeg" : Lower(saveExt);
        counts = Lower(at) == dir && Contains(Lower(detail.GetParameterValue("为")), ext);
      } else {
        // With another base name "在" holds the full path: folder "D:\KS\0001\PS1\" and save name
        // "b.psd" match "D:\KS\0001\PS1\B.psd".
        counts = Lower(at) == dir + save;
      }
    }
    if (counts) lastSave = i;
  }
  if (lastSave == 0) return 0;
  out.clear();
  for (int i = 1; i <= lastSave; ++i) out += log.GetEntry(i);
  return 1;
}

}  // namespace lumbrel
