#include "graders/programs/ostrel/file_content.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "graders/programs/expression/expression.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace ostrel {
namespace {

// The file's text in search form, cut after and before the markers: pairs
// of (marker, cut after it) applied in order. nullopt when the file cannot
// be read, is empty in search form, or a marker is not found.
std::optional<std::string> CutText(const std::string& path,
                                   std::initializer_list<std::pair<std::string_view, bool>> markers) {
  std::string raw;
  if (!platform::fs::ReadWholeFile(path, raw)) return std::nullopt;
  std::string text = SearchForm(raw);
  if (text.empty()) return std::nullopt;
  for (const auto& [marker, after] : markers) {
    const std::string m = SearchForm(marker);
    if (m.empty()) continue;
    size_t at = text.find(m);
    if (at == std::string::npos) return std::nullopt;
    if (after) text.erase(0, at + m.size());
    else text.resize(at);
  }
  return text;
}

}  // namespace

std::string SearchForm(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t') kept += c;
  }
  return platform::text::UpperAscii(kept);
}

bool CheckFileContent(const std::string& path, std::string_view content, std::string_view begin,
                      std::string_view end) {
  std::optional<std::string> text = CutText(path, {{begin, true}, {end, false}});
  const std::string c = SearchForm(content);
  return text && !c.empty() && text->find(c) != std::string::npos;
}

bool CheckExpressionInFile(const std::string& path, std::string_view expected, std::string_view variables,
                           std::string_view outerBegin, std::string_view outerEnd, std::string_view innerBegin,
                           std::string_view innerEnd) {
  std::optional<std::string> text =
      CutText(path, {{outerBegin, true}, {outerEnd, false}, {innerBegin, true}, {innerEnd, false}});
  const std::string want = SearchForm(expected);
  // The evaluator reads zero-terminated texts: a zero byte would hide the rest.
  if (!text || want.empty() || text->find('\0') != std::string::npos) return false;
  grading::expression::CExpressionCompare compare;
  return compare.IsEquivalent(want.c_str(), text->c_str(), SearchForm(variables).c_str());
}

}  // namespace ostrel
