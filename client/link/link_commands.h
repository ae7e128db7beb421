// What the client does with one command frame from the exam server: the
// answer it sends, the message it posts to the main dialog, and the few
// special cases (keep-alive answers, the version reply). A pure decision,
// so that every row of the command table is tested without sockets; the
// server link carries it out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace client {

enum class PostedText {
  kNone,  // wParam as given in `wParam`
  kText,  // wParam points to the link's copy of the trimmed text
};

struct CommandAction {
  int code = 0;
  std::string text;             // the trimmed text
  const char* answerCode = nullptr;  // four digits, or none
  const char* answerText = nullptr;  // exactly 8 bytes
  bool answerWhenIdle = false;  // 1200: answer only once no file moves
  bool showMessage = false;     // "SHOWMSG": box with `message`, nothing posted
  std::string message;
  uint32_t post = 0;            // message id, 0 for none
  PostedText posted = PostedText::kNone;
  uintptr_t wParam = 0;
};

// udpLink: the discovery link, which takes 1202 only and answers nothing.
CommandAction DecideCommand(int code, std::string_view text, bool udpLink);

}  // namespace client
