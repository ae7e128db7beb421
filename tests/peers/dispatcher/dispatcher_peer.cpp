/*
 * Each export picks a scripted result from a file, appends its arguments to calls.txt and returns
 * or stores that result. There is no counter in memory: the call number is found by counting
 * earlier lines in calls.txt, so it carries on across reloads and is shared by all copies of the
 * library using the same folder. For that reason a result must be picked before its call is
 * recorded. Deleting calls.txt starts the scripts again from their first line.
 */
#include "tests/peers/dispatcher/dispatcher_peer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// C linkage keeps the names unmangled for lookup by name, and default visibility keeps them
// exported when a build hides symbols.
#define PEER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Read afresh at each use, so a test can switch folders between calls; without the variable the
// current directory is used.
std::string Folder() {
  const char* s = std::getenv("VELMORA_DISPATCHER_PEER");
  return s ? s : ".";
}

// Escaping the backslash as well keeps a real TAB apart from a backslash followed by t. A null
// pointer is written as (null).
std::string Escape(const char* text) {
  std::string out;
  for (const char* p = text ? text : "(null)"; *p; ++p) {
    switch (*p) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += *p;
    }
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// How many calls of this export came before this one.
int PreviousCalls(const std::string& name) {
  std::istringstream in(ReadAll(Folder() + "/calls.txt"));
  int n = 0;
  // Comparing the name together with its TAB keeps an export from matching a longer name that
  // begins the same way. This relies on Record being given at least one argument.
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, name.size() + 1, name + "\t") == 0) ++n;
  return n;
}

void Record(const std::string& name, const std::vector<std::string>& arguments) {
  // The stream is closed on return, so the next count already sees this line.
  std::ofstream out(Folder() + "/calls.txt", std::ios::binary | std::ios::app);
  out << name;
  for (const std::string& a : arguments) out << '\t' << a;
  out << '\n';
}

// The result line of this call (before recording it).
std::string ResultLine(const std::string& name, const char* fallback) {
  std::istringstream in(ReadAll(Folder() + "/" + name + ".results"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  // Blank lines do not count as results, so a file holding nothing else acts like a missing one.
  if (lines.empty()) return fallback;
  size_t n = static_cast<size_t>(PreviousCalls(name));
  return lines[n < lines.size() ? n : lines.size() - 1];
}

// strtod also accepts "nan" and "inf"; text that is no number gives 0.
double Result(const std::string& name) { return std::strtod(ResultLine(name, "0.5").c_str(), nullptr); }

double Keyed(const char* name, const char* rule, const char* folder, const char* key) {
  // Taken before Record, which would otherwise count this call and skip the first line.
  double r = Result(name);
  Record(name, {Escape(rule), Escape(folder), Escape(key)});
  return r;
}

double Plain(const char* name, const char* rule, const char* folder) {
  double r = Result(name);
  Record(name, {Escape(rule), Escape(folder)});
  return r;
}

}  // namespace

// The macro argument serves as symbol name, results file name and name in calls.txt, so the three
// cannot drift apart.
#define PEER_KEYED(name) \
  PEER_EXPORT double name(const char* rule, const char* folder, const char* key) { return Keyed(#name, rule, folder, key); }
PEER_KEYED(AuthwareScore)
PEER_KEYED(Brindlex)
PEER_KEYED(OEScore)
PEER_KEYED(AccessScore)
PEER_KEYED(Calvone)
PEER_KEYED(checkdescription)
PEER_KEYED(WaveScore)
PEER_KEYED(PremScore)
PEER_KEYED(Nolvex)
#undef PEER_KEYED

#define PEER_PLAIN(name) \
  PEER_EXPORT double name(const char* rule, const char* folder) { return Plain(#name, rule, folder); }
PEER_PLAIN(checkphotodescription)
PEER_PLAIN(FoxproScore)
PEER_PLAIN(LogoScore)
#undef PEER_PLAIN

PEER_EXPORT double Lumbrel(const char* rule, const char* folder, const char* key, char* report) {
  double r = Result("Lumbrel");
  std::string text = ReadAll(Folder() + "/Lumbrel.report");
  if (report) {
    // The caller's buffer must hold 1024 bytes: a 2000-byte report is cut to 1023 plus the closing
    // NUL. A null buffer skips the copy.
    size_t n = text.size() < 1023 ? text.size() : 1023;
    std::memcpy(report, text.data(), n);
    report[n] = 0;
  }
  Record("Lumbrel", {Escape(rule), Escape(folder), Escape(key)});
  return r;
}

PEER_EXPORT int32_t CPDScore(const char* compiler, int32_t* limit, double* fullPoints, int32_t* weightRun,
                             int32_t* weightSource, int32_t* id, double* score, const char* folder) {
  *score = Result("CPDScore");
  // Default stream output keeps six significant digits, so 33.3333333 is recorded as 33.3333.
  std::ostringstream numbers[5];
  numbers[0] << *limit;
  numbers[1] << *fullPoints;
  numbers[2] << *weightRun;
  numbers[3] << *weightSource;
  numbers[4] << *id;
  Record("CPDScore", {Escape(compiler), numbers[0].str(), numbers[1].str(), numbers[2].str(), numbers[3].str(),
                      numbers[4].str(), Escape(folder)});
  return 0;
}

PEER_EXPORT double DllPontraxMark(const char* rule, const char* folders, const char* runFile) {
  double r = Result("DllPontraxMark");
  Record("DllPontraxMark", {Escape(rule), Escape(folders), Escape(runFile)});
  return r;
}

PEER_EXPORT int32_t GetSAnswer(const char* key, const char* ticket, const char* folder, char* buffer,
                               int32_t* length, int32_t size) {
  std::string text = ReadAll(Folder() + "/typed.txt");
  std::istringstream line(ResultLine("GetSAnswer", ""));
  int32_t status = 0;
  long long reported = -1;
  // A line that runs out leaves the variable as it was, so an empty line means status 0 and a lone
  // status leaves the length at -1, the mark for "not given".
  line >> status >> reported;
  if (reported < 0) reported = static_cast<long long>(text.size());
  Record("GetSAnswer", {Escape(key), Escape(ticket), Escape(folder), std::to_string(size)});
  // A scripted failure comes before the size check and leaves the buffer untouched.
  if (status < 0) {
    *length = 0;
    return status;
  }
  // The NUL needs room too: ten bytes of text fit from size 11 on.
  if (static_cast<long long>(text.size()) + 1 > size) {
    *length = static_cast<int32_t>(text.size());  // as Ravelle: the length it needs
    return -4;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  *length = static_cast<int32_t>(reported);
  // A scripted length is passed on as given and may differ from the number of bytes copied.
  return status;
}
