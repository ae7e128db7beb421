/*
 * Reads an exam paper folder and writes answers and the candidate head back into it. A lookup
 * begins in SysMenu.tts, where GetSysmenu yields the type and offset of a category; the type
 * selects list or operation handling, and the offset leads to the block in KSSJ.TTS. List blocks
 * hold a count and fixed-size question records that point to their texts, while an operation block
 * is one head followed by its text. SetFolder and GetKey supply the folder and the key that the
 * other methods use. The methods open the files anew for each call, and failures mostly leave a
 * text in m_LastError.
 */
#include "foundation/paper/exam_paper.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "foundation/rules/data_convert.h"
#include "foundation/text/number_format.h"
#include "foundation/text/path_text.h"
#include "platform/fs/fs.h"

namespace foundation {

namespace fs = platform::fs;

namespace {

constexpr char kSysMenuFile[] = "SysMenu.tts";
constexpr char kPaperFile[] = "KSSJ.TTS";
constexpr char kHeadPaperFile[] = "KSSJ.tts";
constexpr uint8_t kBlank = 0x20;

// Writers ask for read access too, because they read a record before they change it. kOpenExisting
// means that a missing file is an error and is not created, and kShareNone asks for sole use while
// the file is open.
bool OpenFile(fs::File& file, const std::string& path, bool write) {
  uint32_t access = fs::kAccessRead | (write ? static_cast<uint32_t>(fs::kAccessWrite) : 0u);
  return file.Open(path, access, fs::kShareNone, fs::kOpenExisting);
}

// Exactly size bytes at position, or false.
bool ReadAt(fs::File& file, int64_t position, void* buffer, size_t size) {
  if (position < 0 || file.Seek(position, 0) != position) return false;
  // A short read counts as a failure, so callers never decode a partly filled buffer.
  return file.Read(buffer, size) == static_cast<int64_t>(size);
}

// Counterpart of ReadAt. A short write is reported as false, but the bytes already written are not
// rolled back.
bool WriteAt(fs::File& file, int64_t position, const void* buffer, size_t size) {
  if (position < 0 || file.Seek(position, 0) != position) return false;
  return file.Write(buffer, size) == static_cast<int64_t>(size);
}

// The 32-bit count that heads SysMenu.tts and every list block; nullopt
// when it cannot be read.
std::optional<int32_t> ReadCountAt(fs::File& file, int64_t position) {
  uint8_t raw[4];
  if (!ReadAt(file, position, raw, sizeof raw)) return std::nullopt;
  return ReadInt32(raw);
}

// Narrower than IsListCategory, which also accepts the fill-in lists; use this one where answers
// are letters.
bool IsChoiceType(int32_t type) {
  return type == kCategorySingleChoice || type == kCategoryMultipleChoice || type == kCategoryTrueFalse;
}

// Any of the first slots candidate bytes is not a blank.
bool Answered(const QuestionRecord& qr, size_t slots, uint8_t key) {
  // Candidate bytes are stored XORed with the key. With key 0x11 an untouched slot holds 0x31, and
  // 0x31 ^ 0x11 gives the blank 0x20. Any other decoded value, even 0, counts as an answer.
  for (size_t k = 0; k < slots; ++k) {
    if ((qr.candidateByte(k) ^ key) != kBlank) return true;
  }
  return false;
}

// A question text as a C text: it ends at its first NUL.
std::string CText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// The value of a plain decimal text (digits and at most one point), or
// nullopt for anything else, so that a damaged score is not shown as 0.
std::optional<double> DecimalValue(std::string_view text) {
  // A lone point has no digits and is refused here. A second point falls through to the digit test
  // and fails there, so "1.2.3" and "-1" give nullopt, while ".5" and "5." pass on to ParseDouble.
  if (text.empty() || text == ".") return std::nullopt;
  bool point = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  return ParseDouble(text);
}

}  // namespace

// The folder is stored before the key is checked, so a key of 0 makes this fail with the new
// folder already in place.
bool CExamPaper::Open(int key, const std::string& folder) { return SetFolder(folder) && GetKey(key); }

bool CExamPaper::SetFolder(const std::string& folder) {
  if (folder.empty()) return false;
  m_Folder = folder;
  return true;
}

// Keeps the low byte only: 0x15A is stored as 0x5A. m_KeySet then switches on the unscrambling of
// menu records and texts, and the head record methods refuse to work without it.
bool CExamPaper::GetKey(int key) {
  if (key == 0) return Fail("key is 0 in GetKey");
  m_Key = static_cast<unsigned char>(key & 0xFF);
  m_KeySet = true;
  return true;
}

// AppendBackslash is applied to the member itself, so building a path can change m_Folder.
std::string CExamPaper::FilePath(const char* name) {
  AppendBackslash(m_Folder);
  return m_Folder + name;
}

// A directory that bears the file's name counts as missing.
bool CExamPaper::Exists(const std::string& path) const {
  return !m_Folder.empty() && fs::Exists(path) && !fs::IsDirectory(path);
}

// Returns false so that callers can write "return Fail(...)". The text is not cleared by later
// successes, so it means something only right after a failure, and an outer method's text replaces
// that of the inner one.
bool CExamPaper::Fail(const std::string& text) {
  m_LastError = text;
  return false;
}

// Separates a missing file from one that cannot be opened. When openFailed is null, the second
// case returns false and leaves m_LastError as it was.
bool CExamPaper::OpenPaperFile(const char* name, bool write, fs::File& file, const std::string& missing,
                               const char* openFailed) {
  std::string path = FilePath(name);
  if (!Exists(path)) return Fail(missing);
  if (OpenFile(file, path, write)) return true;
  return openFailed ? Fail(openFailed) : false;
}

// --- SysMenu.tts -------------------------------------------------------------

bool CExamPaper::ReadSysMenuCount(fs::File& file, int* count) {
  std::optional<int32_t> n = ReadCountAt(file, 0);
  // The offset of record n is where n records end, so this test makes sure that all the claimed
  // records are in the file before an index is trusted.
  if (!n || *n < 0 || SysMenuRecordOffset(*n) > file.Size()) return false;
  *count = *n;
  return true;
}

bool CExamPaper::GetSysmenuCount(int* count) {
  fs::File file;
  if (!OpenPaperFile(kSysMenuFile, false, file, "SysMenu不存在！in GetSysmenuCount")) return false;
  int n = 0;
  if (!ReadSysMenuCount(file, &n)) return Fail("SysMenu文件损坏！in GetSysmenuCount");
  if (count) *count = n;
  return true;
}

// An index equal to the count is accepted and yields a record of type kCategoryNone: with 3
// records, index 3 succeeds with that empty record while 4 and -1 fail. Callers must therefore
// test the type as well as the result.
bool CExamPaper::GetSysmenu(int index, SysMenuRecord* record) {
  fs::File file;
  if (!OpenPaperFile(kSysMenuFile, false, file, "SysMenu不存在！in GetSysmenu2 " + FilePath(kSysMenuFile)))
    return false;
  int count = 0;
  if (!ReadSysMenuCount(file, &count)) return Fail("SysMenu文件损坏！in GetSysmenu");
  if (count < index || index < 0) return Fail("试题号传入错误无法显示试题内容！in GetSysmenu");
  SysMenuRecord r;
  std::memset(&r, 0, sizeof r);
  r.type = r.subKind = r.offset = kCategoryNone;
  if (index < count) {
    uint8_t raw[kSysMenuRecordSize];
    if (!ReadAt(file, SysMenuRecordOffset(index), raw, sizeof raw)) return Fail("SysMenu文件损坏！in GetSysmenu");
    // Only the leading kSysMenuScrambledBytes of the record are scrambled, and they must be
    // restored before decoding. Without a key the bytes are decoded as they stand.
    if (m_KeySet) ScrambleBytes(raw, kSysMenuScrambledBytes, m_Key);
    r = DecodeSysMenuRecord(raw);
  }
  if (record) *record = r;
  return true;
}

// Returns 0 both for a paper without operation questions and for a failure; the failure also sets
// m_LastError.
int CExamPaper::GetCZTCount() {
  int count = 0;
  if (!GetSysmenuCount(&count)) {
    Fail("GetSysmenuCount err in GetCZTCount");
    return 0;
  }
  int operations = 0;
  for (int i = 0; i < count; ++i) {
    SysMenuRecord r;
    if (!GetSysmenu(i, &r)) {
      Fail("GetSysmenu err in GetCZTCount");
      return 0;
    }
    if (r.type == kCategoryOperation) ++operations;
  }
  return operations;
}

// --- Counting ------------------------------------------------------------------

bool CExamPaper::GetQuestionCount(int category, int* count) {
  // Tested before the category is looked at, so a missing paper is reported even for an operation
  // category, whose count needs no read from it.
  if (!Exists(FilePath(kPaperFile))) return Fail("考试试题不存在！in GetQuestionCount");
  SysMenuRecord r;
  if (!GetSysmenu(category, &r)) return false;
  if (r.type == kCategoryNone) return Fail("指定的试题不存在！in GetQuestionCount");
  // An operation category is one single question and its block has no count at its head.
  if (r.type == kCategoryOperation) {
    if (count) *count = 1;
    return true;
  }
  // Fill-in lists (types 5 to 7) are counted too, so that a results buffer
  // sized by the total holds every question the marking reports.
  if (!IsListCategory(r.type)) return Fail("试卷文件损坏无法读取试题类型！in GetQuestionCount");
  fs::File file;
  if (!OpenFile(file, FilePath(kPaperFile), false)) return false;
  int32_t n = ReadCountAt(file, r.offset).value_or(-1);
  // The value -1 stands for an unreadable count. As with the menu, the end of the last claimed
  // record must lie within the file, so a truncated list fails here as a whole.
  if (n < 0 || QuestionRecordOffset(r.offset, n) > file.Size()) return Fail("试卷文件不匹配！in GetQuestionCount");
  if (count) *count = n;
  return true;
}

// Adds up the categories, each operation counting as 1: lists of 20 and 10 questions plus two
// operations give 32. One category that cannot be counted fails the whole total.
bool CExamPaper::GetQuizTotalCount(int* total) {
  int categories = 0;
  if (!GetSysmenuCount(&categories)) return Fail("GetSysmenuCount err in GetQuizTotalCount");
  int64_t sum = 0;
  for (int i = 0; i < categories; ++i) {
    int n = 0;
    if (!GetQuestionCount(i, &n)) return Fail("GetQuestionCount err in GetQuizTotalCount");
    sum += n;
  }
  // The sum is kept in 64 bits, so that several large counts cannot wrap before this range check.
  if (sum > INT32_MAX) return Fail("GetQuestionCount err in GetQuizTotalCount");
  if (total) *total = static_cast<int>(sum);
  return true;
}

// --- Question records ------------------------------------------------------------

bool CExamPaper::LocateQuestion(fs::File& file, const SysMenuRecord& record, int question, int64_t* position) {
  // Questions are numbered from 0, so the count itself is already out of range. No error text is
  // set here; the public method's own wording is supplied further up.
  std::optional<int32_t> count = ReadCountAt(file, record.offset);
  if (!count || question < 0 || question >= *count) return false;
  int64_t at = QuestionRecordOffset(record.offset, question);
  // Only the requested record has to be complete. A question near the start of a truncated list
  // can still be read, although GetQuestionCount rejects that list.
  if (at + static_cast<int64_t>(kQuestionRecordSize) > file.Size()) return false;
  *position = at;
  return true;
}

// Writers pass position to learn where the record came from and store the changed bytes at the
// same place; readers pass null.
bool CExamPaper::ReadQuestionRecord(fs::File& file, const SysMenuRecord& record, int question, int64_t* position,
                                    QuestionRecord* qr) {
  int64_t at = 0;
  if (!LocateQuestion(file, record, question, &at)) return false;
  if (!ReadAt(file, at, qr->bytes.data(), qr->bytes.size())) return false;
  if (position) *position = at;
  return true;
}

bool CExamPaper::ReadTextAt(fs::File& file, int64_t offset, int64_t length, std::string& text) {
  // The callers have already checked that the length is not negative and fits the file; a negative
  // value would turn into a huge size in this cast.
  std::string bytes(static_cast<size_t>(length), '\0');
  if (!ReadAt(file, offset, bytes.data(), bytes.size())) return false;
  // Unscrambling has to come before the cut at the first NUL, because a scrambled zero is no
  // longer zero and a scrambled letter may look like one.
  if (m_KeySet) ScrambleBytes(bytes.data(), bytes.size(), m_Key);
  text = CText(bytes);
  return true;
}

// Turns a status into the caller's own error text, which lets the shared readers stay free of
// messages.
bool CExamPaper::CheckText(TextStatus status, const char* badPosition, const char* badContent) {
  switch (status) {
    case TextStatus::kBadPosition: return Fail(badPosition);
    case TextStatus::kBadContent: return Fail(badContent);
    case TextStatus::kOk: break;
  }
  return true;
}

// Follows the offset and length in the question record to the text elsewhere in the file.
CExamPaper::TextStatus CExamPaper::ReadListText(fs::File& file, const QuestionRecord& qr, std::string& text) {
  const int64_t size = file.Size();
  const int64_t offset = qr.textOffset();
  const int64_t length = qr.textLength();
  if (offset < 0 || offset >= size) return TextStatus::kBadPosition;
  // Offset 0 lies inside the file but is not accepted as a text position, and it is reported as
  // bad content. The text may end exactly at the end of the file: in 1000 bytes, offset 900 with
  // length 100 passes and length 101 fails.
  if (offset == 0 || length < 0 || offset + length > size) return TextStatus::kBadContent;
  return ReadTextAt(file, offset, length, text) ? TextStatus::kOk : TextStatus::kBadContent;
}

// The head is decoded as stored, without the key; only the text that directly follows it is
// unscrambled.
CExamPaper::TextStatus CExamPaper::ReadOperationBlock(fs::File& file, const SysMenuRecord& record,
                                                      OperationQuestionHead* head, std::string* text) {
  const int64_t size = file.Size();
  const int64_t offset = record.offset;
  uint8_t raw[kOperationHeadSize];
  if (offset < 0 || offset >= size || !ReadAt(file, offset, raw, sizeof raw)) return TextStatus::kBadPosition;
  *head = DecodeOperationHead(raw);
  // Callers that want just the head pass null, and then a wrong text length does not make the call
  // fail.
  if (!text) return TextStatus::kOk;
  const int64_t length = head->textLength;
  const int64_t start = offset + static_cast<int64_t>(kOperationHeadSize);
  if (length < 0 || start + length > size) return TextStatus::kBadContent;
  return ReadTextAt(file, start, length, *text) ? TextStatus::kOk : TextStatus::kBadContent;
}

// Sets done to 0 or 1 for a list question and to 2 for an operation, whose state is not examined
// here.
bool CExamPaper::CheckQuestionHaveDone(int category, int question, int* done) {
  SysMenuRecord r;
  if (!GetSysmenu(category, &r)) return false;
  if (r.type == kCategoryOperation) {
    if (done) *done = 2;
    return true;
  }
  if (r.type == kCategoryNone) return Fail("指定的试题不存在！in CheckQuestionHaveDone");
  // Fill-in lists keep the same records; their candidate bytes stay blank
  // unless a choice fill-in was answered, so they read as not done.
  if (!IsListCategory(r.type)) return Fail("试卷文件损坏无法读取试题类型！in CheckQuestionHaveDone");
  fs::File file;
  if (!OpenPaperFile(kPaperFile, false, file, "考试试卷不存在！in CheckQuestionHaveDone")) return false;
  QuestionRecord qr;
  if (!ReadQuestionRecord(file, r, question, nullptr, &qr)) return Fail("Out Range of Scroll . in CheckQuestionHaveDone");
  // Looks at all kAnswerSlots slots, whereas GetObjectiveQuizDoneCount stops at the slot count of
  // the question.
  if (done) *done = Answered(qr, kAnswerSlots, m_Key) ? 1 : 0;
  return true;
}

// Returns -1 for a category that is not a choice list. A failure gives 0, the same value as a list
// without answers, and the two differ only by the error text.
int CExamPaper::GetObjectiveQuizDoneCount(int category) {
  SysMenuRecord r;
  if (!GetSysmenu(category, &r)) return 0;
  if (!IsChoiceType(r.type)) return -1;
  fs::File file;
  if (!OpenPaperFile(kPaperFile, false, file, "考试试卷不存在！in GetObjectiveQuizDoneCount")) return 0;
  const char* outOfRange = "Out Range of Scroll.in GetObjectiveQuizDoneCount";
  std::optional<int32_t> count;
  // If the block would start past the end of the file, count stays empty and the next test reports
  // it.
  if (r.offset < file.Size()) count = ReadCountAt(file, r.offset);
  if (!count || *count < 0) {
    Fail(outOfRange);
    return 0;
  }
  // A block may claim more records than the file holds: a record cut short
  // reads as zeros past the end, and one wholly past the end has no slots,
  // so it (and every later one) counts as unanswered.
  const int64_t size = file.Size();
  int answered = 0;
  for (int32_t q = 0; q < *count; ++q) {
    const int64_t at = QuestionRecordOffset(r.offset, q);
    // Offsets grow with q, so once one record starts past the end, the later ones do too. This
    // also bounds the loop when the count is far too large.
    if (at >= size) break;
    QuestionRecord qr;
    // Unlike ReadAt, this accepts a short read at the end of the file; only a seek error or a
    // negative result fails.
    if (file.Seek(at, 0) != at || file.Read(qr.bytes.data(), qr.bytes.size()) < 0) {
      Fail(outOfRange);
      return 0;
    }
    // The record's own slot count is capped, so that a damaged value cannot lead beyond the slots
    // that exist.
    if (Answered(qr, std::min<size_t>(qr.slotCount(), kAnswerSlots), m_Key)) ++answered;
  }
  return answered;
}

// --- Texts, sections and tags ------------------------------------------------------

bool CExamPaper::ReadQuestionText(SysMenuRecord record, int question, std::string& out) {
  fs::File file;
  if (!OpenPaperFile(kPaperFile, false, file, "考试试卷不存在！in ReadQuestionData(3..)")) return false;
  QuestionRecord qr;
  if (!ReadQuestionRecord(file, record, question, nullptr, &qr)) return Fail("试卷文件不匹配！in ReadQuestionData(3..)");
  std::string text;
  if (!CheckText(ReadListText(file, qr, text), "试题位置信息错误！in ReadQuestionData(3..)",
                 "试题内容信息错误！in ReadQuestionData(3..)"))
    return false;
  // The part before the first "&&" is the question proper; the keyed sections come after it. A
  // text without "&&" is returned whole.
  out = text.substr(0, text.find("&&"));
  return true;
}

// Shared by both operation readers, which differ in their messages and in whether the text is cut.
bool CExamPaper::ReadOperationTextAs(const SysMenuRecord& record, std::string& out, const Texts& texts, bool cut) {
  fs::File file;
  if (!OpenPaperFile(kPaperFile, false, file, texts.missing)) return false;
  OperationQuestionHead head;
  std::string text;
  // A bad position reports texts.mismatch and bad content reports texts.position, so the order of
  // the strings in Texts matters to every caller.
  if (!CheckText(ReadOperationBlock(file, record, &head, &text), texts.mismatch, texts.position)) return false;
  // With cut set, the text ends at the first section marker. If "&&" occurs but no marker is
  // recognised, the result is empty rather than the whole text.
  if (cut && text.find("&&") != std::string::npos) {
    std::optional<size_t> marker = CSectionText::FirstMarkerPosition(text);
    text = marker ? text.substr(0, *marker) : std::string();
  }
  out = text;
  return true;
}

bool CExamPaper::ReadOperationText(SysMenuRecord record, std::string& out) {
  return ReadOperationTextAs(record, out,
                             {"考试试卷不存在！in ReadQuestionData(2..)", "试卷文件不匹配！in ReadQuestionData(2..)",
                              "试题位置信息错误！in ReadQuestionData(2..)"},
                             true);
}

bool CExamPaper::ReadHanZiText(SysMenuRecord record, std::string& out) {
  return ReadOperationTextAs(
      record, out,
      {"考试试卷不存在 in ReadQuestionDataHanZi(2..)", "试卷文件不匹配！ in ReadQuestionDataHanZi(2..)",
       "试题位置信息错误！in ReadQuestionDataHanZi(2..)"},
      false);
}

// Reads the text uncut, because the sections lie behind the "&&" where ReadQuestionText stops.
bool CExamPaper::ReadQuestionSection(SysMenuRecord record, int question, char key, std::string& out) {
  fs::File file;
  if (!OpenPaperFile(kPaperFile, false, file, "试卷文件不存在 in ReadQuestionData(4..)",
                     "试题文件打开失败！in ReadQuestionData(4..)"))
    return false;
  QuestionRecord qr;
  if (!ReadQuestionRecord(file, record, question, nullptr, &qr)) return Fail("试卷文件不匹配！in ReadQuestionData(4..)");
  std::string text;
  const char* badText = "试题位置信息错误！in ReadQuestionData(4..)";
  if (!CheckText(ReadListText(file, qr, text), badText, badText)) return false;
  // m_Sections is one shared member and holds only the text of the latest lookup, so SetText must
  // come directly before FindItem.
  m_Sections.SetText(text.c_str());
  out = m_Sections.FindItem(key);
  return true;
}

// Asks for the uncut text, since cutting at the first marker would remove the sections that
// FindItem searches.
bool CExamPaper::ReadOperationSectionAs(const SysMenuRecord& record, char key, std::string& out, const Texts& texts) {
  std::string text;
  if (!ReadOperationTextAs(record, text, texts, false)) return false;
  m_Sections.SetText(text.c_str());
  out = m_Sections.FindItem(key);
  return true;
}

bool CExamPaper::ReadOperationSection(SysMenuRecord record, char key, std::string& out) {
  return ReadOperationSectionAs(record, key, out,
                                {"试卷文件不存在 in ReadQuestionData(3..)", "试卷文件不匹配！ in ReadQuestionData(3..)",
                                 "试题位置信息错误！in ReadQuestionData(3..)"});
}

bool CExamPaper::ReadHanZiSection(SysMenuRecord record, char key, std::string& out) {
  return ReadOperationSectionAs(
      record, key, out,
      {"试卷文件不存在 in ReadQuestionDataHanZi(3..)", "试卷文件不匹配！in ReadQuestionDataHanZi(3..)",
       "试题位置信息错误！in ReadQuestionDataHanZi(3..)"});
}

bool CExamPaper::ReadQuestionTag(SysMenuRecord record, int question, std::string& out) {
  fs::File file;
  if (!OpenPaperFile(kPaperFile, false, file, "试卷文件不存在 in ReadQuestionData(4..)")) return false;
  QuestionRecord qr;
  if (!ReadQuestionRecord(file, record, question, nullptr, &qr)) return Fail("试卷文件不匹配！in ReadQuestionData(4..)");
  out = qr.tag();
  return true;
}

bool CExamPaper::ReadOperationTag(SysMenuRecord record, std::string& out) {
  fs::File file;
  if (!OpenPaperFile(kPaperFile, false, file, "试卷文件不存在 in ReadQuestionData(3..)")) return false;
  OperationQuestionHead head;
  // Passing null skips the text, so the tag can be read even when the text length is damaged.
  if (ReadOperationBlock(file, record, &head, nullptr) != TextStatus::kOk)
    return Fail("试卷文件不匹配！ in ReadQuestionData(3..)");
  out = head.tag;
  return true;
}

// Picks the reading path from the menu record, which it also hands back to the caller. On kNone
// the error text is already set, so callers just return false.
CExamPaper::Reader CExamPaper::ReaderFor(int category, SysMenuRecord* record, const char* missing,
                                         const char* corrupt) {
  if (!GetSysmenu(category, record)) return Reader::kNone;
  if (record->type == kCategoryNone) {
    Fail(missing);
    return Reader::kNone;
  }
  // Every question list (fill-in lists too) has the same records and texts.
  if (IsListCategory(record->type)) return Reader::kList;
  // The sub-kind matters only for operations: Chinese input gets its own reader, and every other
  // sub-kind shares one.
  if (record->type == kCategoryOperation)
    return record->subKind == kKindChineseInput ? Reader::kHanZi : Reader::kOperation;
  Fail(corrupt);
  return Reader::kNone;
}

// The question number is used only for lists. List and operation texts come back without their
// sections, while a Chinese input text comes back whole.
bool CExamPaper::GetQuestion_Rtf(int category, int question, std::string* out) {
  SysMenuRecord r;
  std::string text;
  bool ok = false;
  switch (ReaderFor(category, &r, "指定的试题不存在！in GetQuestion_Rtf",
                    "试卷文件损坏无法读取试题类型！in GetQuestion_Rtf")) {
    case Reader::kNone:
      return false;
    case Reader::kList:
      ok = ReadQuestionText(r, question, text);
      break;
    case Reader::kOperation:
      ok = ReadOperationText(r, text);
      break;
    case Reader::kHanZi:
      ok = ReadHanZiText(r, text);
      break;
  }
  // The text is gathered in a local first, so the caller's string stays unchanged when a read
  // fails.
  if (ok && out) *out = text;
  return ok;
}

bool CExamPaper::GetQuestion_Info(int category, int question, char key, std::string* out) {
  SysMenuRecord r;
  std::string text;
  bool ok = false;
  switch (ReaderFor(category, &r, "指定的试题不存在 in GetQuestion_Info",
                    "试卷文件损坏无法读取试题类型 in GetQuestion_Info")) {
    case Reader::kNone:
      return false;
    case Reader::kList:
      ok = ReadQuestionSection(r, question, key, text);
      break;
    case Reader::kOperation:
      ok = ReadOperationSection(r, key, text);
      break;
    case Reader::kHanZi:
      ok = ReadHanZiSection(r, key, text);
      break;
  }
  // Replaces the more exact text left by the section reader; a failure in ReaderFor returns
  // earlier and keeps its own.
  if (!ok) return Fail("调用ReadQuestionData读取试卷信息失败 in GetQuestion_Info");
  if (out) *out = text;
  return true;
}

// This overload without a section key returns the tag stored in the question record or operation
// head and reads no text. Unlike the keyed one, it keeps the reader's error text.
bool CExamPaper::GetQuestion_Info(int category, int question, std::string* out) {
  SysMenuRecord r;
  std::string tag;
  bool ok = false;
  switch (ReaderFor(category, &r, "指定的试题不存在 in GetQuestion_Info",
                    "试卷文件损坏无法读取试题类型 in GetQuestion_Info")) {
    case Reader::kNone:
      return false;
    case Reader::kList:
      ok = ReadQuestionTag(r, question, tag);
      break;
    case Reader::kOperation:
    case Reader::kHanZi:
      ok = ReadOperationTag(r, tag);
      break;
  }
  if (ok && out) *out = tag;
  return ok;
}

// --- Answer letters and scores ------------------------------------------------------

bool CExamPaper::OpenChoiceRecord(const SysMenuRecord& record, int question, bool write, fs::File& file,
                                  int64_t* position, QuestionRecord* qr) {
  // The fill-in methods come through here as well, so their errors for a missing paper or a bad
  // question number name GetChoiceQuizResult too.
  if (!OpenPaperFile(kPaperFile, write, file, "考试试卷不存在！in GetChoiceQuizResult")) return false;
  if (!ReadQuestionRecord(file, record, question, position, qr))
    return Fail("Out Range of Scroll . in GetChoiceQuizResult");
  return true;
}

bool CExamPaper::CheckChoiceCategory(int category, SysMenuRecord* record) {
  if (!GetSysmenu(category, record)) return false;
  if (record->type == kCategoryNone) return Fail("指定的试题不存在！in GetChoiceQuizResult");
  // An operation has no answer letters; this case returns false without setting an error text.
  if (record->type == kCategoryOperation) return false;
  if (!IsChoiceType(record->type)) return Fail("试卷文件损坏无法读取试题类型！in GetChoiceQuizResult");
  return true;
}

bool CExamPaper::GetChoiceQuizResult(int category, int question, std::string* out) {
  SysMenuRecord r;
  if (!CheckChoiceCategory(category, &r)) return false;
  fs::File file;
  QuestionRecord qr;
  if (!OpenChoiceRecord(r, question, false, file, nullptr, &qr)) return false;
  for (size_t k = 0; k < kAnswerSlots; ++k) {
    char c = static_cast<char>(qr.candidateByte(k) ^ m_Key);
    // Letters are appended, so the caller has to pass an empty string to get this answer alone.
    // NUL slots are dropped but blanks are kept: slots A, C, blank, NUL add "AC ".
    if (c != '\0' && out) *out += c;
  }
  return true;
}

bool CExamPaper::SetChoiceQuizResult(int category, int question, const std::string& letters) {
  SysMenuRecord r;
  if (!CheckChoiceCategory(category, &r)) return false;
  fs::File file;
  QuestionRecord qr;
  int64_t at = 0;
  if (!OpenChoiceRecord(r, question, true, file, &at, &qr)) return false;
  size_t n = std::min(letters.size(), kAnswerSlots);
  // Only the slots covered by letters change. If A, B, C are stored and "D" is passed, the slots
  // then hold D, B, C; to clear the rest, the caller must pad with blanks. Letters beyond
  // kAnswerSlots are ignored.
  for (size_t i = 0; i < n; ++i) qr.setCandidateByte(i, static_cast<uint8_t>(letters[i]) ^ m_Key);
  // The whole record goes back to where it was read, with everything but the candidate bytes
  // unchanged.
  return WriteAt(file, at, qr.bytes.data(), qr.bytes.size());
}

// Gives one pair per blank, the candidate's value and then the standard one, both decoded with the
// key. The caller's old list is replaced, but only after the record has been read.
bool CExamPaper::GetListBlanks(int category, int question, std::vector<ListBlank>* blanks) {
  SysMenuRecord r;
  if (!GetSysmenu(category, &r)) return false;
  if (!IsFillInCategory(r.type)) return Fail("试卷文件损坏无法读取试题类型！in GetListBlanks");
  fs::File file;
  QuestionRecord qr;
  if (!OpenChoiceRecord(r, question, false, file, nullptr, &qr)) return false;
  const size_t n = std::min<size_t>(qr.slotCount(), kAnswerSlots);
  if (blanks) {
    blanks->clear();
    for (size_t k = 0; k < n; ++k)
      blanks->push_back({static_cast<uint8_t>(qr.candidateByte(k) ^ m_Key), static_cast<uint8_t>(qr.standardByte(k) ^ m_Key)});
  }
  return true;
}

bool CExamPaper::SetListBlankAnswer(int category, int question, int blank, uint8_t value) {
  SysMenuRecord r;
  if (!GetSysmenu(category, &r)) return false;
  if (!IsFillInCategory(r.type)) return Fail("试卷文件损坏无法读取试题类型！in SetListBlankAnswer");
  fs::File file;
  QuestionRecord qr;
  int64_t at = 0;
  if (!OpenChoiceRecord(r, question, true, file, &at, &qr)) return false;
  // The number of blanks is stored in the record, so the index can be checked only after reading
  // it. Blanks count from 0: with 3 blanks, 0 to 2 are valid. Nothing has been written at this
  // point.
  if (blank < 0 || blank >= std::min<int>(qr.slotCount(), kAnswerSlots)) return Fail("Out Range of Scroll . in SetListBlankAnswer");
  qr.setCandidateByte(static_cast<size_t>(blank), value ^ m_Key);
  return WriteAt(file, at, qr.bytes.data(), qr.bytes.size());
}

// Builds the score text from the stored score and an optional factor in section G of the question
// text.
bool CExamPaper::GetChoiceQuizRMark(int category, int question, std::string* out) {
  SysMenuRecord r;
  if (!GetSysmenu(category, &r)) return false;
  if (r.type == kCategoryNone) return Fail("指定的试题不存在！in GetChoiceQuizResult");
  // Fill-in lists show no score text.
  if (r.type != kCategoryOperation && !IsChoiceType(r.type))
    return Fail("试卷文件损坏无法读取试题类型 in GetQuestion_Info");
  std::string g;
  // Done before the paper file is opened below, because GetQuestion_Info opens the same file
  // itself and both opens ask for no sharing.
  if (!GetQuestion_Info(category, question, 'G', &g)) return false;
  std::string factor = CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(g));

