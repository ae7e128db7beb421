/*
 * Appends coded entries to a log file, either through a CCodedLog kept open or, in
 * AppendCodedLine, through one that its destructor closes on return.
 */
#include "client/servers/server_log.h"

#include "foundation/text/swap_nibbles.h"
#include "platform/fs/fs.h"

namespace velmora::servers {

bool AppendCodedLine(std::string_view path, std::string_view line) {
  CCodedLog log;
  return log.Open(path) && log.Write(line);
}

bool CCodedLog::Open(std::string_view path) {
  Close();
  if (path.empty()) return false;
  m_File = platform::fs::OpenStdio(path, "ab");
  return m_File != nullptr;
}

bool CCodedLog::Write(std::string_view entry) {
  if (!m_File) return false;
  std::string coded = foundation::SwapNibbles(entry);
  bool ok = std::fwrite(coded.data(), 1, coded.size(), m_File) == coded.size();
  // The flush stands first so that it runs even after a short write; both must succeed.
  return std::fflush(m_File) == 0 && ok;
}

void CCodedLog::Close() {
  if (m_File) platform::fs::CloseStdio(m_File);
  m_File = nullptr;
}

}  // namespace velmora::servers
