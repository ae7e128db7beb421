// The three exports over one reading of the typing answer file; the section
// texts of the last call stay in library-wide storage.
#include "helpers/ravelle/ravelle.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "helpers/ravelle/typing_answer_file.h"

namespace {

using ravelle::CTypingAnswerFile;

// Built at the first call and replaced by each ReadFile, so a reference to a section is good until
// the next read.
ravelle::TypingSections& Sections() {
  static ravelle::TypingSections sections;
  return sections;
}

char gEmptyText[1] = {'\0'};

// A null ticket or folder counts as empty text, and a null key is read as 0 by KeyValue. The
// sections are copied whatever the result: after kOtherTicket they hold the other ticket's texts,
// so callers test for kOk before they use them.
CTypingAnswerFile::Result ReadFile(const char* key, const char* ticket, const char* folder) {
  CTypingAnswerFile file;
  auto result = file.Read(key, ticket ? ticket : "", folder ? folder : "");
  Sections() = file.sections();
  return result;
}

// A missing file becomes success here. The callers therefore compare with kOk themselves and
// return early, with their output still at 0.
int32_t Status(CTypingAnswerFile::Result result) {
  switch (result) {
    case CTypingAnswerFile::Result::kOk:
    case CTypingAnswerFile::Result::kMissing:
      return kRavelleOk;
    case CTypingAnswerFile::Result::kOtherTicket:
      return kRavelleOtherTicket;
    default:
      return kRavelleUnreadable;
  }
}

int32_t ReadAnswer(const char* key, const char* ticket, const char* folder, char* buffer, int32_t* length,
                   int32_t bufferSize) {
  if (length == nullptr) return kRavelleUnreadable;
  *length = 0;
  auto result = ReadFile(key, ticket, folder);
  if (result != CTypingAnswerFile::Result::kOk) return Status(result);
  std::string text = ravelle::ToGbk(Sections().answer);
  // The buffer must take the whole text and its zero; nothing is cut. A
  // caller whose buffer is too small learns the length, to ask again.
  if (buffer == nullptr || bufferSize <= 0 || text.size() >= static_cast<size_t>(bufferSize)) {
    // A length that int32_t cannot hold is left at 0 instead of being stored wrapped.
    if (text.size() < static_cast<size_t>(INT32_MAX)) *length = static_cast<int32_t>(text.size());
    return kRavelleUnreadable;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<int32_t>(text.size());
  return kRavelleOk;
}

int32_t ReadTime(const char* key, const char* ticket, const char* folder, int32_t* time) {
  if (time == nullptr) return kRavelleUnreadable;
  *time = 0;
  auto result = ReadFile(key, ticket, folder);
  if (result != CTypingAnswerFile::Result::kOk) return Status(result);
  // The subtraction runs in 64 bits because either number may sit at an int32_t limit: 0 minus
  // -2147483648 would overflow. 600 and 120 give 480; a remaining time above the typing time gives
  // a negative result.
  int64_t spent = static_cast<int64_t>(ravelle::SectionNumber(Sections().typingTime)) -
                  ravelle::SectionNumber(Sections().remaining);
  *time = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, spent)));
  return kRavelleOk;
}

char* ReadStandard(const char* key, const char* ticket, const char* folder) {
  if (ReadFile(key, ticket, folder) != CTypingAnswerFile::Result::kOk) return gEmptyText;
  std::string text = ravelle::ToGbk(Sections().standard);
  // An empty text takes the static buffer too, so the caller's test of the first byte tells it not
  // to call free().
  if (text.empty()) return gEmptyText;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return gEmptyText;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

extern "C" int32_t GetSAnswer(const char* key, const char* ticket, const char* folder, char* buffer, int32_t* length,
                              int32_t bufferSize) {
  try {
    return ReadAnswer(key, ticket, folder, buffer, length, bufferSize);
  } catch (...) {
    // No exception may cross the C interface. Nothing after the final store of the length can
    // throw, so a length set to 0 at the start is still 0 here.
    return kRavelleUnreadable;
  }
}

extern "C" int32_t GetSTime(const char* key, const char* ticket, const char* folder, int32_t* time) {
  try {
    return ReadTime(key, ticket, folder, time);
  } catch (...) {
    return kRavelleUnreadable;
  }
}

extern "C" char* GetBAnswer(const char* key, const char* ticket, const char* folder) {
  try {
    return ReadStandard(key, ticket, folder);
  } catch (...) {
    return gEmptyText;
  }
}