  std::string score;
  if (r.type == kCategoryOperation) {
    fs::File file;
    if (!OpenPaperFile(kPaperFile, false, file, "考试试卷不存在！in ReadQuestionData(2..)")) return false;
    OperationQuestionHead head;
    if (ReadOperationBlock(file, r, &head, nullptr) != TextStatus::kOk)
      return Fail("Out Range of Scroll . in GetChoiceQuizResult");
    score = head.fullScoreText;
  } else {
    fs::File file;
    QuestionRecord qr;
    if (!OpenChoiceRecord(r, question, false, file, nullptr, &qr)) return false;
    score = qr.scoreText();
  }
  // Without a factor the stored text is returned unchanged. With score 2 and factor 1.5 the
  // product 3 is formatted instead.
  std::string text = factor.empty() ? score : FormatFixed(ParseDouble(score) * ParseDouble(factor), 5, 2);
  if (out) *out = text;
  return true;
}

// Shows the score of the whole question, while the record stores the score of a single blank.
// Score and factor must be plain decimals, and anything else is reported as an error.
bool CExamPaper::GetFillInQuizRMark(int category, int question, std::string* out) {
  SysMenuRecord r;
  if (!GetSysmenu(category, &r)) return false;
  if (r.type == kCategoryNone) return Fail("指定的试题不存在！in GetFillInQuizRMark");
  if (!IsFillInCategory(r.type)) return Fail("试卷文件损坏无法读取试题类型！in GetFillInQuizRMark");
  std::string g;
  if (!GetQuestion_Info(category, question, 'G', &g)) return false;
  // The factor is read as the marking reads it: blanks and line breaks
  // anywhere in it do not count.
  std::string factor = CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(g));
  // The trims reach only the ends; this removes what is inside, so "1 .5" is read as 1.5.
  std::erase_if(factor, [](char c) { return c == '\r' || c == '\n' || c == ' '; });

  fs::File file;
  QuestionRecord qr;
  if (!OpenChoiceRecord(r, question, false, file, nullptr, &qr)) return false;
  const size_t blanks = std::min<size_t>(qr.slotCount(), kAnswerSlots);
  // Without this check a record with no blanks would show a score of zero as if it were valid.
  if (blanks == 0) return Fail("试题空数错误！in GetFillInQuizRMark");
  std::optional<double> score = DecimalValue(CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(qr.scoreText())));
  if (!score) return Fail("试题分值错误！in GetFillInQuizRMark");
  double perBlank = *score;
  if (!factor.empty()) {
    std::optional<double> times = DecimalValue(factor);
    if (!times) return Fail("试题分值系数错误！in GetFillInQuizRMark");
    // The marking keeps the scaled score as a text of nine characters.
    perBlank = ParseDouble(FormatFixed(*score * *times, 0, 6).substr(0, 9));
  }
  // Score 2 with factor 0.5 and 3 blanks gives 1 per blank and 3 in total. The scaled score was
  // cut to nine characters, not rounded, before this step: a text of 123.456789 counts as
  // 123.45678.
  if (out) *out = FormatFixed(perBlank * static_cast<double>(blanks), 5, 2);
  return true;
}

