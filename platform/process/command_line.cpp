// This process's command line as one text, and the user's name.
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/process/process.h"
#include "platform/text/text.h"

namespace platform::process {

namespace {

std::mutex g_mutex;
std::optional<std::string> g_commandLine;

// Quotes one argument so that Windows' command-line parser gives it back
// (the C runtime's rules): quotes around a blank, tab or empty argument;
// backslashes are literal except before a quote, where they are doubled
// and the quote escaped. GBK-aware: a trail byte 0x5C is no backslash.
void AppendArgument(std::string& line, const std::string& arg) {
  bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
  if (quote) line += '"';
  size_t backslashes = 0;
  for (size_t i = 0; i < arg.size(); ++i) {
    char c = arg[i];
    if (text::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < arg.size()) {
      line.append(backslashes, '\\');
      backslashes = 0;
      line += c;
      line += arg[++i];
    } else if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      line.append(backslashes * 2 + 1, '\\');
      backslashes = 0;
      line += c;
    } else {
      line.append(backslashes, '\\');
      backslashes = 0;
      line += c;
    }
  }
  line.append(quote ? backslashes * 2 : backslashes, '\\');
  if (quote) line += '"';
}

}  // namespace

std::string CommandLine() {
  {
    std::lock_guard lock(g_mutex);
    if (g_commandLine) return *g_commandLine;
  }
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string data = ss.str();
  std::string line;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    if (!line.empty()) line += ' ';
    AppendArgument(line, data.substr(start, end - start));
    start = end + 1;
  }
  return line;
}

void SetCommandLine(std::string_view commandLine) {
  std::lock_guard lock(g_mutex);
  g_commandLine = std::string(commandLine);
}

std::string UserName() {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
    return text::Utf8ToGbkLossy(found->pw_name);
  return std::to_string(geteuid());
}

}  // namespace platform::process
