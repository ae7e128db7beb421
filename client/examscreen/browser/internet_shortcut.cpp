/*
 * Splits INI text into lines, makes one pass to find the section and key, then rebuilds the text.
 * The pass records its outcome in two indexes, which decide whether the entry has replaced a line,
 * goes in after the section's last non-empty line, or follows a new header at the end. The file
 * function adds only reading and writing around this.
 */
#include "client/examscreen/browser/internet_shortcut.h"

#include <vector>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace velmora::examscreen {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string SetProfileString(std::string_view ini, std::string_view section, std::string_view key,
                             std::string_view value) {
  std::vector<std::string> lines;
  // A final "\n" leaves start equal to the size, so it yields no extra empty line.
  for (size_t start = 0; start < ini.size();) {
    size_t end = ini.find('\n', start);
    if (end == std::string_view::npos) end = ini.size();
    lines.emplace_back(ini.substr(start, end - start));
    // The ending goes here because each line gets "\r\n" again at the end; keeping it would double
    // the "\r".
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    start = end + 1;
  }
  const std::string entry = std::string(key) + "=" + std::string(value);
  size_t inSection = std::string::npos;  // index of the section's header
  size_t insertAt = std::string::npos;   // after the section's last non-empty line
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (!line.empty() && line.front() == '[') {
      // The next header ends the search, so a second section of the same name is not looked at.
      if (inSection != std::string::npos) break;
      const size_t close = line.find(']');
      // In "[ab]" the bracket is at 3, so 2 characters are taken; without a "]" the rest of the
      // line is the name.
      if (platform::text::EqualsNoCase(Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)), section)) {
        inSection = i;
        insertAt = i + 1;
      }
      continue;
    }
    if (inSection == std::string::npos) continue;
    if (!line.empty()) insertAt = i + 1;
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && platform::text::EqualsNoCase(Trim(line.substr(0, eq)), key)) {
      lines[i] = entry;
      insertAt = std::string::npos;
      // Any value but npos will do: with insertAt at npos, neither branch below adds a second
      // entry.
      inSection = lines.size();  // done
      break;
    }
  }
  if (inSection == std::string::npos) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else if (insertAt != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  // Stays empty when the file does not exist, so the result is just the header and the entry.
  std::string ini;
  if (platform::fs::Exists(path) && !platform::fs::ReadWholeFile(path, ini)) return false;
  return platform::fs::WriteFileAtomic(path, SetProfileString(ini, section, key, value));
}

}  // namespace velmora::examscreen
