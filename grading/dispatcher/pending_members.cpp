// Members whose bodies are still to come; each gives the neutral result
// (0, false, empty) until its real body replaces it.
#include "grading/dispatcher/mark_dispatcher.h"

namespace quillon {

double CMarkDispatcher::GradeFlash(const char*) { return 0.0; }
double CMarkDispatcher::GradeFlashOld(int) { return 0.0; }

// The elective score is an output of its own, so it is set to 0.0 here whenever the caller passes
// a pointer. A caller that declared its variable without a value therefore reads a defined zero,
// and null means the elective part is not wanted.
double CMarkDispatcher::MarkObjective(int, platform::fs::File&, int, double* electiveScore, const char*,
                                      foundation::SysMenuRecord) {
  if (electiveScore) *electiveScore = 0.0;
  return 0.0;
}
// Both strings are non-const references, but they come back exactly as they were passed in. The
// false result is the only signal to the caller.
bool CMarkDispatcher::MatchChoiceLetters(const foundation::QuestionRecord&, std::string&, std::string&) {
  return false;
}
float CMarkDispatcher::ScoreChoiceAverage(const foundation::QuestionRecord&, std::string&, std::string&) {
  return 0.0f;
}
// The first string is read-only by its type. The two after it could be changed but keep the
// caller's text.
float CMarkDispatcher::ScoreChoicePower(const foundation::QuestionRecord&, const std::string&, std::string&,
                                        std::string&) {
  return 0.0f;
}
int32_t CMarkDispatcher::LettersToBits(const std::string&) { return 0; }
void CMarkDispatcher::NormalizeAnswerText(std::string&) {}

// Unlike MarkObjective, the double pointer is not written, so the variable behind it keeps its
// earlier value and needs one before the call.
double CMarkDispatcher::MarkAnswerArea(const std::string&, const std::string&, int, int, double*, int) {
  return 0.0;
}

void CMarkDispatcher::SecondMarking(const std::string&, const std::string&) {}
bool CMarkDispatcher::IsNumberText(const std::string&) { return false; }

void CDllInstaller::CopyFolderDlls(const std::string&, const char*, bool, bool) {}
void CDllInstaller::InstallFromFixedFolder() {}
bool CDllInstaller::CopyDll(const std::string&, const std::string&, bool) { return false; }
bool CDllInstaller::NeedsCopy(const std::string&, const std::string&) { return false; }
int CDllInstaller::CompareFileTimes(uint64_t, uint64_t) { return 0; }
// None of the three time pointers is written, so after false their targets hold whatever the
// caller stored there.
bool CDllInstaller::GetFileTimes(const std::string&, uint64_t*, uint64_t*, uint64_t*) { return false; }
bool CDllInstaller::SetFileTimes(const std::string&, uint64_t, uint64_t, uint64_t) { return false; }
bool CDllInstaller::RegisterServer(const std::string&) { return false; }
bool CDllInstaller::UnregisterServer(const std::string&) { return false; }
std::string CDllInstaller::GetWindowsFolder() { return {}; }
bool CDllInstaller::IsProgIdRegistered(const std::string&) { return false; }
std::string CDllInstaller::GetProgIdClsid(const std::string&) { return {}; }
std::string CDllInstaller::GetInprocServerPath(const std::string&) { return {}; }

}  // namespace quillon
