// The recording control (HLRecodeWav.ocx) of the exam screen's record
// panel. Linux gives the system no sound input it could count on, so when
// told the recording's file name (dispatch 1) the control writes one second
// of silence there as a PCM wave file (8000 Hz, 16-bit, mono): the question
// gets its file, and the grader reads a well-formed recording.
#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/hosted_control.h"
#include "platform/controlhost/system_controls.h"
#include "platform/fs/fs.h"

namespace velmora::controls {
namespace {

using platform::com::Variant;

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

std::string SilentWave() {
  constexpr uint32_t rate = 8000, bytes = rate * 2;
  std::string wav = "RIFF";
  Put32(wav, 36 + bytes);
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, 1);  // mono
  Put32(wav, rate);
  Put32(wav, rate * 2);
  Put16(wav, 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, bytes);
  wav.append(bytes, '\0');
  return wav;
}

class RecordingControl : public platform::com::HostedControl {
 public:
  explicit RecordingControl(QWidget* parent) : HostedControl(parent) {
    AddMethod(1, "", [](std::vector<Variant>& a) {
      platform::automation::RequireArgumentCount(a, 1, 1);
      platform::fs::WriteFileAtomic(a[0].ToText(), SilentWave());
      return Variant();
    });
  }
};

platform::com::HostedControl* Create(QWidget* parent) { return new RecordingControl(parent); }

}  // namespace
}  // namespace velmora::controls

VELMORA_CONTROL_MODULE(platform::com::controls::kHlRecodeWav, velmora::controls::Create)
