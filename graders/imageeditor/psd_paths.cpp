/*
 * Derives paths from the answer folder by cutting it at separators, and reads text files up to a
 * NUL. RecordPathFor goes through WithBackslash first, so that exactly one character can be
 * dropped before the parent is looked for. ExamRootOf scans from the front instead and counts
 * separators.
 */
#include "graders/imageeditor/psd_paths.h"

#include "foundation/text/path_text.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace lumbrel {

std::string WithBackslash(std::string_view folder) {
  std::string text(folder);
  if (!foundation::EndsWithBackslash(text)) text += '\\';
  return text;
}

std::string RecordPathFor(std::string_view answerFolder) {
  std::string folder = WithBackslash(answerFolder);
  folder.pop_back();  // the "\" just made sure of
  size_t cut = foundation::LastSeparator(folder);
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
  return folder + "\\P_R.txt";
}

std::string ExamRootOf(std::string_view answerFolder) {
  int seen = 0;
  for (size_t i = 0; i < answerFolder.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(answerFolder[i]);
    // A lead byte takes its trail byte with it, so a trail 0x5C is not counted; a lead byte at the
    // very end stands alone.
    if (platform::text::IsLeadByte(c) && i + 1 < answerFolder.size()) {
      ++i;
      continue;
    }
    if ((c == '\\' || c == '/') && ++seen == 2) return std::string(answerFolder.substr(0, i));
  }
  return std::string(answerFolder);
}

bool ReadTextFile(const std::string& path, std::string& text) {
  text.clear();
  if (platform::fs::IsDirectory(path) || !platform::fs::ReadWholeFile(path, text)) return false;
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return true;
}

}  // namespace lumbrel
