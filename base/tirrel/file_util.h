// Helpers shared by Tirrel's file utilities (internal): joining a folder
// and a name, the entries matching a pattern with their full paths, and
// the question boxes of the copy.
#pragma once

#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"

namespace tirrel {

// folder + "\" (when it does not end in a separator) + name.
using platform::fs::JoinPath;

struct MatchedEntry {
  std::string path;  // folder of the pattern joined with the entry's name
  bool isFolder = false;
};
// FindFirstFile/FindNextFile over the pattern ("." and ".." never come).
std::vector<MatchedEntry> FindMatching(const std::string& pattern);

// A Yes/No question (topmost, question icon) with the given default button
// (1 or 2); true for Yes.
bool AskYesNo(const char* text, const char* caption, int defaultButton);

}  // namespace tirrel
