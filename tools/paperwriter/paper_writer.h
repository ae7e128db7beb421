// Paper folders written from a compact description (the practice set
// maker, the demo's sample paper and the tests): SysMenu.tts, KSSJ.TTS with its head record, the
// objective questions with their answer slots, the practical questions
// with their texts (display text and lettered sections, such as the rule
// text in section D), all scrambled with the paper key; the fill-in answers
// in hllstbin.Dat; extra files and folders of the paper folder.
//
// Layout of KSSJ.TTS: the head, then per category its block followed by the
// texts of its questions, in description order. Reserved bytes are zero.
//
// The same description can be written as text (ParsePaperDescription):
//
//   # comment
//   paper
//     candidate = 2010010001        (KSHEAD: ticket, exam flag, paper number)
//     flag = 0123456789012345678
//     number = 1
//   category 单项选择题
//     type = 0                      (category type; 4 = one practical question)
//     kind = 0                      (kind code)
//     score = 10                    (the list block's score text)
//   question
//     score = 2                     (score text / full-score text)
//     tag = DX0001
//     answer = B                    (standard bytes, one per slot)
//     given = B                     (candidate bytes; type 1: chosen letters)
//     slots = 1                     (slot count; default from answer/blanks)
//     elective = 0                  (also sub = 0, topic = 0)
//     blank = [HL]CPU[/HL] | cpu     (types 5-7: accepted answers | typed text)
//     text <<END
//     question text lines, sections "&&D&&" ...
//     END
//   typing                          (the typing answer file <candidate>HZ.HLA)
//     time = 600                    (typing time and remaining time, seconds)
//     remaining = 120
//     typed <<END                   (the candidate's typed text)
//     ...
//     END
//   folder ftp                      (an empty folder of the paper folder)
//   file ftp/readme.txt <<END       (a file of the paper folder, GBK)
//   ...
//   END
//
// Description files are UTF-8; their texts are converted to GBK.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace foundation::paperwriter {

struct PaperBlank {
  std::string accepted;  // the standard text, "[HL]answer[/HL]" per accepted answer
  std::string answer;    // the candidate's text ("" = not answered)
};

struct PaperQuestion {
  std::string text;  // GBK
  std::string score = "1";
  std::string tag;
  // Objective questions.
  std::string standard;   // standard byte of slot k
  std::string candidate;  // candidate byte of slot k (blank when missing); type 1: chosen letters
  int slotCount = -1;     // -1: the number of standard bytes or blanks (at least 1)
  int32_t elective = 0;
  int32_t subIndex = 0;
  std::vector<PaperBlank> blanks;  // types 5, 6, 7
  // Practical questions (type 4).
  int32_t topicIndex = 0;
};

struct PaperCategory {
  std::string name;  // GBK, at most 31 bytes
  int32_t type = 0;
  int32_t kind = 0;
  std::string score;  // the score text of a list block
  std::vector<PaperQuestion> questions;
};

struct PaperFile {
  std::string path;  // relative to the paper folder, "/" or "\" separated
  std::string data;
};

// The typing control's answer file, as the grading dispatcher reads it
// through the typing-answer library: its standard text is the display text
// of the first typing question (kind 1), up to its first section marker.
struct PaperTyping {
  bool present = false;
  std::string typed;  // GBK
  int32_t typingTime = 600;
  int32_t remaining = 0;
};

struct PaperDescription {
  std::string candidateId;  // GBK
  std::string examFlag;
  int32_t paperNumber = 0;
  std::vector<PaperCategory> categories;
  PaperTyping typing;
  std::vector<std::string> folders;
  std::vector<PaperFile> files;
};

// Writes the paper folder (a native path, created when missing). The paper
// files are scrambled with the key's low byte, the typing answer file with
// the key as the dispatcher passes it on (its low 16 bits). False with a
// reason (UTF-8, names from the paper shown as they read) when the
// description does not fit the formats.
bool WritePaperFolder(const PaperDescription& paper, int key, const std::filesystem::path& folder,
                      std::string* error);

// Reads the text form (UTF-8). False with "line N: reason" (UTF-8).
bool ParsePaperDescription(std::string_view text, PaperDescription* paper, std::string* error);

}  // namespace foundation::paperwriter
