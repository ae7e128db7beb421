// The shell's folder work for a practice start: emptying the exam and
// backup folders, copying the paper archive with a progress bar, copying
// the unpacked paper to its backup. Path texts are GBK (platform/fs).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/ui/ui.h"

namespace corvane {

// Deletes every file (attributes cleared first) and every sub-folder of the
// folder with its content, and clears the folder's own attributes. A
// symbolic link is removed as a link; what it points to stays. False when
// the folder cannot be listed (it does not exist).
bool EmptyFolder(std::string_view folder);

// Creates the destination and copies the source tree into it, empty
// folders included, replacing what is there. False when an item failed.
bool CopyFolder(std::string_view source, std::string_view destination);

// Copies one file on a worker thread, in chunks of 64 KiB, while the
// calling thread keeps the bar up to date and calls pump (which lets the
// window paint). The bar's range is 0 .. the size in 64 KiB units rounded
// up (at least 1); its position counts the chunks copied. False with the
// Win32 error in *error when the copy failed (no partial file is left).
bool CopyWithProgress(std::string_view source, std::string_view destination, platform::ui::ProgressBar& bar,
                      const std::function<void()>& pump, uint32_t* error);

}  // namespace corvane
