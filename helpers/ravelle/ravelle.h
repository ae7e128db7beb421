// Ravelle: the typing answer file that the typing control leaves in the
// answer folder, loaded by name ("Ravelle.dll").
//
// The file is folder + "\" + ticket + "HZ.HLA" (typing_answer_file.h gives
// its layout). Every export takes the key text (the decimal key the file was
// scrambled with), the admission ticket and the folder, all GBK.
//  GetSAnswer: copies the candidate's text, GBK and zero-terminated, into
//    the caller's buffer of bufferSize bytes and stores its length in bytes
//    (without the zero). A text that does not fit with its zero is refused
//    (kRavelleUnreadable) with its length stored, so that the caller can
//    ask again with a buffer of length + 1 bytes; the buffer is untouched.
//  GetSTime: stores the typing time minus the remaining time (seconds).
//  GetBAnswer: the standard text, GBK, in a buffer allocated with malloc for
//    this call; the caller releases it with free() unless its first byte is
//    zero (an empty or failed result is the library's own empty text).
// Status: 0 success, also when the file does not exist (length or time 0,
// buffer untouched); -3 the file belongs to another ticket; -4 the file
// cannot be read as a typing answer (too short, wrong key, markers missing,
// text longer than the buffer). On failure the length or time is 0, except
// the length of a text longer than the buffer.
// The section texts are library-wide: calls must not overlap in a process.
#pragma once

#include <cstdint>

// The buffer the grading dispatcher gives GetSAnswer.
inline constexpr int32_t kTypedAnswerBufferSize = 8192;

enum : int32_t {
  kRavelleOk = 0,
  kRavelleOtherTicket = -3,
  kRavelleUnreadable = -4,
};

extern "C" {
__attribute__((visibility("default"))) int32_t GetSAnswer(const char* key, const char* ticket, const char* folder,
                                                          char* buffer, int32_t* length, int32_t bufferSize);
__attribute__((visibility("default"))) int32_t GetSTime(const char* key, const char* ticket, const char* folder,
                                                        int32_t* time);
__attribute__((visibility("default"))) char* GetBAnswer(const char* key, const char* ticket, const char* folder);
}

using GetSAnswerFunction = int32_t (*)(const char* key, const char* ticket, const char* folder, char* buffer,
                                       int32_t* length, int32_t bufferSize);
using GetSTimeFunction = int32_t (*)(const char* key, const char* ticket, const char* folder, int32_t* time);
using GetBAnswerFunction = char* (*)(const char* key, const char* ticket, const char* folder);