// --- The head record ------------------------------------------------------------

bool CExamPaper::SetKSHEAD(const KSHEAD& head) {
  fs::File file;
  if (!OpenPaperFile(kHeadPaperFile, true, file, "KSSJ不存在！in SetKSHEAD")) return false;
  // The head is stored scrambled throughout, so without a key it could be neither written in a
  // readable form nor decoded.
  if (!m_KeySet) return Fail("No iXor Code");
  // The head overwrites bytes that already exist. The check keeps a file that is too short from
  // being extended into something that looks complete.
  if (file.Size() < static_cast<int64_t>(kKsHeadSize)) return Fail("KSSJ文件不完整！in SetKSHEAD");
  uint8_t raw[kKsHeadSize];
  EncodeKsHead(head, raw);
  // Encoding comes first and scrambling second; GetKSHEAD takes the same steps in reverse, with
  // the same ScrambleBytes call.
  ScrambleBytes(raw, sizeof raw, m_Key);
  return WriteAt(file, 0, raw, sizeof raw);
}

bool CExamPaper::GetKSHEAD(KSHEAD* head) {
  fs::File file;
  if (!OpenPaperFile(kHeadPaperFile, false, file, "KSSJ不存在！in GetKSHEAD")) return false;
  if (!m_KeySet) return Fail("No iXor Code");
  uint8_t raw[kKsHeadSize];
  // Fails when fewer than kKsHeadSize bytes can be read, so the caller's head is left untouched by
  // an incomplete file.
  if (!ReadAt(file, 0, raw, sizeof raw)) return Fail("KSSJ文件不完整！in GetKSHEAD");
  ScrambleBytes(raw, sizeof raw, m_Key);
  if (head) *head = DecodeKsHead(raw);
  return true;
}

}  // namespace foundation
