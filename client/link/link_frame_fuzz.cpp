// Fuzz target: the exam-server frames as a client reads them. The input is
// one received frame (any length, as a datagram may be); it goes through
// the command frame reader, the command decision of both links and, when
// it is a whole "FILE" frame, the header reader and the target check.
#include <cstdint>
#include <cstring>
#include <string>

#include "client/link/client_messages.h"
#include "client/link/link_commands.h"
#include "client/link/link_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace client;
  const char* frame = reinterpret_cast<const char*>(data);
  const CommFrameView view = ParseCommFrame(frame, size);
  if (view.text.size() > kCommTextMax) __builtin_trap();
  if (size > 8 && view.text.size() > size - 8) __builtin_trap();
  for (bool udp : {false, true}) {
    const CommandAction a = DecideCommand(view.code, view.text, udp);
    if (a.answerText && std::strlen(a.answerText) != 8) __builtin_trap();
    if (udp && (a.answerCode || (a.post && a.code != 1202))) __builtin_trap();
    // Texts are posted only when there is one, except the version reply,
    // which goes whatever it holds (its reader refuses one without ",,").
    if (a.posted == PostedText::kText && a.text.empty() && a.post != WM_CLIENT_VERSION_REPLY) __builtin_trap();
    if (a.text.size() > view.text.size()) __builtin_trap();
  }
  if (IsFileFrame(frame, size) && size >= kFrameSize) {
    const FileHeader h = ParseFileHeader(frame);
    if (h.target.size() > kFrameSize - 12 || h.type.size() > 4) __builtin_trap();
    std::string again;
    if (h.target.size() <= kFileTargetMax && !BuildFileHeader(h.type, h.length, h.target, again)) __builtin_trap();
  }
  // A frame built from what was read reads back the same.
  const std::string built = BuildCommFrame(std::to_string(view.code % 10000), view.text);
  if (ParseCommFrame(built.data(), built.size()).text != view.text.substr(0, kCommTextMax)) __builtin_trap();
  return 0;
}
