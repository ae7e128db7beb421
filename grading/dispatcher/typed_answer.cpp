// The candidate's typed answer, read through the typing-answer library.
#include <cstring>
#include <string>
#include <vector>

#include "grading/dispatcher/mark_dispatcher.h"
#include "helpers/ravelle/ravelle.h"
#include "platform/module/module.h"

namespace quillon {

std::string CMarkDispatcher::ReadTypedAnswer() {
  platform::module::Library ravelle;
  if (!ravelle.Load("Ravelle.dll")) return "HALDENCANTLOADDLL-1";
  auto getAnswer = ravelle.Function<GetSAnswerFunction>("GetSAnswer");
  if (!getAnswer) return "HALDENCANTLOADDLL-2";

  // The reader is told the buffer's size and refuses a text that does not
  // fit, naming the length it needs: a long typed text (thousands of
  // characters are ordinary) is then asked for again with room for it. The
  // extra byte keeps a terminator even if the reader wrote none.
  const std::string key = std::to_string(m_PaperKey);
  int32_t size = kTypedAnswerSize;
  for (int attempt = 0;; ++attempt) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
    int32_t length = 0;
    int32_t result = getAnswer(key.c_str(), m_Ticket.c_str(), m_ExamFolder.c_str(), buffer.data(), &length, size);
    if (result == kRavelleUnreadable && attempt == 0 && length >= size && length < kTypedAnswerLimit) {
      size = length + 1;
      continue;
    }
    if (result < 0) return "HALDENCANTLOADDLL-" + std::to_string(result);
    size_t actual = strnlen(buffer.data(), static_cast<size_t>(size));
    if (length < 0 || static_cast<size_t>(length) != actual) return "HALDENCANTLOADDLL-10";
    return std::string(buffer.data(), actual);
  }
}

}  // namespace quillon
