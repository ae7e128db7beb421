// CExamPaper: reader and writer of the paper files of one paper folder.
//
// Every method opens the file it needs (without sharing: two objects on one
// folder must not call at the same moment), works and closes it again;
// nothing is cached, so answers written are seen by the next read. A
// failure returns false (or the value given) and leaves a text ending in
// " in " and the method's name in the last error; success does not clear
// it.
//
// What is checked before anything is read: a SysMenu count must be covered
// by the file's records; a question index must lie within its block's
// count and its whole record within KSSJ.TTS; a text's offset and length
// must lie within the file. A file that fails these is refused with the
// method's position text (or a clear text of the same form), never read
// out of range. Question texts are C texts: a NUL byte ends one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/paper/paper_records.h"
#include "foundation/section/section_text.h"

namespace platform::fs {
class File;
}

namespace foundation {

class CExamPaper {
 public:
  CExamPaper() = default;
  virtual ~CExamPaper() = default;

  // SetFolder(folder), then GetKey(key); false as soon as one fails.
  bool Open(int key, const std::string& folder);
  // False for an empty folder (no text); otherwise stores it.
  bool SetFolder(const std::string& folder);
  // False for 0 ("key is 0 in GetKey"); otherwise the key is its low byte.
  bool GetKey(int key);
  std::string GetLastErrorText() const { return m_LastError; }

  bool GetSysmenuCount(int* count);
  // An index equal to the count succeeds with type -1 (no category).
  bool GetSysmenu(int index, SysMenuRecord* record);
  // Categories of type 4; 0 on any failure.
  int GetCZTCount();
  // List categories: the block's count; type 4: 1.
  bool GetQuestionCount(int category, int* count);
  bool GetQuizTotalCount(int* total);
  // Question lists (types 0 to 3 and 5 to 7): 1 when any candidate byte is
  // not a blank, else 0; type 4: 2 (KSSJ.TTS is not opened).
  bool CheckQuestionHaveDone(int category, int question, int* done);
  // Types 0, 1, 3: questions answered; -1 for other types; 0 on failure.
  int GetObjectiveQuizDoneCount(int category);
  // The display text. These three read every question list, fill-in lists
  // (types 2, 5 to 7) too, so that a paper holding them can be shown.
  bool GetQuestion_Rtf(int category, int question, std::string* out);
  // The section with that key ("" when absent).
  bool GetQuestion_Info(int category, int question, char key, std::string* out);
  // The question's tag.
  bool GetQuestion_Info(int category, int question, std::string* out);
  // Appends the ten candidate bytes, unscrambled (a 0 appends nothing).
  bool GetChoiceQuizResult(int category, int question, std::string* out);
  // Stores up to ten letters as the candidate bytes; the rest stays.
  bool SetChoiceQuizResult(int category, int question, const std::string& letters);
  // Fill-in lists (types 2, 5 to 7): the blanks of a question, one per
  // slot of its slot count, each its candidate byte and its standard byte
  // (type 2: the chosen and the right letter; 5 to 7: the standard byte is
  // the blank's ID in hllstbin.Dat), unscrambled.
  struct ListBlank {
    uint8_t candidate = 0;
    uint8_t standard = 0;
  };
  bool GetListBlanks(int category, int question, std::vector<ListBlank>* blanks);
  // Stores the candidate byte of one blank (type 2: the letter; 5 to 7: a
  // mark that the blank holds a text, so that the question counts as
  // answered; a blank byte when it holds none).
  bool SetListBlankAnswer(int category, int question, int blank, uint8_t value);
  // The score text, times section G ("%5.2f") when G is not empty; types
  // 0, 1, 3 and 4 only (fill-in lists show none).
  bool GetChoiceQuizRMark(int category, int question, std::string* out);
  // Fill-in lists (types 2, 5 to 7): the question's full score as the
  // marking counts it, "%5.2f": the score text (that of one blank) times
  // section G when G is not empty, times the slot count (at most ten).
  // Fails on other types, on a slot count of 0 and on a score or factor
  // that is not a decimal text.
  bool GetFillInQuizRMark(int category, int question, std::string* out);
  bool SetKSHEAD(const KSHEAD& head);
  bool GetKSHEAD(KSHEAD* head);

