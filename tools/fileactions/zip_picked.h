// The "压缩(zipped)文件夹" action's work, as Windows' Send to > Compressed
// (zipped) folder does it: the picked files and folders (native paths,
// UTF-8) go into a new .zip beside the first of them, named after it (a
// file without its extension), "<name> (2).zip" and so on when the name is
// taken. Entries are named from the picked entry down ("src/1.txt"), in
// UTF-8 with the archive's UTF-8 flag, with their times; folders keep an
// entry of their own. Only files and folders of the picked folders go in:
// links, FIFOs, sockets, devices and files with a second (hard) link are
// left out, so nothing outside the folder is read. The archive is written
// to a temporary file and renamed into place, so a failure leaves none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fileactions {

// The archive's path, or nullopt with *why (UTF-8, for the person).
std::optional<std::filesystem::path> ZipPicked(const std::vector<std::filesystem::path>& picked, std::string* why);

}  // namespace fileactions
