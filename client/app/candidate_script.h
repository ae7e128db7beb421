// The script of the demo's scripted candidate (scripted_candidate.h runs
// it): UTF-8, one step a line; blank lines and lines starting with "#" are
// skipped.
//   choose <question tag> <letters>   e.g. "choose DX0001 B" (letters A-F)
//   copy <from> <to>                  files in the candidate folder
//   move <from> <to>
//   write <file> <text to end of line>
//                                     a GBK text file, as Notepad saves it
//   edit <file> <text to end of line> a text file as the Linux text editor
//                                     (mousepad) saves it: UTF-8
//   desktopdir <name>                 a folder made on the desktop (the
//                                     "Shell Folders" Desktop, the folder
//                                     the file manager shows as Desktop)
//   attrib <file> <changes>           attributes changed as the file
//                                     manager's properties change them:
//                                     "+R+H", "-A" (R read-only, H hidden,
//                                     A archive; + sets, - clears)
//   zip <archive> <folder>            a folder compressed as the file
//                                     manager's archiver does (Info-ZIP's
//                                     zip run in the folder's parent, names
//                                     below it); both in one folder
//   shortcut <name> <target>          a shortcut <name>.lnk on the desktop
//                                     to a file or folder of the candidate
//                                     folder
//   type <question tag> <text to end of line>
//                                     the typing question: QUIZ_START, the
//                                     text typed into the typing box, then
//                                     the typing ended (HANZI_EXIT)
//   fill <question tag> <blank> <text to end of line>
//                                     blank n (from 1) of a fill-in question:
//                                     its text typed into the blank's box,
//                                     or (choice fill-in) its letter
//   save <file> <made file>           a file the candidate made with an
//                                     application (an Office document),
//                                     taken from the candidate's files
//                                     folder (VELMORA_CANDIDATE_FILES, else
//                                     the script's folder), saved into the
//                                     candidate folder
//   zero <question tag> <why, to end of line>
//                                     names a question left at 0 marks on
//                                     purpose; the result repeats it
//   handin
// Paths are relative to the candidate (paper) folder, "\" or "/"
// separated; a drive, an absolute path, "." or ".." is refused. Texts come
// out GBK.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

struct CandidateStep {
  enum Kind {
    kChoose, kCopy, kMove, kWrite, kEdit, kType, kFill, kSave, kDesktopDir, kAttrib, kZip, kShortcut, kZero, kHandIn
  } kind = kHandIn;
  // GBK: tag and letters, from and to, file and text, tag and text, tag
  // and blank's text, file and made file, name, file and changes, archive
  // and folder, name and target, tag and why.
  std::string first, second;
  int blank = 0;  // fill: the blank, from 1
  int line = 0;
};

// The steps of a script; nullopt with "line N: reason" in error.
std::optional<std::vector<CandidateStep>> ParseCandidateScript(std::string_view text, std::string* error);

}  // namespace client
