/*
 * Decides whether a candidate may start the exam and prepares the computer for it. Server and slot
 * texts are turned into checked calendar times, and the time rules compare these in seconds. For a
 * new candidate the order is clock, time check, shares, exam folder, paper number and photo
 * request, and a refusal at one step stops the later ones. A candidate already in the exam takes a
 * separate path that leaves the folder alone, since a resumed exam needs the paper in it. Results
 * reach the later steps through the shared AdmissionContext.
 */
#include "client/app/admission.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include <random>

#include "client/db/exam_site_db.h"
#include "foundation/folder/folder_copy.h"
#include "platform/fs/fs.h"

namespace client {

namespace tm = platform::time;

// Relies on two-digit months and days. "2026-1-5" gives "20261--5", which ParseServerTime then
// refuses because it is not all digits.
std::string DateTextToYYYYMMDD(std::string_view text) {
  std::string out(text.substr(0, 4));
  // The length test comes first because substr throws when its start lies beyond the end of the
  // text.
  if (text.size() > 5) out += text.substr(5, 2);
  if (text.size() >= 2) out += text.substr(text.size() - 2);
  return out;
}

// An hour without its leading zero is not repaired: "8:30" becomes "8:3000", which is later
// refused as a time.
std::string TimeTextToHHMMSS(std::string_view text) {
  std::string out(text.substr(0, 2));
  if (text.size() >= 2) out += text.substr(text.size() - 2);
  return out + "00";
}

namespace {

bool Digits(std::string_view text, size_t count) {
  if (text.size() != count) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Expects digits only, which Digits has checked before; at most four are read here, so the sum
// cannot overflow.
int Number(std::string_view text, size_t at, size_t count) {
  int n = 0;
  for (size_t i = at; i < at + count && i < text.size(); ++i) n = n * 10 + (text[i] - '0');
  return n;
}

bool Valid(const tm::LocalTime& t) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it serves as an index into kDays. February has 29 days in the
  // table, and the next line takes the day back in common years.
  if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1]) return false;
  // 2000 is a leap year because it divides by 400; 2100 is not.
  if (t.month == 2 && t.day == 29 && !(t.year % 4 == 0 && (t.year % 100 != 0 || t.year % 400 == 0))) return false;
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60;
}

time_t MakeLocal(const tm::LocalTime& t) {
  struct std::tm c {};
  c.tm_year = t.year - 1900;
  c.tm_mon = t.month - 1;
  c.tm_mday = t.day;
  c.tm_hour = t.hour;
  c.tm_min = t.minute;
  c.tm_sec = t.second;
  // A negative value lets mktime work out whether daylight saving applies on that date.
  c.tm_isdst = -1;
  return std::mktime(&c);
}

}  // namespace

bool ParseServerTime(std::string_view text, tm::LocalTime* out) {
  if (!Digits(text, 14)) return false;
  tm::LocalTime t;
  t.year = Number(text, 0, 4);
  t.month = Number(text, 4, 2);
  t.day = Number(text, 6, 2);
  t.hour = Number(text, 8, 2);
  t.minute = Number(text, 10, 2);
  t.second = Number(text, 12, 2);
  // The result is stored only after this check, so the caller's time stays unchanged when the text
  // is refused.
  if (!Valid(t)) return false;
  *out = t;
  return true;
}

int64_t SecondsBetween(const tm::LocalTime& a, const tm::LocalTime& b) {
  return static_cast<int64_t>(MakeLocal(b)) - static_cast<int64_t>(MakeLocal(a));
}

int32_t SecondsUntilStart(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                          std::string_view serverTime) {
  // Tested before the server time is read, so even an unreadable time gives 0 here.
  if (settings.TestSets[8] == '0') return 0;
  tm::LocalTime now;
  if (!ParseServerTime(serverTime, &now)) return -1;
  // A slot text that is no time cannot have started: it reads as "not a
  // time" the same way, and the caller's latest-entry test never fires.
  tm::LocalTime start;
  if (!ParseServerTime(DateTextToYYYYMMDD(candidate.ExamDate) + TimeTextToHHMMSS(candidate.StartTime), &start))
    return -1;
  return static_cast<int32_t>(SecondsBetween(now, start));
}

