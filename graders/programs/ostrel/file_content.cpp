#include "graders/programs/ostrel/file_content.h"

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace ostrel {

std::string SearchForm(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t') kept += c;
  }
  return platform::text::UpperAscii(kept);
}

bool CheckFileContent(const std::string& path, std::string_view content, std::string_view begin,
                      std::string_view end) {
  std::string raw;
  if (!platform::fs::ReadWholeFile(path, raw)) return false;
  std::string text = SearchForm(raw);
  if (text.empty()) return false;
  const std::string b = SearchForm(begin), e = SearchForm(end), c = SearchForm(content);
  if (!b.empty()) {
    size_t at = text.find(b);
    if (at == std::string::npos) return false;
    text = text.substr(at + b.size());
  }
  if (!e.empty()) {
    size_t at = text.find(e);
    if (at == std::string::npos) return false;
    text.resize(at);
  }
  return !c.empty() && text.find(c) != std::string::npos;
}

}  // namespace ostrel
