/*
 * Marks a paper through a library loaded at run time and holds the helpers a hand-in needs before
 * and after that call. Mark loads the library, passes it buffers owned by the object, and on
 * failure unloads it, clears the buffers and tries once more; the accessors then read what the
 * last attempt left. The other functions share no state with it: they check the paper's owner,
 * clean file names, fetch the typing time, scramble bytes, and sum, verify and format scores.
 */
#include "client/examscreen/screen/hand_in.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/paper/paper_records.h"
#include "grading/dispatcher/quillon.h"
#include "helpers/ravelle/ravelle.h"
#include "platform/fs/entries_at.h"
#include "platform/fs/folder_walk.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  std::string x = Trim(a), y = Trim(b);
  // The sizes are compared first because std::equal reads as many characters from y as x has.
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
           return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
         });
}

// A zero-terminated text inside a fixed block.
std::string_view TextAt(const uint8_t* block, size_t size, size_t at) {
  if (at >= size) return {};
  const char* p = reinterpret_cast<const char*>(block + at);
  return std::string_view(p, strnlen(p, size - at));
}

// strchr also finds the terminator of its list, so a zero character has to be excluded separately.
bool IsBadNameChar(char c) { return std::strchr("\\/:*?\"<>|", c) != nullptr && c != 0; }

}  // namespace

int ChineseInputModeArgument(char modeByte) {
  return modeByte >= '0' && modeByte <= '2' ? modeByte - '0' : -1;
}

unsigned MarkResultsSize(int sysmenuCount, int quizTotalCount) {
  // Negative counts are taken as 0. Three categories and 40 questions need 156 + 4000 = 4156
  // bytes.
  return static_cast<unsigned>(std::max(0, sysmenuCount) * 52 + std::max(0, quizTotalCount) * 100);
}

