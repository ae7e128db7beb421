/*
 * Shows messages through the ui layer, passes the folder test on to the directory queue, and ends
 * the process when memory runs out.
 */
#include "base/tirrel/qbx_windows_ctrl.h"

#include <cstdio>
#include <cstdlib>

#include "base/tirrel/qbx_directory_queue.h"
#include "platform/ui/ui.h"

void CQbxWindowsCtrl::ShowMessage(const char* text, const char* caption) {
  namespace ui = platform::ui;
  ui::MessageBox(text ? text : "", caption ? caption : "",
                 ui::MB_OK | ui::MB_ICONINFORMATION | ui::MB_TOPMOST | ui::MB_TASKMODAL | ui::MB_SYSTEMMODAL);
}

void CQbxWindowsCtrl::OutMemory() {
  ShowMessage("不能分配内存，可能没有足够的内存!!", "严重错误!");
  // No destructors: the library's own objects may be half made.
  std::fflush(nullptr);
  // _Exit need not write out open streams, hence the flush before it.
  std::_Exit(1);
}

bool CQbxWindowsCtrl::IsDirectory(const char* path) { return CQbxDirectoryQueue::IsDirectory(path); }
