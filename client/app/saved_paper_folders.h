// The moved candidate's question folders as he left them. His saved paper
// comes file by file into the exam folder over the freshly unpacked paper;
// a folder of it is his whole work at that question, so nothing of the
// fresh copy of that folder may stay (a file he renamed or deleted would
// come back). The fresh paper's folders are set aside in the exam folder
// before the saved paper is asked for; once it has come, each folder the
// saved paper did not bring goes back and the rest are removed. All of it
// by descriptors below the exam folder, never through a link. The saved
// files are never moved: a stop at any point leaves them as they came.
#pragma once

#include <optional>
#include <string>

namespace client {

// Moves every folder directly in the exam folder (one that cannot move,
// such as a mount point, stays) into a new folder there and returns that
// folder's name; none, with nothing moved, when the exam folder cannot be
// listed or written.
std::optional<std::string> SetFreshFoldersAside(const std::string& examFolder);

// Moves back each folder set aside under aside whose name (ASCII case
// aside) the exam folder does not hold now, removes the others and aside
// itself. False when something could not be moved back or removed.
bool TakeBackFreshFolders(const std::string& examFolder, const std::string& aside);

}  // namespace client