std::string ExamEndTime(const tm::LocalTime& now, const EnvRuleEntry& slot, int32_t lengthMinutes) {
  // The 0 after the day fills the day of the week, which MakeLocal does not use.
  const tm::LocalTime slotEnd{slot.Year, slot.Month, slot.Day, 0, slot.SceneValue7, slot.SceneValue8, 0, 0};
  const int64_t length = 60LL * lengthMinutes, untilEnd = SecondsBetween(now, slotEnd);
  // Takes the shorter of the two spans. At 08:30 with 120 minutes and a slot end of 10:00, 5400
  // seconds beat 7200 and the result is "10:00"; with a slot end of 11:00 it is "10:30".
  const time_t end = MakeLocal(now) + (untilEnd < length ? untilEnd : length);
  std::tm local{};
  localtime_r(&end, &local);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

std::string RefuseByTime(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                         const EnvRuleEntry& slot, std::string_view serverTime) {
  tm::LocalTime now;
  if (!ParseServerTime(serverTime, &now)) return std::string(kNoServerTime);
  tm::LocalTime end{slot.Year, slot.Month, slot.Day, 0, slot.SceneValue7, slot.SceneValue8, 0, 0};
  // The last second of the slot still counts: only a time after the end is refused.
  if (SecondsBetween(now, end) < 0) return "当前场次时间已过。拒绝登录。";
  if (settings.EnvValue10 != 0) {
    int64_t until = SecondsUntilStart(settings, candidate, serverTime);
    // With EnvValue10 at 15 the limit is -900: a candidate 900 seconds late still enters, one 901
    // seconds late does not. When the scene byte turns the start time off, until is 0 and a
    // positive limit never refuses.
    if (until < -60LL * settings.EnvValue10) return "最晚入场时间已过。拒绝登录。";
  }
  return {};
}

int32_t ChoosePaperNumber(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                          const EnvRuleEntry& slot, int listChoice, const std::function<int()>& random,
                          std::string* message) {
  char distribution = settings.TestSets[0];
  // The order of the tests matters: a number fixed in the candidate's record wins over the list
  // choice, and the list choice wins over the random draw.
  if (distribution == '1') return candidate.TestID;
  if (settings.EnvValue6 == 1) return listChoice;
  if (distribution == '0') {
    int lowest = slot.SceneValue9, highest = slot.SceneValue10;
    // The loop below relies on this check: a highest of 0 would divide by zero, and a lowest above
    // highest would never end it.
    if (highest <= 0 || lowest <= 0 || highest < lowest) {
      *message = "随机试卷号随机范围设置异常";
      return -1;
    }
    for (;;) {
      // The wider type lets the smallest int be negated without overflow.
      long long r = random();
      // Draws from 1 to highest and repeats below lowest. With the range 3 to 5, a random 6 gives
      // 2 and is drawn again, while 7 gives 3 and is returned.
      int n = static_cast<int>((r < 0 ? -r : r) % highest) + 1;
      if (n >= lowest) return n;
    }
  }
  *message = "未知的试卷分发模式。请检查数据库数据有效。";
  return -1;
}

bool DeleteFolderTree(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  // With its separator a drive root such as "C:\" is three characters long, and it must never be
  // deleted.
  if (folder.size() == 3) return false;
  std::string path = folder.substr(0, folder.size() - 1);
  if (!platform::fs::Exists(path)) return false;
  platform::fs::RemoveTree(path);
  return !platform::fs::Exists(path);
}

bool ExamFolderCleared(std::string folder) {
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (!platform::fs::Exists(folder)) return true;
  if (!platform::fs::IsDirectory(folder)) return false;
  // An empty list can mean an empty folder or a failed listing. The error code read right
  // afterwards tells them apart, so no other file call may come between.
  if (!platform::fs::FindFiles(folder + "\\*.*").empty()) return false;
  return platform::fs::LastError() == platform::fs::kErrorFileNotFound;
}

bool RecordingClockSetter::SetLocalTime(const tm::LocalTime& time) {
  // Guards times_ against a reader in another thread; times() returns a copy under the same lock.
  std::lock_guard<std::mutex> lock(mutex_);
  times_.push_back(time);
  std::fprintf(stderr, "velmora: clock set to %04d-%02d-%02d %02d:%02d:%02d (recorded only)\n", time.year,
               time.month, time.day, time.hour, time.minute, time.second);
  return true;
}

std::vector<tm::LocalTime> RecordingClockSetter::times() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return times_;
}

bool SimulatedShares::Delete(const std::string& name) {
  for (auto it = names_.begin(); it != names_.end(); ++it)
    if (*it == name) {
      names_.erase(it);
      // Leaves at once, because erase has made the loop's iterator invalid; a second share of the
      // same name would stay.
      return true;
    }
  return false;
}