std::string EndTimeFromServerTime(std::string_view t) {
  if (t.size() != 14 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  // Characters 8 to 11 hold hour and minute, so a time ending in 093045 gives "09:30".
  return std::string(t.substr(8, 2)) + ":" + std::string(t.substr(10, 2));
}

int CMarkingCall::Show(const char* gbk, int mode, int seconds) {
  // Without a handler the message is dropped and 1 is returned.
  return showMessage ? showMessage(gbk, mode, seconds) : 1;
}

std::string CMarkingCall::log() const { return log_.empty() ? std::string() : std::string(log_.data()); }
std::string CMarkingCall::typedCount() const { return typed_.empty() ? std::string() : std::string(typed_.data()); }

bool CMarkingCall::Mark(const MarkingRequest& r) {
  auto closeApps = [&] {
    if (closeQuestionApps) closeQuestionApps();
  };
  platform::module::Library library;
  QuillonFunction quillon = nullptr;
  // Loads the library and finds the export; false after the message.
  auto load = [&](bool closeFirst) {
    if (!library.Load(dllName)) {
      // Only the retry passes closeFirst, so a failure of the first load leaves the question
      // programs open.
      if (closeFirst) closeApps();
      Show(kMessageNoQuillon, 0, 10);
      return false;
    }
    quillon = library.Function<QuillonFunction>("Quillon");
    if (!quillon) {
      if (closeFirst) closeApps();
      Show(kMessageNoQuillonExport, 0, 10);
      library.Free();
      return false;
    }
    return true;
  };
  if (!load(false)) return false;

  // The export writes straight into these buffers, so they get their full size before the call.
  // The zero fill also lets log() and typedCount() read an empty text when nothing was written.
  results_.assign(r.resultsSize, 0);
  log_.assign(65536, 0);
  typed_.assign(33, 0);
  total_ = 0.0;
  // The export gets a writable, terminated copy, so the request's own text stays as it is.
  std::vector<char> id(r.examineeId.begin(), r.examineeId.end());
  id.push_back(0);
  auto call = [&] {
    return quillon(results_.data(), r.resultsSize, &total_, log_.data(), r.typingMinutes, r.typingTime, id.data(),
                   r.examineeName.c_str(), r.testId, r.chineseInputMode, r.paperKey, r.paperFolder.c_str(),
                   r.markingKind, r.requiredCount, typed_.data());
  };
  if (call()) {
    closeApps();
    library.Free();
    return true;
  }
  if (runtimeLog) runtimeLog(kLogFailedOnce);
  // The function pointer is invalid once the library is freed; load(true) below fetches it again
  // before the second call.
  library.Free();
  if (endsAfterFailure && endsAfterFailure()) {
    closeApps();
    return false;
  }
  Show(kMessageMarkingRetry, 0, 20);  // the retry follows whatever the answer
  // Whatever the failed attempt left is wiped, so the retry starts from the same zeros as the
  // first call.
  std::fill(results_.begin(), results_.end(), 0);
  std::fill(log_.begin(), log_.end(), 0);
  std::fill(typed_.begin(), typed_.end(), 0);
  total_ = 0.0;
  if (!load(true)) return false;
  if (call()) {
    closeApps();
    library.Free();
    return true;
  }
  closeApps();
  if (runtimeLog) runtimeLog(kLogFailedTwice);
  library.Free();
  Show(kMessageMarkingFailed, 0, -1);
  return false;
}

int GetTypingTime(int paperKey, const std::string& examineeId, const std::string& paperFolder) {
  platform::module::Library library;
  if (!library.Load("Ravelle.dll")) return -1;
  auto getSTime = library.Function<GetSTimeFunction>("GetSTime");
  if (!getSTime) return -2;
  const std::string key = std::to_string(paperKey);
  int32_t time = 0;
  int32_t status = getSTime(key.c_str(), examineeId.c_str(), paperFolder.c_str(), &time);
  if (status < 0) return status;
  // A good status with a negative time is still a failure: a time of -3 comes back as -10.
  return time < 0 ? -10 : time;
}

bool PaperOwnerMatches(const uint8_t (&header)[68], const StudentInfoRecord& candidate, const EnvRuleInfo& settings,
                       const std::string& paperFolder) {
  if (!SameIgnoringCase(TextAt(header, sizeof header, 11), RecordText(candidate.ExamineeID))) return false;
  // The header keeps the flag's last 19 characters, as the login's paper
  // check compares them.
  if (!SameIgnoringCase(TextAt(header, sizeof header, 43), foundation::KsHeadFlag(RecordText(candidate.testflag))))
    return false;
  std::string folder = paperFolder;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  std::FILE* f = platform::fs::OpenStdio(folder + "Temp.TTS", "rb");
  if (!f) return false;
  // The zeroed block makes a file of 40 bytes or fewer yield an empty text at 40, which matches
  // only an empty or blank setting.
  uint8_t block[1128] = {};
  (void)std::fread(block, 1, sizeof block - 1, f);  // the last byte stays a terminator
  platform::fs::CloseStdio(f);
  return SameIgnoringCase(TextAt(block, sizeof block, 40), RecordText(settings.EnvText16));
}

int CleanFileNames(const std::string& folder) {
  // By descriptors, with a stack of its own: the walk runs on the screen's
  // thread, and a candidate's tree may nest deeper than a path can name.
  const int top = platform::fs::OpenFolder(folder);
  if (top < 0) return -1;
  platform::fs::FolderWalk walk(top);
  close(top);
  struct Level {
    std::vector<std::string> names;
    size_t next = 0;
  };
  // This stack mirrors the walk: Enter goes with a push and Leave with a pop, so walk.fd() is the
  // folder whose names are in levels.back().
  std::vector<Level> levels(1);
  if (!walk.ok() || !platform::fs::EntryNames(walk.fd(), levels.back().names)) return -1;
  // What fails below the folder fails the sub-folder it lies in.
  const auto failed = [&](int code) { return levels.size() > 1 ? -2 : code; };
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      levels.pop_back();
      // The top folder has no parent to return to, so the loop ends before Leave.
      if (levels.empty()) break;
      if (!walk.Leave()) return -2;
      continue;
    }
    // The names were read in full before the first rename, so renaming does not disturb the
    // listing. Both references point into levels and must not be used after the push_back below.
    const std::string& name = level.names[level.next++];
    if (name[0] == '.') continue;  // "\." in the full path
    struct stat st {};
    // A link to a folder is not followed: it counts as a file, so its name may be cleaned but the
    // walk does not go through it. Real folders are entered and keep their own names.
    if (fstatat(walk.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      Level inner;
      if (!walk.Enter(name.c_str()) || !platform::fs::EntryNames(walk.fd(), inner.names)) return -2;
      levels.push_back(std::move(inner));
      continue;
    }
    // "a:b?.txt" becomes "ab.txt".
    std::string clean;
    for (char c : name) {
      if (!IsBadNameChar(c)) clean += c;
    }
    if (clean == name) continue;
    // A name of nothing but such characters, or one that would replace
    // another file, keeps its name: no answer file is lost.
    if (clean.empty() || renameat2(walk.fd(), name.c_str(), walk.fd(), clean.c_str(), RENAME_NOREPLACE) != 0 ||
        fstatat(walk.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      return failed(-3);
  }
  return 0;
}

// With key 0x0F, 0x12 becomes 0x21 by the swap and 0x2E by the XOR; direction 0 undoes the XOR
// first, then the swap. The way back therefore needs the same key.
void ScrambleBuffer(uint8_t* buffer, size_t length, int direction, uint8_t key) {
  auto swap = [](uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); };
  if (direction == 1) {
    for (size_t i = 0; i < length; ++i) buffer[i] = swap(buffer[i]) ^ key;
  } else if (direction == 0) {
    for (size_t i = 0; i < length; ++i) buffer[i] = swap(buffer[i] ^ key);
  }
}

namespace {
template <class T>
T LittleEndian(const uint8_t* p) {
  uint8_t bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = p[i];  // the records are little-endian, as this machine
  T v;
  // Copied rather than cast, so p needs no alignment.
  std::memcpy(&v, bytes, sizeof v);
  return v;
}
}  // namespace

double SumMarkResults(const uint8_t* block, size_t size, int sections) {
  double sum = 0;
  size_t at = 0;
  // With two items in the first section, the count is read at 48 and the scores at 148 and 248;
  // the next section starts at 252. A count of zero or less adds nothing, and one too large stops
  // where the block has no full item left.
  for (int s = 0; s < sections && at + 52 <= size; ++s) {
    int32_t items = LittleEndian<int32_t>(block + at + 48);
    at += 52;
    for (int32_t i = 0; i < items && at + 100 <= size; ++i, at += 100) sum += LittleEndian<float>(block + at + 96);
  }
  return sum;
}

bool ScoreTextMatches(std::string_view text, double sum) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
    return false;
  }
  // A stored "87.5" matches a sum of 87.504 but not 87.52.
  return std::fabs(sum - std::atof(std::string(text).c_str())) <= 0.01;
}

std::string ScoreHeading(char recordKind, double total) {
  char s[64], heading[128];
  if (recordKind == '5') {
    std::snprintf(s, sizeof s, "%5.1f", total);
    // The second figure is worked out from the rounded text, not from total: 83.34 shows as 83.3,
    // and 83.3 × 0.15 = 12.495 prints as 12, where the unrounded total would give 13.
    std::snprintf(heading, sizeof heading, "%s / %5.0f", s, std::atof(s) * 0.15);
    return heading;
  }
  std::snprintf(heading, sizeof heading, recordKind == '6' ? "%5.1f" : "%5.2f", total);
  return heading;
}

// A total of 87.5 gives 308750; 72.259 is cut to 7225 and gives 307225.
int PracticeCloseCode(double total) { return 300000 + static_cast<int>(total * 100); }

}  // namespace velmora::examscreen
