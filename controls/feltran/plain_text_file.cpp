/*
 * Reads and writes whole text files for the editor, asking for a name through the dialogs when the
 * caller gives an empty one. Writing puts a CR before each line feed; reading goes through
 * LinesOfFile, which strips line ends and puts the wanted one after each line. Both clear error_
 * first, so false with an empty error_ means the dialog was cancelled, and false with a text means
 * the file operation failed.
 */
#include "controls/feltran/plain_text_file.h"

#include <cstring>

#include "controls/feltran/editor_dialogs.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace feltran {
namespace {

constexpr size_t kMaxErrorText = 256;

std::string ErrorDescription(uint32_t code) {
  std::string text;
  switch (code) {
    case platform::fs::kErrorFileNotFound:
      text = "The system cannot find the file specified.";
      break;
    case platform::fs::kErrorPathNotFound:
      text = "The system cannot find the path specified.";
      break;
    case platform::fs::kErrorAccessDenied:
      text = "Access is denied.";
      break;
    case platform::fs::kErrorSharingViolation:
      text = "The process cannot access the file because it is being used by another process.";
      break;
    case platform::fs::kErrorDiskFull:
      text = "There is not enough space on the disk.";
      break;
    default:
      text = "Error " + std::to_string(code) + ".";
  }
  return text.substr(0, kMaxErrorText);
}

// UTF-16 little-endian text as GBK, "?" for what GBK lacks.
std::string Utf16ToGbkLossy(std::string_view bytes) {
  std::string out;
  // A single odd byte at the end is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t unit = char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    std::u16string one(1, unit);
    // A high surrogate is converted together with the unit after it, so a character outside the
    // basic plane becomes one "?" and not two.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      one.push_back(char16_t(uint8_t(bytes[i + 2]) | uint8_t(bytes[i + 3]) << 8));
      i += 2;
    }
    const auto gbk = platform::text::Utf16ToGbk(one);
    out += gbk ? *gbk : "?";
  }
  return out;
}

}  // namespace

// The last line gets endOfLine too, even if the file did not end it: "a\nb" and "a\nb\n" give the
// same result. An empty file gives an empty text.
std::string LinesOfFile(std::string_view bytes, std::string_view endOfLine) {
  std::string text = bytes.starts_with("\xFF\xFE") ? Utf16ToGbkLossy(bytes.substr(2)) : std::string(bytes);
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Text mode turns CR LF into LF; then a line ending in CR LF loses both.
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    // The second CR goes as well, so a line written as CR CR LF comes back without either.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line;
    out += endOfLine;
    // Leaves before the next step, where npos + 1 would wrap to 0 and start the text again.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

bool CPlainTextFile::AskFileName(bool save, std::string& fileName) {
  // For the extension rtf this gives "rtf-files (*.rtf)|*.rtf|All Files (*.*)|*.*||": label and
  // pattern in turn, closed by a double bar.
  const std::string filter =
      extension_ + "-files (*." + extension_ + ")|*." + extension_ + "|All Files (*.*)|*.*||";
  auto chosen = CurrentEditorDialogs().AskFileName(save, filter, extension_);
  // A cancel leaves fileName as it was.
  if (!chosen) return false;
  fileName = *chosen;
  return true;
}

bool CPlainTextFile::ReadWhole(std::string& fileName, std::string& text) {
  error_.clear();
  // The chosen name goes back to the caller through fileName, even if reading then fails; text is
  // replaced on success alone.
  if (fileName.empty() && !AskFileName(false, fileName)) return false;
  std::string bytes;
  if (!platform::fs::ReadWholeFile(fileName, bytes)) {
    error_ = ErrorDescription(platform::fs::LastError());
    return false;
  }
  text = LinesOfFile(bytes, endOfLine_);
  return true;
}

bool CPlainTextFile::WriteWhole(std::string& fileName, std::string_view text) {
  error_.clear();
  if (fileName.empty() && !AskFileName(true, fileName)) return false;
  std::string bytes;
  // Leaves room for one added CR per 32 bytes; more line feeds just make the string grow.
  bytes.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  if (!platform::fs::WriteFileAtomic(fileName, bytes)) {
    error_ = ErrorDescription(platform::fs::LastError());
    return false;
  }
  return true;
}

}  // namespace feltran
