/*
 * Empties folders, copies folder trees and copies single files with progress. The two tree
 * functions recurse and carry on after an item fails. The single-file copy is split: a worker
 * thread reads and writes, publishing the size and the chunk count through two atomics, while the
 * calling thread alone touches the bar and the pump. A flag under a mutex ends the caller's loop,
 * and the thread is joined before its error code is read.
 */
#include "shell/corvane/folder_work.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"

namespace corvane {

namespace fs = platform::fs;

namespace {

// Sizes both the read buffer and the bar's units, so a step after a full chunk moves the bar by
// one unit.
constexpr uint64_t kChunk = 65536;

bool IsLink(std::string_view path) {
  auto native = fs::ToNative(path);
  std::error_code ec;
  return native && std::filesystem::is_symlink(*native, ec);
}

// The copy itself; step() after every chunk. Runs on the worker thread.
bool CopyChunks(std::string_view from, std::string_view to, const std::function<void(uint64_t)>& started,
                const std::function<void()>& step, uint32_t* error) {
  fs::File in, out;
  // The error is read first because closing or deleting may replace it; if none is set, as may
  // happen after a short write, a general failure stands in. The target is deleted only once this
  // copy has opened it.
  auto fail = [&](bool removeTarget) {
    *error = fs::LastError();
    if (*error == fs::kErrorSuccess) *error = fs::kErrorGenFailure;
    out.Close();
    if (removeTarget) fs::DeleteFile(to);
    return false;
  };
  if (!in.Open(from, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) return fail(false);
  if (!out.Open(to, fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways)) return fail(false);
  started(static_cast<uint64_t>(in.Size()));
  std::vector<char> buffer(kChunk);
  for (;;) {
    int64_t got = in.Read(buffer.data(), buffer.size());
    if (got < 0) return fail(true);
    if (got == 0) break;
    if (out.Write(buffer.data(), static_cast<uint64_t>(got)) != got) return fail(true);
    step();
  }
  if (!out.Flush()) return fail(true);
  return true;
}

}  // namespace

bool EmptyFolder(std::string_view folder) {
  if (!fs::IsDirectory(folder)) return false;
  for (const fs::FindData& f : fs::FindFiles(fs::JoinPath(folder, "*.*"))) {
    const std::string path = fs::JoinPath(folder, f.name);
    // Tested before the directory attribute, since recursing through a link to a folder would
    // empty the folder it points to.
    if (IsLink(path)) {
      std::error_code ec;
      std::filesystem::remove(*fs::ToNative(path), ec);
    } else if (f.attributes & fs::kAttrDirectory) {
      EmptyFolder(path);
      fs::SetAttributes(path, fs::kAttrNormal);
      fs::RemoveDirectory(path);
    } else {
      fs::SetAttributes(path, fs::kAttrNormal);
      fs::DeleteFile(path);
    }
  }
  fs::SetAttributes(folder, fs::kAttrNormal);
  return true;
}

bool CopyFolder(std::string_view source, std::string_view destination) {
  bool ok = fs::CreateDirectories(destination) || fs::IsDirectory(destination);
  for (const fs::FindData& f : fs::FindFiles(fs::JoinPath(source, "*.*"))) {
    const std::string from = fs::JoinPath(source, f.name), to = fs::JoinPath(destination, f.name);
    if (f.attributes & fs::kAttrDirectory) {
      // The call stands left of && so that an earlier failure does not skip the remaining items.
      ok = CopyFolder(from, to) && ok;
    } else {
      if (fs::Exists(to)) fs::SetAttributes(to, fs::kAttrNormal);
      ok = fs::CopyFile(from, to, false) && ok;
    }
  }
  return ok;
}

bool CopyWithProgress(std::string_view source, std::string_view destination, platform::ui::ProgressBar& bar,
                      const std::function<void()>& pump, uint32_t* error) {
  std::atomic<int32_t> upper{-1}, position{0};
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false, ok = false;
  uint32_t code = 0;
  std::thread worker([&] {
    bool result = CopyChunks(
        source, destination,
        [&](uint64_t size) {
          // Rounds up: 131073 bytes give (131073 + 65535) / 65536 = 3 units. An empty file gives
          // 0, which is raised to 1.
          uint64_t units = (size + kChunk - 1) / kChunk;
          position = 0;
          upper = static_cast<int32_t>(units < 1 ? 1 : units);
        },
        [&] { ++position; }, &code);
    std::lock_guard lock(mutex);
    ok = result;
    done = true;
    finished.notify_all();
  });
  int32_t shownUpper = -1, shownPosition = -1;
  auto show = [&] {
    // The upper bound stays -1 until the worker has opened both files, so no position is shown
    // before its range.
    if (upper != shownUpper && upper >= 0) bar.SetRange(0, shownUpper = upper);
    if (shownUpper >= 0 && position != shownPosition) bar.SetPos(shownPosition = position);
  };
  for (bool over = false; !over;) {
    {
      std::unique_lock lock(mutex);
      // The window paints between chunks; the copy never waits for it.
      finished.wait_for(lock, std::chrono::milliseconds(30), [&] { return done; });
      over = done;
    }
    show();
    if (pump) pump();
  }
  worker.join();
  show();
  if (!ok && error) *error = code;
  return ok;
}

}  // namespace corvane
