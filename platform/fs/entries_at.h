// Changes to the entries of a folder held open, named by their exact names
// on disk (UTF-8, no mapping, no case folding) and never reached through a
// link: for code that walks a folder by descriptors (merging what a program
// wrote into its folder). Failures are values with errno.
#pragma once

#include <string_view>

namespace platform::fs {

// The folder at path (a path text, reached as every open reaches it: below
// a drive never through a link), open for reading, to walk it by
// descriptors; -1 with the last error (kErrorPathNotFound when there is no
// folder there).
int OpenFolder(std::string_view path);

// Copies the regular file name of fromFolder to the same name in toFolder
// as CopyFile copies it (holes kept, attributes, mode and last write time
// kept, a read-only file or one held without sharing at the name refused,
// no partial copy left), neither read nor written through a link: a link
// at the target's name is replaced by the copy. False with the last error.
bool CopyFileAt(int fromFolder, const char* name, int toFolder);

// Removes the entry name of folder: a link, file or other entry itself, a
// folder with everything in it (never what a link in it leads to). True
// when it is gone, also when it was not there.
bool RemoveEntryAt(int folder, const char* name);

// Puts a copy of the open regular file from (read from its start, its
// holes kept as holes) at name in folder, with its mode, last write time
// and DOS attributes: written to a temporary beside it and renamed over
// what stood at the name, so that a link there, or a file with another
// name, is replaced and never written through. A folder at the name is not
// replaced (EISDIR). On failure the temporary is gone and the name is as it
// was. Not flushed to disk: a caller that puts many files flushes them
// once (syncfs) when it has put them all.
bool ReplaceFileAt(int folder, const char* name, int from);

}  // namespace platform::fs
