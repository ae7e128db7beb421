/*
 * Turns a command code and its raw text into a CommandAction, keeping no state between calls. The
 * text is trimmed first, the discovery link then returns early, and the switch fills in the rest
 * for the other link. An unlisted code comes back with only its code and text set.
 */
#include "client/link/link_commands.h"

#include "client/link/client_messages.h"
#include "client/link/link_frames.h"

namespace client {

CommandAction DecideCommand(int code, std::string_view rawText, bool udpLink) {
  CommandAction a;
  a.code = code;
  a.text = std::string(TrimBlanks(rawText));
  const bool hasText = !a.text.empty();
  // With an empty text post stays 0, so a blank 1202 is still answered 5202 but passes no address
  // on.
  auto textMessage = [&](uint32_t id) {
    if (!hasText) return;
    a.post = id;
    a.posted = PostedText::kText;
  };
  if (udpLink) {
    if (code == 1202) textMessage(WM_CLIENT_SERVER_ADDRESS);
    return a;
  }
  auto answer = [&](const char* c, const char* t) {
    a.answerCode = c;
    a.answerText = t;
  };
  switch (code) {
    case 1200:
      answer("5201", "COMM_OK!");
      a.answerWhenIdle = true;
      break;
    case 1201: a.post = WM_CLIENT_REPORT_STATE; break;
    case 1202:
      answer("5202", "IPCH_OK!");
      textMessage(WM_CLIENT_SERVER_ADDRESS);
      break;
    case 1203: answer("5203", "GETA_OK!"), a.post = WM_CLIENT_COLLECT_ANSWERS; break;
    case 1204: answer("5204", "BEGT_OK!"), a.post = WM_CLIENT_OPEN_LOGIN; break;
    case 1205: answer("5205", "STOP_OK!"), a.post = WM_CLIENT_STOP_EXAM; break;
    case 1206: answer("5206", "REST_OK!"), a.post = WM_CLIENT_REBOOT; break;
    case 1207: answer("5207", "CLOS_OK!"), a.post = WM_CLIENT_SHUT_DOWN; break;
    case 1210: textMessage(WM_CLIENT_RECOLLECT_ANSWERS); break;
    case 1502:
      // Searching at position 0 tests the start only, so "VERERR 5.0" matches too.
      if (a.text.rfind("VERERR", 0) == 0) {
        a.post = WM_CLIENT_CHILD_CLOSED;
        a.wParam = 400;
      } else if (a.text.rfind("SHOWMSG", 0) == 0) {
        a.showMessage = true;
        // 7 is the length of "SHOWMSG"; the bare word gives an empty message.
        a.message = a.text.substr(7);
      } else {
        a.post = WM_CLIENT_VERSION_REPLY;
        a.posted = PostedText::kText;
      }
      break;
    case 5301: a.post = WM_CLIENT_HAND_UP_ACK; break;
    case 5304: textMessage(WM_CLIENT_MISSING_FILE); break;
    case 5305:
      a.post = WM_CLIENT_MARK_CONFIRMED;
      a.wParam = a.text == "OK" ? 1 : 0;
      break;
    default: break;
  }
  return a;
}

}  // namespace client
