/*
 * Forwards the rich-text editor's methods to the hosted control by dispatch id. Methods with a
 * text reference copy the text into an argument list, make the call and copy the argument back, so
 * the caller's string may differ afterwards. The plain setters return nothing and leave success to
 * GetLastStatus.
 */
#include "client/examscreen/controls/feltran.h"

#include "platform/controlhost/system_controls.h"

namespace velmora::examscreen {

const char* CFeltran::GetClsid() const { return platform::com::controls::kFeltran.clsid; }

int16_t CFeltran::GetRtf(std::string& rtf) {
  std::vector<Variant> args{Variant(rtf)};
  const int16_t result = CallShort(kGetRtf, args);
  // The control worked on this same args vector, so a text it replaced is found in slot 0. The
  // copy back also runs after a failed call; without a control the slot still holds the text
  // passed in.
  TakeText(args, 0, rtf);
  return result;
}

int16_t CFeltran::SetRtf(std::string& rtf) {
  std::vector<Variant> args{Variant(rtf)};
  const int16_t result = CallShort(kSetRtf, args);
  TakeText(args, 0, rtf);
  return result;
}

bool CFeltran::AppendRtf(std::string& srtf, std::string& drtf) {
  std::vector<Variant> args{Variant(srtf), Variant(drtf)};
  const bool result = CallBool(kAppendRtf, args);
  TakeText(args, 0, srtf);
  // If both parameters name the same string, this second copy wins.
  TakeText(args, 1, drtf);
  return result;
}

void CFeltran::ShowRuler(bool show) { Call(kShowRuler, {Variant(show)}); }
void CFeltran::ShowToolbar(bool show) { Call(kShowToolbar, {Variant(show)}); }
void CFeltran::SetReadOnly(bool readOnly) { Call(kSetReadOnly, {Variant(readOnly)}); }
void CFeltran::ClearRtf() { Call(kClearRtf); }
void CFeltran::SetBkGnd(int32_t colour) { Call(kSetBkGnd, {Variant(colour)}); }

void CFeltran::GetSelTxt(std::string& text) {
  std::vector<Variant> args{Variant(text)};
  // The result is ignored because the selected text comes back through the argument.
  InvokeHelper(kGetSelTxt, args);
  TakeText(args, 0, text);
}

void CFeltran::InsertTxt(std::string& text) {
  std::vector<Variant> args{Variant(text)};
  InvokeHelper(kInsertTxt, args);
  TakeText(args, 0, text);
}

void CFeltran::SetSel(int32_t start, int32_t end) { Call(kSetSel, {Variant(start), Variant(end)}); }

int32_t CFeltran::FindText(const std::string& text) {
  std::vector<Variant> args{Variant(text)};
  return CallLong(kFindText, args);
}

}  // namespace velmora::examscreen
