// The operation logs of the simulated servers: text lines coded with
// SwapNibbles and appended. Readers (the graders) open the file while the
// servers run, so nothing holds it locked between writes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velmora::servers {

// Opens the file for appending, writes the coded line, closes it again.
// False (and the line lost) when the path is empty or the file cannot be
// opened or written.
bool AppendCodedLine(std::string_view path, std::string_view line);

// A log kept open for one session: every entry is coded, written with one
// call and flushed.
class CCodedLog {
 public:
  CCodedLog() = default;
  ~CCodedLog() { Close(); }
  CCodedLog(const CCodedLog&) = delete;
  CCodedLog& operator=(const CCodedLog&) = delete;

  bool Open(std::string_view path);
  bool IsOpen() const { return m_File != nullptr; }
  bool Write(std::string_view entry);
  void Close();

 private:
  std::FILE* m_File = nullptr;
};

}  // namespace velmora::servers
