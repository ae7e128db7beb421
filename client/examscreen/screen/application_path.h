// The program of a question kind, as the exam screen looks it up when it
// builds its question list and when it opens an attachment: a fixed text
// ("explorer", a program of the system folder), an empty text for kinds
// that need none, or a folder read from the registry store joined with
// the program's file name, which must exist. Paths are GBK texts.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace velmora::examscreen {

// The program of the kind; false for a kind without a table row and for a
// registry source that cannot be read or names no existing file, unless
// the Windows program has a Linux stand-in installed (Word, Excel,
// PowerPoint): then its file name ("WINWORD.exe"), which the question
// start maps to the stand-in (question_start.h).
bool GetApplicationPath(int kind, std::string* path);

// The value (at most 259 bytes) of the key, made into a program path: the
// browser's value loses its trailing separator or program name,
// "%ProgramFiles%" of the mail client's value is expanded, then the
// executable (one leading "\" dropped) is appended after a "\". True when
// that file exists; path is set either way once the value was read.
bool ReadAppPathKey(platform::registry::HKEY root, std::string_view key, std::string_view value,
                    std::string_view executable, std::string* path);

}  // namespace velmora::examscreen
