// What the file manager's actions of the system may touch: the entries a
// person picked, as the file manager names them (native paths, UTF-8).
// An action works on a file or folder of its own only: a symbolic link, a
// FIFO, a socket or a device is refused (a link would lead the change or
// the read outside the folder, a FIFO would hold a read for ever), and so
// is a file with a second (hard) link outside the drives, whose change
// would reach the other name too (below a drive the file layer gives the
// name a file of its own first).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fileactions {

// The Windows path text (GBK) the file layer takes for the entry, or
// nullopt with *why (UTF-8, for the person) set.
std::optional<std::string> PickedEntry(const std::filesystem::path& native, std::string* why);

// The entry's name as shown (UTF-8).
std::string ShownName(const std::filesystem::path& native);

}  // namespace fileactions
