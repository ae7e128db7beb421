// CQbxFunction's file members: tree copy with retry questions, tree
// deletion, the standard question boxes and cutting an open file.
#include "base/tirrel/file_util.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/tirrel/qbx_ctrl_vc.h"
#include "base/tirrel/qbx_directory_queue.h"
#include "base/tirrel/qbx_function.h"
#include "base/tirrel/registry_path.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/ui/ui.h"

namespace pfs = platform::fs;
namespace ui = platform::ui;

namespace tirrel {

// FindFiles yields bare names, so the folder part of the pattern is put back in front to give a
// full path. The dot entries must be dropped because DeleteTree recurses into the folders returned
// here, and following them would loop or climb to the parent. A pattern without wildcards matches
// the entry itself: "C:\src" gives that folder, not its contents.
std::vector<MatchedEntry> FindMatching(const std::string& pattern) {
  std::vector<MatchedEntry> out;
  std::string folder = FolderOfPath(pattern);
  for (const pfs::FindData& entry : pfs::FindFiles(pattern)) {
    if (entry.name == "." || entry.name == "..") continue;
    out.push_back({JoinPath(folder, entry.name), (entry.attributes & pfs::kAttrDirectory) != 0});
  }
  return out;
}

// A defaultButton other than 2 selects the first button. Null text is shown as empty, a null
// caption gets the standard title, and an answer other than Yes counts as No.
bool AskYesNo(const char* text, const char* caption, int defaultButton) {
  uint32_t flags = ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_TOPMOST |
                   (defaultButton == 2 ? ui::MB_DEFBUTTON2 : ui::MB_DEFBUTTON1);
  return ui::MessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "确认对话框", flags) == ui::IDYES;
}

}  // namespace tirrel

namespace {

constexpr int kAttempts = 1001;
constexpr int kBlock = 5120;

const char* const kCannotCreate = "不能创建文件:%s。\r\n 如果要中止安装程序，请按“是”；否则请按“否”，重试操作。";
const char* const kCannotOpen = "不能打开文件:%s。\r\n 如果要中止安装程序，请按“是”；否则请按“否”，重试操作。";
const char* const kCannotRead = "不能正确读取文件:%s。\r\n 如果要中止安装程序，请按“是”；否则请按“否”，重试操作。";
const char* const kCannotWrite = "不能正确写入文件:%s。\r\n 如果要中止安装程序，请按“是”；否则请按“否”，重试操作。";

// The copy's question: Yes stops the copy, No retries. Yes is the default
// button, so that a box nobody answers ends the copy instead of retrying
// for ever.
bool AskStop(const char* format, const std::string& path, const std::string& caption) {
  std::string text = tirrel::FormatText(format, path.c_str());
  return tirrel::AskYesNo(text.c_str(), caption.c_str(), 1);
}

// Opens with up to 1001 attempts per question round; null when the
// question was answered with Yes.
std::FILE* OpenWithRetries(const std::string& path, const char* mode, uint32_t share, bool makeHome,
                           const char* question, const std::string& caption) {
  // The open is tried before the home directory is made, so a missing target folder costs one
  // failed attempt and the next can succeed. After 1001 failures the question comes up, and No
  // starts a whole new round.
  for (;;) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (std::FILE* f = pfs::OpenStdio(path, mode, share)) return f;
      if (makeHome) CQbxDirectoryQueue::MakeHomeDirectory(path.c_str());
    }
    if (AskStop(question, path, caption)) return nullptr;
  }
}

// Copies one file's bytes block by block; false when a question was
// answered with Yes.
bool CopyBlocks(std::FILE* in, std::FILE* out, const std::string& source, const std::string& target,
                const std::string& caption, CQbxCtrlVC* progress) {
  long size = -1;
  // A failed seek or tell gives -1 and leads to the question; No measures again. An empty file
  // gives 0, so the loop below is skipped and the copy counts as done.
  while ((size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1) < 0)
    if (AskStop(kCannotRead, source, caption)) return false;
  char block[kBlock];
  // The position moves on after both the read and the write succeeded, and both streams are sought
  // to it first, so a retry repeats the whole block without a gap or a doubled piece. A file of
  // 12345 bytes goes in blocks of 5120, 5120 and 2105.
  for (long position = 0; position < size;) {
    size_t want = static_cast<size_t>(std::min<long>(kBlock, size - position));
    if (std::fseek(in, position, SEEK_SET) != 0 || std::fread(block, 1, want, in) != want) {
      if (AskStop(kCannotRead, source, caption)) return false;
      continue;
    }
    if (std::fseek(out, position, SEEK_SET) != 0 || std::fwrite(block, 1, want, out) != want) {
      if (AskStop(kCannotWrite, target, caption)) return false;
      continue;
    }
    position += static_cast<long>(want);
    if (progress != nullptr) progress->CtrlStep(static_cast<int32_t>(want));
  }
  return true;
}

}  // namespace

