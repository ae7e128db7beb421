// The marking log, the plain log text and the dated run-time log.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "foundation/text/number_format.h"
#include "foundation/text/path_text.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/time/clock.h"

namespace quillon {
namespace {

// Lines that log modes 5 and 6 still let through: the three header lines.
bool IsHeaderLine(std::string_view text) {
  // The word may stand anywhere in the text, so a text of several lines passes whole as soon as
  // one of the three occurs in it.
  for (std::string_view word : {std::string_view("考试交卷时间"), std::string_view("考生姓名"),
                                std::string_view("准考证号")})
    if (text.find(word) != std::string_view::npos) return true;
  return false;
}

// How many bytes of text fit into room bytes without cutting a double-byte
// character.
size_t FittingLength(std::string_view text, size_t room) {
  if (text.size() <= room) return text.size();
  size_t n = 0;
  while (n < text.size()) {
    // A byte of 0x81 or above takes the next byte with it. With two double-byte characters and
    // room 3, the first brings n to 2, the second would need 4, and the result is 2, not 3.
    size_t step = (static_cast<unsigned char>(text[n]) >= 0x81 && n + 1 < text.size()) ? 2 : 1;
    if (n + step > room) break;
    n += step;
  }
  return n;
}

bool AppendToFile(const std::string& path, std::string_view data) {
  platform::fs::File file;
  if (!file.Open(path, platform::fs::kAccessRead | platform::fs::kAccessWrite,
                 platform::fs::kShareRead | platform::fs::kShareWrite, platform::fs::kOpenAlways))
    return false;
  // Origin 2 is the end of the file, so existing content stays in front of the new data. A short
  // write counts as failure.
  if (file.Seek(0, 2) < 0) return false;
  return file.Write(data.data(), data.size()) == static_cast<int64_t>(data.size());
}

}  // namespace

// Shared front half of both WriteLog forms: it filters by log mode, adds the readable copy to
// m_pLogText and hands back the scrambled bytes. The readable copy must be taken before
// ScrambleLogBytes, which changes the string in place.
bool CMarkDispatcher::TakeLogText(std::string_view text, std::string& scrambled) {
  if (text.empty()) return false;
  if ((m_LogMode == 5 || m_LogMode == 6) && !IsHeaderLine(text)) return false;
  scrambled.assign(text);
  if (m_pLogText) {
    // The plain text keeps what fits of the line up to its first NUL; the
    // file gets the whole line.
    std::string_view plain(scrambled.c_str());
    // One byte stays reserved for the closing NUL. Once the buffer is full, n is 0 and further
    // lines reach the scrambled output alone.
    size_t room = kLogTextSize - 1 - m_LogTextLength;
    size_t n = FittingLength(plain, room);
    std::memcpy(m_pLogText.get() + m_LogTextLength, plain.data(), n);
    m_LogTextLength += n;
    m_pLogText[m_LogTextLength] = 0;
  }
  ScrambleLogBytes(scrambled.data(), static_cast<int>(scrambled.size()), 1);
  return true;
}

int CMarkDispatcher::WriteLog(platform::fs::File& file, const char* text, int length) {
  std::string scrambled;
  // The plain log text gets the line even when the file turns out not to be open; the result is
  // then 0.
  if (text == nullptr || length <= 0 || !TakeLogText({text, static_cast<size_t>(length)}, scrambled)) return 0;
  if (!file.IsOpen()) return 0;
  int64_t written = file.Write(scrambled.data(), scrambled.size());
  return written > 0 ? static_cast<int>(written) : 0;
}

int CMarkDispatcher::WriteLog(std::string_view text) {
  std::string scrambled;
  if (!TakeLogText(text, scrambled) || !m_LogFile.IsOpen()) return 0;
  // m_LogFile is only asked whether it is open. The bytes gather here until StoreMarkingLog writes
  // them in one go.
  m_LogBytes += scrambled;
  return static_cast<int>(scrambled.size());
}

bool CMarkDispatcher::StoreMarkingLog(bool createdHere) {
  m_LogFile.Close();
  const bool stored = platform::fs::WriteFileAtomic(m_LogPath, m_LogBytes);
  // The buffer is emptied after a failed write too, so no line carries over into a later marking.
  m_LogBytes.clear();
  // An empty file this marking made is no log: it goes, while a log of an
  // earlier marking stays as it was.
  if (!stored && createdHere) {
    // Deleting the file may set an error of its own, so the one from the failed write is kept and
    // put back for the caller.
    const uint32_t error = platform::fs::LastError();
    platform::fs::DeleteFile(m_LogPath);
    platform::fs::SetLastError(error);
  }
  return stored;
}

// Direction 1 codes, any other value decodes with the same two steps in reverse order. With key
// 0x5A, 0x12 becomes 0x21 and then 0x7B; decoding gives 0x21 and then 0x12. No byte depends on its
// position, so lines scrambled one by one can simply be joined.
void CMarkDispatcher::ScrambleLogBytes(void* buffer, int length, int direction) {
  if (buffer == nullptr || length <= 0) return;
  const uint8_t key = static_cast<uint8_t>(m_PaperKey & 0xFF);
  uint8_t* p = static_cast<uint8_t*>(buffer);
  for (int i = 0; i < length; ++i) {
    uint8_t b = p[i];
    if (direction == 1) {
      b = static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ key);
    } else {
      b ^= key;
      b = static_cast<uint8_t>((b << 4) | (b >> 4));
    }
    p[i] = b;
  }
}

void CMarkDispatcher::AppendRunTimeLog(const std::string& text) {
  platform::time::LocalTime now = platform::time::Now();
  char head[64];
  std::snprintf(head, sizeof head, "%04d.%02d.%02d %02d:%02d Quillon ", now.year, now.month, now.day, now.hour,
                now.minute);
  std::string line = head + text;
  // A line break is added only when the text does not already end in one, so callers may pass
  // either form.
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
  std::string path = m_ExamFolder;
  foundation::AppendBackslash(path);
  path += "RunTimeLog.log";
  AppendToFile(path, line);
}

void CMarkDispatcher::AppendAllLog(const std::string& text, bool newLine) {
  const std::string folder = "C:\\LogFileTemp";
  if (!platform::fs::IsDirectory(folder)) platform::fs::CreateDirectories(folder);
  // The tab follows the value even when a line break comes next, so a line ends in tab, CR, LF.
  std::string line = text + "\t";
  if (newLine) line += "\r\n";
  AppendToFile(folder + "\\AllLog.txt", line);
}

void CMarkDispatcher::AppendAllLog(double value, bool newLine) {
  AppendAllLog(foundation::FormatFixed(value, 0, 6), newLine);
}

}  // namespace quillon
