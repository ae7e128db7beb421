// CPlayControlFile: the play counts of a question's media in the answer
// sheet (the masked XML file named after the candidate with ".HLA").
//
// The counts live in ALLXML / 播放控制 / 播放信息, one element per question
// with the attributes TopicIndex, TopicSubIndex and 播放次数. Attribute
// values are read as decimal integers after trimming white space (leading
// digits after an optional sign; none reads as 0). Of two elements for one
// question the first counts. Reading never writes the sheet; a count is
// written only when it changes, atomically (temporary file + rename), and
// a failed write is reported.
#pragma once

#include <string>

#include "foundation/xml/markup.h"

namespace foundation {

class CPlayControlFile {
 public:
  CPlayControlFile() = default;
  virtual ~CPlayControlFile() = default;

  // False for an empty path; otherwise stores both (the key is kept, the
  // operations do not use it).
  bool SetFile(const std::string& path, int paperKey);
  // The count of that question; -1 when the sheet cannot be read or has no
  // element for it.
  int GetPlayCount(int topicIndex, int subIndex);
  // False when the sheet cannot be read, has no element for the question,
  // or cannot be written.
  bool SetPlayCount(int topicIndex, int subIndex, int count);

 private:
  // Loads the sheet and puts the cursor on the question's element.
  bool FindQuestion(int topicIndex, int subIndex);

  std::string m_Path;
  int m_PaperKey = 0;
  CMarkup m_Document;
};

// An attribute value as a decimal integer: white space trimmed, optional
// sign, leading digits; 0 when there are none.
int ParseAttribInt(const std::string& text);

}  // namespace foundation
