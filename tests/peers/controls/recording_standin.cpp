// Stand-in for the outside recording control (HLRecodeWav.ocx): when told
// the recording's file name it "records" one second of silence there as a
// PCM wave file (8000 Hz, 16-bit, mono).
#include <cstdint>

#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"
#include "platform/fs/fs.h"
#include "tests/peers/controls/standin_control.h"

namespace velmora::test {
namespace {

constexpr platform::com::ControlClassInfo kInfo{
    .controlClass = "CHlRecodeWavStandin",
    .clsid = platform::com::controls::kHlRecodeWavClsid,
    .progId = "HLRecodeWav.HLRecodeWavCtrl.1",
    .typeName = "HLRecodeWav Control",
    .miscStatus = platform::com::controls::kMiscStatus,
    .typeLib = "{12F7E396-4319-4FF5-93EB-4117A192B309}",
    .typeLibName = "HLRecodeWavLib",
    .dispatchIid = "{63522CD7-18DE-435E-BAD1-5493DE296069}",
    .dispatchName = "_DHLRecodeWav",
    .eventIid = "{22C1D33A-2C21-4346-8439-401D5ECAF1A1}",
    .eventName = "_DHLRecodeWavEvents",
    .pageClsid = nullptr,
    .pageName = nullptr,
};

// Appends the low byte first, as RIFF files need: 16 becomes the bytes 10 00 00 00 in hex.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

std::string SilentWave() {
  // One second at two bytes per sample makes 16000 data bytes.
  constexpr uint32_t rate = 8000, bytes = rate * 2;
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first eight bytes: 36 remaining header bytes plus 16000 make
  // 16036, for a file of 16044.
  Put32(wav, 36 + bytes);
  wav += "WAVEfmt ";
  // Length of the format fields that follow, up to the "data" tag.
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, 1);  // mono
  Put32(wav, rate);
  // Bytes per second, then bytes per sample frame (2) and bits per sample (16); these must agree
  // with the rate and the single channel.
  Put32(wav, rate * 2);
  Put16(wav, 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, bytes);
  wav.append(bytes, '\0');
  return wav;
}

class RecordingStandin : public StandinControl {
 public:
  explicit RecordingStandin(QWidget* parent) : StandinControl(parent) {
    // The whole file is written inside this one call, so there is no later stop call to wait for.
    AddLogged(1, "", 1, [](std::vector<Variant>& a) {
      platform::fs::WriteFileAtomic(a[0].ToText(), SilentWave());
      return Variant();
    });
  }
};

platform::com::HostedControl* Create(QWidget* parent) { return new RecordingStandin(parent); }

}  // namespace
}  // namespace velmora::test

VELMORA_CONTROL_MODULE(velmora::test::kInfo, velmora::test::Create)
