/*
 * Decides whether an examinee may log in and where the login goes next. RunLoginChecks filters and
 * normalises the typed fields, then passes them to SelfRegistration in mode 2 and to
 * NameListChecks otherwise. Both fill the caller's LoginState from the exam-site database and
 * return a Step, which is turned into a LoginRoute with the help of the candidate's CurrCode. The
 * settings and the mode must be in the state beforehand; GetLoginMode derives the mode from the
 * settings. A failing step shows its own message before it returns, so the caller has only the
 * route to act on.
 */
#include "client/app/login_checks.h"

#include <cstdint>
#include <cstring>

#include "client/app/admission.h"
#include "client/db/exam_site_db.h"

namespace client {

using db::CExamSiteDb;

std::string TrimUpper(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  // Text that is empty or all blanks ends here; substr would throw on npos. Otherwise "  ab1 "
  // becomes "AB1".
  if (first == std::string_view::npos) return {};
  std::string out(text.substr(first, text.find_last_not_of(' ') - first + 1));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsAllowedInput(std::string_view text) {
  for (char c : text) {
    // Plain char may be signed, and then bytes of 128 and above would compare as negative and be
    // refused.
    auto b = static_cast<unsigned char>(c);
    bool ok = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == 8 || b == 16 ||
              b >= 128;
    if (!ok) return false;
  }
  return true;
}

int GetLoginMode(const EnvRuleInfo& settings, std::string* message) {
  // Byte 7 is judged first: '0' gives mode 2 whatever byte 12 holds. The message is written only
  // when -1 is returned.
  char nameList = settings.TestSets[7], method = settings.TestSets[12];
  if (nameList == '0') return 2;
  if (nameList != '1') {
    *message = kMsgUnknownNameList;
    return -1;
  }
  switch (method) {
    case '0': return 0;
    case '1': return 1;
    case '3': return 3;
    default: *message = kMsgUnknownMethod; return -1;
  }
}

std::string DeriveLoginPassword(std::string_view examineeId, int length) {
  // FNV-1a over the ticket number and a fixed salt, stepped once per digit.
  static constexpr char kSalt[] = "HLVM-login";
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](unsigned char b) { h = (h ^ b) * 1099511628211ULL; };
  for (char c : std::string_view(kSalt)) mix(static_cast<unsigned char>(c));
  for (char c : examineeId) mix(static_cast<unsigned char>(c));
  std::string out;
  for (int i = 0; i < length; ++i) {
    // Mixing in the position moves the hash on before each digit. Because length itself is not
    // mixed in, a shorter password is a prefix of a longer one for the same ticket.
    mix(static_cast<unsigned char>(i));
    out += static_cast<char>('0' + (h >> 33) % 10);
  }
  return out;
}

namespace {

// Finds the candidate again after a mock-exam reset of a finished one.
bool ResetFinishedMock(MYSQL* connection, LoginState* s, const std::string& ticket, bool full, LoginUi& ui) {
  CExamSiteDb reset;
  reset.AttachConnection(connection);
  if (!reset.ResetStudentInfo(s->candidate.testflag, s->candidate.ExamineeID, full)) {
    ui.ShowLoginMessage(kMsgResetFailed);
    return false;
  }
  CExamSiteDb db;
  db.AttachConnection(connection);
  // The record in memory still says CurrCode 3, which the final dispatch refuses, so the row has
  // to be read again after the reset.
  if (!db.GetStudentInfo(s->settings.ExamID, ticket, &s->candidate)) {
    ui.ShowLoginMessage(db.Unreachable() ? kMsgSiteUnreachable : kMsgNoTicket);
    return false;
  }
  return true;
}

bool Confirm(MYSQL* connection, const LoginState& s, bool withText, LoginUi& ui) {
  CExamSiteDb db;
  db.AttachConnection(connection);
  std::string notice;
  // A missing notice does not stop the login; the dialogs then get an empty text.
  if (!db.GetExamNotice(s.settings.ExamID, &notice)) notice.clear();
  if (ui.RunLoginConfirm(s.settings, s.candidate, s.module, notice) != 1) return false;
  return !withText || ui.RunConfirmText(notice) == 1;
}

bool ActiveScene(MYSQL* connection, LoginState* s, LoginUi& ui) {
  CExamSiteDb db;
  db.AttachConnection(connection);
  if (!db.GetActiveScene(s->candidate.testflag, &s->slot)) {
    ui.ShowLoginMessage(kMsgNoActiveScene);
    return false;
  }
  return true;
}

enum Step { kFail, kBackOut, kGo };

Step NameListChecks(MYSQL* connection, const LoginInput& in, LoginState* s, LoginUi& ui) {
  const char* sets = s->settings.TestSets;
  CExamSiteDb db;
  db.AttachConnection(connection);
  if (!db.GetStudentInfo(s->settings.ExamID, in.ticket, &s->candidate)) {
    ui.ShowLoginMessage(db.Unreachable() ? kMsgSiteUnreachable : kMsgNoTicket);
    return kFail;
  }
  // Runs before the later checks because it replaces the candidate record. The full reset is left
  // to scene byte '0'; with '1' the slot lookup below still needs ExamDate and TestCCID.
  if (s->settings.EnvValue6 == 1 && s->candidate.CurrCode == 3 &&
      !ResetFinishedMock(connection, s, in.ticket, sets[8] == '0', ui))
    return kFail;
  if (s->settings.EnvValue21 > 1 && !db.GetElectModCode(s->candidate.testflag, s->candidate.EMkCode, &s->module)) {
    ui.ShowLoginMessage(kMsgNoModule);
    return kFail;
  }
  if (s->mode == 3) {
    bool byId = sets[22] == '3';
    std::string expected;
    if (byId) {
      if (!db.GetIDNumberFromStudentInfoPet(s->settings.ExamID, s->candidate.ExamineeID, &expected)) {
        ui.ShowSystemMessage(db.GetLastErrorText());
        // In mode 3 the typed value is not empty by now, so an empty expectation cannot match and
        // the login ends as an identity mismatch.
        expected.clear();
      }
    } else {
      expected = s->candidate.ExamineeName;
    }
    if (TrimUpper(expected) != TrimUpper(in.second)) {
      ui.ShowLoginMessage(byId ? kMsgIdMismatch : kMsgNameMismatch);
      return kFail;
    }
  }
  if (s->mode == 1 &&
      (in.password.size() > 8 || in.password != DeriveLoginPassword(s->candidate.ExamineeID, 6))) {
    ui.ShowLoginMessage(kMsgPasswordMismatch);
    return kFail;
  }
  if (!Confirm(connection, *s, sets[22] == '4', ui)) return kBackOut;
  if (sets[8] == '1') {
    std::string date = DateTextToYYYYMMDD(s->candidate.ExamDate);
    int ymd = 0;
    // Non-digits are skipped, and the bound stops the number at nine digits, within int. 20261214
    // is then split into 2026, 12 and 14.
    for (char c : date) ymd = (c >= '0' && c <= '9' && ymd < 100000000) ? ymd * 10 + (c - '0') : ymd;
    if (!db.GetSceneByDate(s->candidate.testflag, s->candidate.TestCCID, ymd / 10000, ymd / 100 % 100, ymd % 100,
                           &s->slot)) {
      ui.ShowLoginMessage(kMsgNoOwnSlot);
      return kFail;
    }
    if (s->slot.SceneValue11 == 0) {
      ui.ShowLoginMessage(kMsgSlotNotStarted);
      return kFail;
    }
    return kGo;
  }
  return ActiveScene(connection, s, ui) ? kGo : kFail;
}

Step SelfRegistration(MYSQL* connection, const LoginInput& in, LoginState* s, LoginUi& ui) {
  CExamSiteDb db;
  db.AttachConnection(connection);
  // The insert comes first and decides whether the ticket is usable; the row is then read back, so
  // an existing candidate continues with the stored CurrCode.
  if (!db.InsertStudentInfo(s->settings.ExamID, in.ticket, in.second, in.third)) {
    ui.ShowLoginMessage(db.Unreachable() ? kMsgSiteUnreachable : kMsgRegisterFailed);
    return kFail;
  }
  if (!db.GetStudentInfo(s->settings.ExamID, in.ticket, &s->candidate)) {
    ui.ShowLoginMessage(db.Unreachable() ? kMsgSiteUnreachable : kMsgNoTicket);
    return kFail;
  }
  if (s->settings.EnvValue6 == 1 && s->candidate.CurrCode == 3 && !ResetFinishedMock(connection, s, in.ticket, true, ui))
    return kFail;
  if (!Confirm(connection, *s, false, ui)) return kBackOut;
  return ActiveScene(connection, s, ui) ? kGo : kFail;
}

}  // namespace

LoginRoute RunLoginChecks(MYSQL* connection, LoginInput in, LoginState* s, LoginUi& ui) {
  // Every field is checked, even one the mode does not use, and before trimming: a blank typed at
  // either end is refused rather than removed.
  for (const std::string* text : {&in.ticket, &in.second, &in.password, &in.third})
    if (!IsAllowedInput(*text)) {
      ui.ShowLoginMessage(kMsgBadCharacters);
      return LoginRoute::kRefused;
    }
  in.ticket = TrimUpper(in.ticket);
  in.second = TrimUpper(in.second);
  in.password = TrimUpper(in.password);
  in.third = TrimUpper(in.third);
  // The probe runs only when byte 19 is '1', since && stops at the first false operand.
  if (s->settings.TestSets[19] == '1' && ui.InternetReachable()) {
    ui.ShowLoginMessage(kMsgInternet);
    return LoginRoute::kRefused;
  }
  bool complete = !in.ticket.empty();
  if (s->mode == 1) complete = complete && !in.password.empty();
  if (s->mode == 2 || s->mode == 3) complete = complete && !in.second.empty();
  // A mode of -1 from GetLoginMode is refused here too, with the same message as an empty field.
  if (!complete || s->mode < 0 || s->mode > 3) {
    ui.ShowLoginMessage(kMsgIncomplete);
    return LoginRoute::kRefused;
  }
  Step step = s->mode == 2 ? SelfRegistration(connection, in, s, ui) : NameListChecks(connection, in, s, ui);
  if (step == kFail) return LoginRoute::kRefused;
  if (step == kBackOut) return LoginRoute::kBack;
  // CurrCode 3 gets this far only if no mock reset took place; after a reset the record has been
  // read anew.
  switch (s->candidate.CurrCode) {
    case 3: ui.ShowLoginMessage(kMsgFinished); return LoginRoute::kRefused;
    case 0:
    case 5: return LoginRoute::kNewCandidate;
    case 1: return LoginRoute::kReady;
    case 2: return LoginRoute::kInExam;
    default: return LoginRoute::kStopped;
  }
}

}  // namespace client