void DeleteAllShares(NetworkShares& shares) {
  // List returns its own vector, so deleting shares does not disturb the loop.
  for (const std::string& name : shares.List()) shares.Delete(name);
}

bool SetClockFromServer(MYSQL* connection, ClockSetter& clock) {
  if (!connection || mysql_query(connection, "select value from systemstate where code='002'") != 0) return false;
  MYSQL_RES* result = mysql_store_result(connection);
  if (!result) return false;
  std::string value;
  // The text is copied because the row's memory belongs to the result, which is freed next.
  if (MYSQL_ROW row = mysql_fetch_row(result); row && row[0]) value = row[0];
  mysql_free_result(result);
  tm::LocalTime t;
  if (!ParseServerTime(value, &t)) return false;
  tm::LocalTime current = tm::Now();
  // The fourteen digits hold neither weekday nor milliseconds, so both are taken from the current
  // clock.
  t.dayOfWeek = current.dayOfWeek;
  t.milliseconds = current.milliseconds;
  clock.SetLocalTime(t);
  clock.SetLocalTime(t);
  // True means that a valid time was read; the setter's own results are not looked at.
  return true;
}

int32_t AdmitNewCandidate(AdmissionContext& c, AdmissionHost& host) {
  const LoginState& login = *c.login;
  // The result is ignored: the time check below reads the server time again and does not depend on
  // the local clock.
  SetClockFromServer(c.handle(), *c.clock);
  db::CExamSiteDb db;
  db.AttachConnection(c.handle());
  std::string now;
  if (!db.GetServerTime(&now) || now.empty()) return -1;
  std::string refusal = RefuseByTime(login.settings, login.candidate, login.slot, now);
  // The marker must be caught before the message is shown, as it is no text for the candidate.
  if (refusal == kNoServerTime) return -1;
  if (!refusal.empty()) {
    host.ShowLoginMessage(refusal);
    return -1;
  }
  // Deletion starts only after the time check, so a refused candidate leaves shares and folder as
  // they were.
  DeleteAllShares(*c.shares);

  std::string folder = c.paperFolder;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  foundation::CFolderCopy unlocker(folder, "");
  // Runs before the deletion, since files still locked could keep the folder from being cleared.
  unlocker.RunUnlocker();
  unlocker.CheckFilesNotLocked();
  tm::Sleep(100);
  // The result is not used, because a folder that was already missing also gives false;
  // ExamFolderCleared decides instead.
  DeleteFolderTree(c.paperFolder);
  tm::Sleep(100);
  // A new candidate never starts on what another left in the folder.
  if (!ExamFolderCleared(folder)) {
    host.ShowLoginMessage(kMsgFolderNotCleared);
    return -1;
  }

  std::minstd_rand generator(tm::TickCount());
  std::string message;
  int32_t number = ChoosePaperNumber(login.settings, login.candidate, login.slot, host.ListChoice(),
                                     [&] { return static_cast<int>(generator()); }, &message);
  if (number == -1 && !message.empty()) {
    host.ShowLoginMessage(message);
    return -1;
  }
  // Must be set before the photo request, which finds the paper number in the context.
  c.paperNumber = number;
  return host.RequestPhoto() ? 0 : -1;
}

int32_t AdmitCandidateInExam(AdmissionContext& c, AdmissionHost& host) {
  const StudentInfoRecord& candidate = c.login->candidate;
  switch (candidate.Code) {
    case 2: {
      c.resume = true;
      // Resuming works only with the paper still on this computer; without it the login fails
      // instead of starting afresh.
      if (!host.CheckLocalPaper()) {
        host.ShowLoginMessage("无法进行断电续考。重新登录失败。原因是本地已不存在考生试卷。");
        return -1;
      }
      db::CExamSiteDb db;
      db.AttachConnection(c.handle());
      db.SetStudentProNum(candidate.testflag, candidate.ExamineeID, 0);
      return host.ShowPaper() ? 1 : -1;
    }
    case 3:
      c.resume = false;
      c.moved = true;
      // A moved candidate keeps the paper number in the record; no new one is drawn.
      c.paperNumber = candidate.TestID;
      return host.RequestPhoto() ? 0 : -1;
    default:
      c.resume = false;
      host.ShowLoginMessage("考生正在考试中。重新登陆需监考机进行“异常处理”。");
      return -1;
  }
}

}  // namespace client
