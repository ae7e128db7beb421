/*
 * Forwards the media player's calls to the hosted control by dispatch id. Only the file path is a
 * text reference and copied back, and the 16-bit flag value travels as a 32-bit integer.
 */
#include "client/examscreen/controls/sambric.h"

#include "platform/controlhost/system_controls.h"

namespace velmora::examscreen {

const char* CSambric::GetClsid() const { return platform::com::controls::kSambric.clsid; }

void CSambric::SetFileFlag(bool plainFile) { Call(kSetFileFlag, {Variant(plainFile)}); }

void CSambric::ToPlayFileName(std::string& path) {
  std::vector<Variant> args{Variant(path)};
  InvokeHelper(kToPlayFileName, args);
  TakeText(args, 0, path);
}

void CSambric::SetPlayFlag(bool flag, int16_t value) { Call(kSetPlayFlag, {Variant(flag), Variant(int32_t{value})}); }

int16_t CSambric::GetMeidaStat() {
  std::vector<Variant> args;
  // 0 also stands for a failed call; GetLastStatus tells the two apart.
  return CallShort(kGetMeidaStat, args);
}

}  // namespace velmora::examscreen
