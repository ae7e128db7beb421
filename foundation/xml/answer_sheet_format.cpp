/*
 * Builds the text of a candidate's answer sheet and stores it masked under a path made from folder
 * and candidate id. The sheet has a head, the question sections and then one play record per
 * question. BuildSheetText only returns plain text; the mask is applied in CreateSheet, just
 * before writing.
 */
#include "foundation/xml/answer_sheet_format.h"

#include <cstdio>

#include "foundation/text/path_text.h"
#include "foundation/xml/xml_mask.h"
#include "platform/fs/fs.h"
#include "platform/text/blank_text.h"

namespace foundation::answersheet {

// Commas on both sides keep options apart in a search: ",1," does not occur in ",12,".
std::string ChoiceToken(int option) { return "," + std::to_string(option) + ","; }

std::string SheetPath(std::string folder, std::string_view candidateId) {
  AppendBackslash(folder);
  return folder + std::string(candidateId) + ".HLA";
}

std::string BuildSheetText(const SheetHead& head, const std::vector<SheetQuestion>& questions) {
  std::string text = "<?xml version=\"1.0\" encoding=\"GB2312\"?> \r\n <ALLXML StudentID=\"" + head.studentId +
                     "\" TestFlag=\"" + head.testFlag + "\" QusID=\"" + head.questionSetId + "\" > \r\n  ";
  // Shared by both loops, so a question's section and its play record carry identical attributes.
  auto identification = [](const SheetQuestion& q) {
    return "TopicIndex=\"" + std::to_string(q.topicIndex) + "\" TopicSubIndex=\"" + std::to_string(q.topicSubIndex) +
           "\" QuizID=\"" + q.quizId + "\"";
  };
  const std::string opening = std::string("<") + kArea;
  for (const SheetQuestion& q : questions) {
    std::string section(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(q.sectionD)));
    // The identification goes right after the element's name (the section
    // begins with it; should it not, after its first occurrence).
    const size_t at = section.find(opening);
    // Such a question gets no section but still gets its play record below.
    if (at == std::string::npos) continue;
    section.insert(at + opening.size(), " " + identification(q) + " ");
    text += section + "\r\n";
  }
  text += std::string("<") + kPlayBlock + ">\r\n";
  for (const SheetQuestion& q : questions)
    text += std::string("<") + kPlayInfo + " " + identification(q) + " " + kPlayCount + "=\"0\" />\r\n";
  text += std::string("</") + kPlayBlock + ">\r\n</" + kRoot + ">";
  return text;
}

CreateResult CreateSheet(std::string_view path, std::string_view text) {
  if (path.empty()) return CreateResult::kFailed;
  // An existing sheet is never overwritten, so a repeated call leaves its content alone.
  if (platform::fs::Exists(path)) return CreateResult::kKept;
  std::string data(text);
  // XOR with the same mask restores the text.
  for (char& c : data) c = static_cast<char>(static_cast<uint8_t>(c) ^ kXmlFileMask);
  return platform::fs::WriteFileAtomic(path, data) ? CreateResult::kCreated : CreateResult::kFailed;
}

}  // namespace foundation::answersheet
