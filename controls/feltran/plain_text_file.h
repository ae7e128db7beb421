// CPlainTextFile: whole text files of the editor (RTF files), with the
// file dialog that names them. Paths and texts are GBK.
//
// ReadWhole reads line by line and ends every line with the end-of-line
// text; a file that starts with the UTF-16 mark FF FE is read as UTF-16
// and converted to GBK (what GBK lacks becomes "?"), any other file as
// ANSI bytes. WriteWhole writes the text with every line feed as CR LF
// (text mode), replacing the file atomically. A failure leaves the
// system's description of the error in ErrorText().
#pragma once

#include <string>
#include <string_view>

namespace feltran {

class CPlainTextFile {
 public:
  CPlainTextFile(std::string extension, std::string endOfLine)
      : extension_(std::move(extension)), endOfLine_(std::move(endOfLine)) {}

  // With an empty name the open dialog asks first (cancel: false).
  bool ReadWhole(std::string& fileName, std::string& text);
  // With an empty name the save dialog asks first.
  bool WriteWhole(std::string& fileName, std::string_view text);
  // The file dialog for this extension; false when cancelled.
  bool AskFileName(bool save, std::string& fileName);

  const std::string& ErrorText() const { return error_; }

 private:
  std::string extension_, endOfLine_, error_;
};

// The lines of a text file's bytes as ReadWhole takes them: UTF-16 with the
// mark FF FE converted to GBK, a trailing "\r\n" (or single "\r" or "\n")
// removed from each line.
std::string LinesOfFile(std::string_view bytes, std::string_view endOfLine);

}  // namespace feltran