  // Question readers, given the category record.
  bool ReadQuestionText(SysMenuRecord record, int question, std::string& out);
  bool ReadOperationText(SysMenuRecord record, std::string& out);
  bool ReadHanZiText(SysMenuRecord record, std::string& out);
  bool ReadQuestionSection(SysMenuRecord record, int question, char key, std::string& out);
  bool ReadOperationSection(SysMenuRecord record, char key, std::string& out);
  bool ReadHanZiSection(SysMenuRecord record, char key, std::string& out);
  bool ReadQuestionTag(SysMenuRecord record, int question, std::string& out);
  bool ReadOperationTag(SysMenuRecord record, std::string& out);

  const std::string& folder() const { return m_Folder; }
  unsigned char key() const { return m_Key; }
  bool keySet() const { return m_KeySet; }

 private:
  enum class TextStatus { kOk, kBadPosition, kBadContent };
  // The reader family of a category's questions.
  enum class Reader { kNone, kList, kOperation, kHanZi };
  // The error texts of one reader.
  struct Texts {
    const char* missing;   // KSSJ.TTS does not exist
    const char* mismatch;  // the block lies outside the file
    const char* position;  // the text lies outside the file
  };

  std::string FilePath(const char* name);
  bool Exists(const std::string& path) const;
  // Keeps text as the last error; false, so that a failure is one line.
  bool Fail(const std::string& text);
  // Opens the folder's file name without sharing. A missing file fails
  // with missing as the last error; an open that fails keeps the last
  // error, or sets openFailed when one is given.
  bool OpenPaperFile(const char* name, bool write, platform::fs::File& file, const std::string& missing,
                     const char* openFailed = nullptr);
  // The C text of length bytes at offset, unscrambled when a key is set.
  // REQUIRES: the bytes lie within the file (checked by the caller).
  bool ReadTextAt(platform::fs::File& file, int64_t offset, int64_t length, std::string& text);
  // True for kOk; otherwise the status's text becomes the last error.
  bool CheckText(TextStatus status, const char* badPosition, const char* badContent);
  bool ReadSysMenuCount(platform::fs::File& file, int* count);
  // The question's whole record, within its block's count and the file.
  bool LocateQuestion(platform::fs::File& file, const SysMenuRecord& record, int question, int64_t* position);
  bool ReadQuestionRecord(platform::fs::File& file, const SysMenuRecord& record, int question, int64_t* position,
                          QuestionRecord* qr);
  // An objective question's text, unscrambled when a key is set.
  TextStatus ReadListText(platform::fs::File& file, const QuestionRecord& qr, std::string& text);
  // An operation block's head and, when text is not null, its text.
  TextStatus ReadOperationBlock(platform::fs::File& file, const SysMenuRecord& record, OperationQuestionHead* head,
                                std::string* text);
  bool ReadOperationTextAs(const SysMenuRecord& record, std::string& out, const Texts& texts, bool cut);
  bool ReadOperationSectionAs(const SysMenuRecord& record, char key, std::string& out, const Texts& texts);
  // Reads the category and picks its reader; kNone (with the missing or
  // corrupt text for type -1 or an unreadable type) when there is none.
  Reader ReaderFor(int category, SysMenuRecord* record, const char* missing, const char* corrupt);
  // The category of the choice methods: types 0, 1, 3 (type 4 fails
  // without a text).
  bool CheckChoiceCategory(int category, SysMenuRecord* record);
  bool OpenChoiceRecord(const SysMenuRecord& record, int question, bool write, platform::fs::File& file,
                        int64_t* position, QuestionRecord* qr);

  unsigned char m_Key = 0;
  CSectionText m_Sections;
  bool m_KeySet = false;
  std::string m_Folder;
  std::string m_LastError;
};

}  // namespace foundation
