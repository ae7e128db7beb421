// The admission of a candidate whom the login checks accepted: slot and
// latest-entry times from the server time, the paper number, the clock and
// the clean exam folder. The decisions are plain functions over the exam-site
// records so that they can be checked without a window; the login dialog
// runs them in order (AdmitNewCandidate).
//
// Times: the server time is fourteen digits (year, month, day, hour, minute,
// second). A text that is not exactly that, or names no real calendar time,
// is refused (ParseServerTime false) rather than set as the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <mysql.h>

#include "client/app/login_checks.h"
#include "client/db/exam_site_connection.h"
#include "client/db/exam_site_records.h"
#include "platform/time/clock.h"

namespace client {

// Characters 1-4, 6-7 and the last two of a date text ("2026-12-14" →
// "20261214"); shorter texts give what they hold.
std::string DateTextToYYYYMMDD(std::string_view text);
// The first two and the last two characters followed by "00" ("08:30" →
// "083000").
std::string TimeTextToHHMMSS(std::string_view text);

// Fourteen digits into a calendar time; false for anything else.
bool ParseServerTime(std::string_view text, platform::time::LocalTime* out);
// Seconds from a to b, both local calendar times (daylight saving by the
// system).
int64_t SecondsBetween(const platform::time::LocalTime& a, const platform::time::LocalTime& b);

// Seconds from now to the start of the candidate's slot (positive before
// it); 0 when the scene byte is '0'; -1 when the server time is empty or
// not a time.
int32_t SecondsUntilStart(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                          std::string_view serverTime);

// The hand-in time written onto a candidate whose slot starts now: the
// earlier of now + the exam length and the slot's end (its day, end hour
// and end minute), as "%02d:%02d" local hour and minute.
std::string ExamEndTime(const platform::time::LocalTime& now, const EnvRuleEntry& slot, int32_t lengthMinutes);

// The refusal of a new candidate by time: empty when admitted, else the
// message. An unreadable server time gives kNoServerTime (no message).
inline constexpr std::string_view kNoServerTime = "\x01";
std::string RefuseByTime(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                         const EnvRuleEntry& slot, std::string_view serverTime);

// The paper number of a new candidate, or -1 with the message.
// listChoice: the number chosen in the mock exam's list. random: the next
// value of the seeded generator.
int32_t ChoosePaperNumber(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                          const EnvRuleEntry& slot, int listChoice, const std::function<int()>& random,
                          std::string* message);

// Deletes a folder with everything below it; a drive root ("C:\") or a
// folder that stays is false.
bool DeleteFolderTree(std::string folder);
// After the clean-up, whether a candidate may start in the exam folder
// (with or without its trailing "\"): nothing the last candidate left
// remains. The folder is gone, or it stands empty because it cannot itself
// be removed (a mount point). A folder that cannot be listed may hold
// anything, and another entry at its name is something left: both false.
bool ExamFolderCleared(std::string folder);

// Shown when the exam folder still holds what the last candidate left: the
// login stops rather than give a candidate another's files.
inline constexpr const char kMsgFolderNotCleared[] = "无法清理残余的考生工作目录，请重新启动，手动清除后重试。CODE:1";

// The computer's clock and network shares, behind layers that only record
// on development and CI machines.
class ClockSetter {
 public:
  virtual ~ClockSetter() = default;
  virtual bool SetLocalTime(const platform::time::LocalTime& time) = 0;
};
class RecordingClockSetter : public ClockSetter {
 public:
  bool SetLocalTime(const platform::time::LocalTime& time) override;
  std::vector<platform::time::LocalTime> times() const;

 private:
  mutable std::mutex mutex_;
  std::vector<platform::time::LocalTime> times_;
};

class NetworkShares {
 public:
  virtual ~NetworkShares() = default;
  virtual std::vector<std::string> List() = 0;
  virtual bool Delete(const std::string& name) = 0;
};
// A share list held in memory.
class SimulatedShares : public NetworkShares {
 public:
  explicit SimulatedShares(std::vector<std::string> names = {}) : names_(std::move(names)) {}
  std::vector<std::string> List() override { return names_; }
  bool Delete(const std::string& name) override;

 private:
  std::vector<std::string> names_;
};
// Deletes every listed share; failures are ignored.
void DeleteAllShares(NetworkShares& shares);

// The "systemstate" code '002' value set as the local clock, twice; false
// when the query fails or the value is not a time.
bool SetClockFromServer(MYSQL* connection, ClockSetter& clock);

// What the admission asks of the login dialog and the paper steps.
class AdmissionHost {
 public:
  virtual ~AdmissionHost() = default;
  virtual void ShowLoginMessage(const std::string& text) = 0;
  // The paper steps: the photo request (the paper number and the moved flag
  // are in the context), the paper shown, this candidate's paper on disk.
  virtual bool RequestPhoto() = 0;
  virtual bool ShowPaper() = 0;
  virtual bool CheckLocalPaper() = 0;
  // The number chosen in the mock exam's list.
  virtual int ListChoice() = 0;
};

struct AdmissionContext {
  // The main dialog's connection object (it may reopen while windows wait).
  const db::ExamSiteConnection* connection = nullptr;
  MYSQL* handle() const { return connection ? connection->handle() : nullptr; }
  ClockSetter* clock = nullptr;
  NetworkShares* shares = nullptr;
  const LoginState* login = nullptr;
  std::string paperFolder;  // with its trailing "\"
  int paperNumber = 0;
  bool resume = false, moved = false;
};

// A new candidate (CurrCode 0 or 5): 0 when the photo request went out,
// -1 otherwise (the login restarts).
int32_t AdmitNewCandidate(AdmissionContext& context, AdmissionHost& host);
// A candidate in the exam (CurrCode 2): 1 resumed, 0 the photo request of a
// moved candidate went out, -1 otherwise.
int32_t AdmitCandidateInExam(AdmissionContext& context, AdmissionHost& host);

}  // namespace client
