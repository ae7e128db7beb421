// Paths the image-editor grader derives from the answer folder (Windows
// path texts, GBK; "\" and "/" both separate, a trail byte 0x5C does not).
#pragma once

#include <string>
#include <string_view>

namespace lumbrel {

// The folder with a "\" appended when it does not end in one.
std::string WithBackslash(std::string_view folder);

// P_R.txt in the parent of the answer folder: "D:\KS\0001\PS1" gives
// "D:\KS\0001\P_R.txt".
std::string RecordPathFor(std::string_view answerFolder);

// The folder up to its second separator (not included), the whole text
// when it holds fewer: "D:\KS\0001\PS1\" gives "D:\KS".
std::string ExamRootOf(std::string_view answerFolder);

// Reads a text file whole, up to its first NUL byte; false when it cannot
// be read.
bool ReadTextFile(const std::string& path, std::string& text);

}  // namespace lumbrel
