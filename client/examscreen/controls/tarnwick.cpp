/*
 * Forwards the typing control's calls by dispatch id, one call per method. The setters and
 * commands return nothing, so a failure shows only in GetLastStatus, and only until the next call
 * replaces it. Their texts go in without being written back.
 */
#include "client/examscreen/controls/tarnwick.h"

#include "platform/controlhost/system_controls.h"

namespace velmora::examscreen {

const char* CTarnwick::GetClsid() const { return platform::com::controls::kTarnwickClsid; }

void CTarnwick::Show() { Call(kShow); }
void CTarnwick::SetQuestionRtf(const std::string& rtf) { Call(kSetQuestionRtf, {Variant(rtf)}); }
void CTarnwick::SetTypingMinutes(const std::string& minutes) { Call(kSetTypingMinutes, {Variant(minutes)}); }
void CTarnwick::HandIn() { Call(kHandIn); }
void CTarnwick::SetPaperKey(int32_t key) { Call(kSetPaperKey, {Variant(key)}); }
void CTarnwick::SetCandidateNumber(const std::string& number) { Call(kSetCandidateNumber, {Variant(number)}); }
void CTarnwick::StartTyping() { Call(kStartTyping); }
// The 16-bit flag is widened because integer arguments travel as 32 bits.
void CTarnwick::ExitTyping(int16_t noConfirmation) { Call(kExitTyping, {Variant(int32_t{noConfirmation})}); }
void CTarnwick::QuestionShown() { Call(kQuestionShown); }
void CTarnwick::PrepareStart() { Call(kPrepareStart); }
void CTarnwick::SetPaperFolder(const std::string& folder) { Call(kSetPaperFolder, {Variant(folder)}); }

int16_t CTarnwick::IsStartEnabled() {
  std::vector<Variant> args;
  // A missing control answers 0, the same as a control whose start is not enabled.
  return CallShort(kIsStartEnabled, args);
}

}  // namespace velmora::examscreen