// Abort gives 1, Retry 0, and Ignore or another answer -1, so callers must not test the result as
// a plain bool. Retry is the default button.
int CQbxFunction::CheckAbortRetryIgnore(const char* text, const char* caption) {
  int answer = ui::MessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "确认对话框",
                              ui::MB_ABORTRETRYIGNORE | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2 | ui::MB_TOPMOST);
  if (answer == ui::IDABORT) return 1;
  if (answer == ui::IDRETRY) return 0;
  return -1;
}

bool CQbxFunction::CheckYesNo(const char* text, const char* caption) { return tirrel::AskYesNo(text, caption, 2); }

int CQbxFunction::MsgBox(const char* text, const char* caption) {
  return ui::MessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "提示对话框",
                        ui::MB_OK | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2 | ui::MB_TOPMOST);
}

bool CQbxFunction::CopyFiles(const char* source, const char* target, CQbxCtrlVC* progress, const char* title) {
  std::string from = source != nullptr ? source : "";
  std::string to = target != nullptr ? target : "";
  std::string caption = tirrel::FormatText("%s--错误信息", title != nullptr ? title : "复制文件提示");

  CQbxDirectoryQueue list;
  list.FindAllFiles(tirrel::JoinPath(from, "*.*").c_str(), from.c_str());
  if (progress != nullptr) {
    // The range is the byte total of the listed files and CopyBlocks steps by bytes written, so
    // the two use the same unit.
    progress->SetCtrlRange(list.GetTotalFileSize());
    progress->SetPostion(0);
  }
  // The result is not looked at, since the folder may already exist; a target that really cannot
  // be made shows up when a file in it fails to open. With nothing to copy, this folder is still
  // made and the result is true.
  CreateDirectoryA(to.c_str());
  for (int i = 0;; ++i) {
    const CQbxDirectoryQueue::SDirectoryItem* item = list.GetItem(i);
    if (item == nullptr) break;
    std::string src = CQbxDirectoryQueue::MakeFileName(item->m_Name, from.c_str());
    std::string dst = CQbxDirectoryQueue::MakeFileName(item->m_Name, to.c_str());
    // A read-only file from an earlier copy would refuse to open for writing, so its attributes
    // are reset first.
    if (pfs::Exists(dst)) pfs::SetAttributes(dst, pfs::kAttrNormal);
    // The value 0xFFFFFFFF has every bit set, the directory bit too, so it is excluded before the
    // bit test; such an item is handled as a file.
    if (item->m_Attributes != 0xFFFFFFFFu && (item->m_Attributes & pfs::kAttrDirectory) != 0) {
      CreateDirectoryA(dst.c_str());
      continue;
    }
    // The target is opened, and so emptied, before the source. If the source then cannot be
    // opened, an empty target stays behind, and it has to be closed on that way out.
    std::FILE* out = OpenWithRetries(dst, "wb", pfs::kShareRead, true, kCannotCreate, caption);
    if (out == nullptr) return false;
    std::FILE* in = OpenWithRetries(src, "rb", pfs::kShareRead | pfs::kShareWrite, false, kCannotOpen, caption);
    if (in == nullptr) {
      pfs::CloseStdio(out);
      return false;
    }
    bool copied = CopyBlocks(in, out, src, dst, caption, progress);
    pfs::CloseStdio(in);
    pfs::CloseStdio(out);
    if (!copied) return false;
  }
  return true;
}

// The path is used as a search pattern: a plain folder path removes the folder with its contents,
// while one ending in "\*.*" empties the folder and keeps it. A pattern that matches nothing
// succeeds.
bool CQbxFunction::DeleteTree(const char* path) {
  // From the first failure on nothing more is deleted, but the walk goes on.
  struct Walk {
    bool failed = false;
    void Run(const std::string& pattern) {
      for (const tirrel::MatchedEntry& entry : tirrel::FindMatching(pattern)) {
        if (entry.isFolder) {
          // The contents go first because a folder must be empty before it can be removed.
          Run(tirrel::JoinPath(entry.path, "*.*"));
          if (!failed && !pfs::RemoveDirectory(entry.path)) failed = true;
        } else if (!failed && !pfs::DeleteFile(entry.path)) {
          failed = true;
        }
      }
    }
  } walk;
  walk.Run(path != nullptr ? path : "");
  return !walk.failed;
}

// Sets the file's length to the stream's position, which may also lie past the end; the file then
// grows with zero bytes. The flush must come before the cut, or bytes still buffered would be
// written afterwards and could lengthen the file again.
bool CQbxFunction::SetCurrentSize(std::FILE* file) {
  if (file == nullptr) return false;
  long position = std::ftell(file);
  if (position < 0 || std::fflush(file) != 0) return false;
  // stdio has no call for it; the stream's descriptor is cut where the
  // stream stands.
  return ftruncate(fileno(file), position) == 0;
}
