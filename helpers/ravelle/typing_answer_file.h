// The typing answer file "<ticket>HZ.HLA".
//
// Bytes 0-1 are a UTF-16LE byte-order mark (skipped); the rest is UTF-16LE
// text stored scrambled unit by unit: reading XORs each unit with the key
// (the low 16 bits of the key text's decimal value) and then swaps the two
// 4-bit halves of its low byte; writing does the reverse. A trailing odd
// byte is no unit and is ignored.
//
// The text holds six sections in this order, each opened by its marker:
// "&&准考证&&:" ticket, "&&标准答案&&:" standard text, "&&打字时间&&:" typing
// time, "&&学生答案&&:" candidate's text, "&&剩余时间&&:" remaining time,
// "&&打字次数&&" typing count (unused). A section runs to the next marker and
// is trimmed of blanks at both ends. The candidate's text ends at the last
// "&&剩余时间&&:" before the last "&&打字次数&&", so markers typed by the
// candidate stay part of the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravelle {

struct TypingSections {
  std::u16string ticket, standard, typingTime, answer, remaining;
};

// The key value of a key text: decimal, like atol (leading blanks, a sign,
// digits up to the first other character; clamped to 32 bits).
uint16_t KeyValue(const char* keyText);

void Unscramble(std::u16string& units, uint16_t key);
void Scramble(std::u16string& units, uint16_t key);

// The sections of an unscrambled text; nullopt when a marker is missing.
std::optional<TypingSections> ParseSections(std::u16string_view text);

// The integer at the start of a section (like _wtoi; clamped to 32 bits).
int32_t SectionNumber(std::u16string_view text);

// GBK for the narrow side; a character GBK lacks becomes "?".
std::string ToGbk(std::u16string_view text);

// Path of the file: folder, "\" when it lacks one, ticket, "HZ.HLA".
std::string TypingFilePath(std::string_view folder, std::string_view ticket);

class CTypingAnswerFile {
 public:
  enum class Result { kOk, kMissing, kUnreadable, kOtherTicket };

  // Reads and checks the file of the ticket in the folder.
  Result Read(const char* keyText, std::string_view ticket, std::string_view folder);
  const TypingSections& sections() const { return sections_; }

 private:
  TypingSections sections_;
};

}  // namespace ravelle
