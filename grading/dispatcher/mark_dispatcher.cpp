/*
 * Marks one candidate's whole paper: MarkAll reads the question records from the menu file, sends
 * each one to objective marking or to a grader chosen by its kind, and turns the raw results into
 * scores, log lines and a result table. The question text travels through members:
 * ReadOperationQuestion fills m_QuestionText and m_Sections, and the later section lookups read
 * them, so it has to run first for each practical question. The log is opened before any question
 * is marked and stored after the last one. Results are copied out to the caller before the members
 * holding them are cleared.
 */
#include "grading/dispatcher/mark_dispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"
#include "foundation/text/path_text.h"
#include "grading/dispatcher/dispatcher_text.h"
#include "grading/dispatcher/question_processes.h"
#include "grading/dispatcher/result_rules.h"
#include "platform/automation/office_convert.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace quillon {
namespace {

constexpr int kOpenAttempts = 5;
// Fills out the heading of each practical question in the log, and the progress text of kind 141.
const std::string kDashes(34, '-');

// The text of a start failure of one paper file.
std::string PaperFileMessage(const char* name) {
  return std::string("本地试卷文件") + name +
         "无法进行访问，不能交卷。\r\n 可能由如下原因引起：\r\n 1.考生文件夹被误删除，请安排考生补考。\r\n "
         "2.考生文件夹中该文件被误删除，请安排考生补考。\r\n 3.因其他异常（如病毒感染，人为破坏）等造成该文件被损坏。\r\n "
         "4.考生机因操作系统不稳定，导致该文件暂时性无法访问。\r\n 请尝试排除以上问题后，退出本程序，重新登陆，尝试再次交卷。";
}

const char* const kLogFileMessage =
    "无法于本地考试目录中创建阅卷日志文件，不能交卷。\r\n 可能由如下原因引起：\r\n 1.考生文件夹被误删除。请安排考生补考。\r\n "
    "2.考生文件夹中存在同名日志文件，且被其他程序独占。\r\n 3.考生文件夹失去了写权限。\r\n "
    "4.（城域网）IE中的考试控件没有本地文件夹的写权限。请设置信任站点并按说明书更改IE设置。\r\n "
    "5.考生机因操作系统不稳定，导致文件或文件夹暂时性无法访问。\r\n 请尝试排除以上问题后，退出本程序，重新登陆，尝试再次交卷。";

// Shown after marking, when the log cannot be stored; by then the caller's total and buffers may
// already be filled, although MarkAll returns false.
const char* const kLogWriteMessage =
    "无法于本地考试目录中写入阅卷日志文件，不能交卷。\r\n 可能由如下原因引起：\r\n 1.考生文件夹所在的磁盘已满。请清理磁盘空间。\r\n "
    "2.考生文件夹失去了写权限。\r\n 3.考生机因操作系统不稳定，导致文件或文件夹暂时性无法访问。\r\n "
    "请尝试排除以上问题后，退出本程序，重新登陆，尝试再次交卷。";

// Decides the path a menu record takes in MarkAll: these types go to MarkObjective, while 4 and
// other values go through the practical branch with its sections and graders.
bool IsObjectiveType(int32_t type) {
  switch (type) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 7:
      return true;
    default:
      return false;
  }
}

// Tries up to kOpenAttempts times with no pause between. Sharing both read and write lets the open
// succeed beside another program that has the file open for writing, and kOpenExisting makes a
// missing file a failure instead of creating an empty one.
bool OpenPaperFile(platform::fs::File& file, const std::string& path) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt)
    if (file.Open(path, platform::fs::kAccessRead, platform::fs::kShareRead | platform::fs::kShareWrite,
                  platform::fs::kOpenExisting))
      return true;
  return false;
}

// A short read counts as failure, so the callers here do not decode a partly filled buffer.
bool ReadExactly(platform::fs::File& file, void* buffer, size_t size) {
  return file.Read(buffer, size) == static_cast<int64_t>(size);
}

// The exam folder's root ("D:\" of "D:\KS\0001"): up to and including the
// first separator.
std::string RootOf(const std::string& folder) {
  for (size_t i = 0; i < folder.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(folder[i]);
    if (c == '\\' || c == '/') return folder.substr(0, i + 1);
    // Steps over the second byte of a double-byte character, which may have the same value as a
    // backslash and would otherwise cut the path in the middle of a character.
    if (platform::text::IsLeadByte(c)) ++i;
  }
  // Without a separator the result is empty, and MarkAll then leaves the current directory as it
  // is.
  return {};
}

// The score line of a practical question.
std::string ScoreLine(int32_t kind, const std::string& label, double score, double full) {
  // The kinds differ only in spacing, in a leading line break for 5, 7 and 8, and in kind 1 using
  // fixed wording in place of the label.
  const std::string s = Fixed52(score), f = Fixed52(full);
  switch (kind) {
    case 1:
      return "【汉字输入】得分: " + s + " ( 满分" + f + " )\r\n\r\n";
    case 2:
    case 3:
      return "【" + label + "】得分: " + s + " (满分" + f + " )\r\n\r\n";
    case 5:
    case 7:
    case 8:
      return "\r\n【" + label + "】得分: " + s + " (满分" + f + ")\r\n\r\n";
    default:
      return "【" + label + "】得分: " + s + " (满分" + f + ")\r\n\r\n";
  }
}

}  // namespace

CMarkDispatcher::CMarkDispatcher() = default;

CMarkDispatcher::~CMarkDispatcher() = default;

// Works in place, since the write position never passes the read position. It drops each byte from
// 1 to 32, so "A 1\r\n" becomes "A1". The unsigned cast keeps the bytes of Chinese text, which
// could be negative as plain char and be dropped too.
void CMarkDispatcher::RemoveBlanks(char* text) {
  if (text == nullptr) return;
  char* out = text;
  for (char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) > 32) *out++ = *p;
  *out = 0;
}

// Either control may be absent. A null text clears the label, and the bar restarts at 0 on each
// call.
void CMarkDispatcher::ShowProgress(const char* text) {
  if (m_pTextCtrl) m_pTextCtrl->SetText(text ? text : "");
  if (m_pProgressCtrl) {
    m_pProgressCtrl->SetRange(0, 100);
    m_pProgressCtrl->SetPos(0);
    m_pProgressCtrl->Redraw();
  }
}

// Returns section D of the question and leaves the other sections ready in m_Sections. On failure
// it returns an empty text with both members already emptied, so nothing of the previous question
// remains. The output values may be set even then, because they come from the head, which is read
// before the text is checked.
std::string CMarkDispatcher::ReadOperationQuestion(int categoryOffset, platform::fs::File& paperFile,
                                                   double* fullScore, int* topicIndex, int* subIndex, char tag[32]) {
  m_QuestionText.clear();
  m_Sections.Clear();
  uint8_t head[foundation::kOperationHeadSize];
  if (categoryOffset < 0 || paperFile.Seek(categoryOffset, 0) < 0 || !ReadExactly(paperFile, head, sizeof head))
    return {};
  foundation::OperationQuestionHead record = foundation::DecodeOperationHead(head);
  if (fullScore) *fullScore = foundation::ParseDouble(record.fullScoreText);
  if (topicIndex) *topicIndex = record.topicIndex;
  if (subIndex) *subIndex = record.subIndex;
  if (tag) {
    // Copies at most 31 bytes into the zeroed array, so the tag always ends in a zero.
    std::memset(tag, 0, 32);
    std::memcpy(tag, record.tag.data(), std::min<size_t>(record.tag.size(), 31));
  }

  // The text must lie inside the file; the paper files come from the exam
  // server, but a damaged one must not make us read beyond its end.
  const int64_t length = record.textLength;
  const int64_t end = paperFile.Size();
  const int64_t start = static_cast<int64_t>(categoryOffset) + static_cast<int64_t>(sizeof head);
  // The sum is made in 64 bits, so a huge length cannot wrap round. With a start of 1200 and a
  // length of 300, the file must have at least 1500 bytes.
  if (length <= 0 || end < 0 || start + length > end) return {};
  // The zero bytes after the text end it as a C string; m_QuestionText takes it up to the first
  // zero byte.
  std::vector<char> text(static_cast<size_t>(length) + 100, 0);
  if (!ReadExactly(paperFile, text.data(), static_cast<size_t>(length))) return {};
  // Uses the low byte of m_PaperKey, which MarkAll must have set before the first question is
  // read.
  foundation::ScrambleBytes(text.data(), static_cast<size_t>(length), static_cast<uint8_t>(m_PaperKey & 0xFF));
  m_QuestionText = text.data();
  // Passes the member's text, not the local buffer, so the pointer is still valid after this
  // method returns.
  m_Sections.SetRuleText(m_QuestionText.c_str());
  return m_Sections.FindItem('D');
}

// Returns true only if the log was stored and the results fitted the caller's buffer. A reset
// question does not make it false. The ticket is edited in place, and total, logText and speedText
// may be null.
bool CMarkDispatcher::MarkAll(void* resultBuffer, unsigned resultSize, double* total, char* logText,
                              int typingMinutes, int typingTime, char* ticket, const char* candidateName,
                              int notUsed, int chineseInputMode, int paperKey, const char* examFolder, int logMode,
                              int requiredSpeed, char* speedText) {
  (void)typingTime;
  (void)notUsed;
  // The legacy Office answers of the whole paper share one converter
  // process, instead of a cold start per file.
  platform::automation::office::ConverterRun converterRun;
  // 1. A fresh log text and results.
  m_pLogText.reset(new char[kLogTextSize]());
  m_LogTextLength = 0;
  m_Total = 0.0;
  m_Ticket = ticket ? ticket : "";
  m_Results.Clear();
  std::string summary;
  bool reset = false;

  // 2. The question applications must not hold the answer files.
  platform::time::Sleep(3000);
  KillQuestionProcessesAtStart(*this);

  // 3.
  m_LogMode = logMode;
  m_PaperKey = paperKey;
  m_bShowErrors = false;
  const uint8_t key = static_cast<uint8_t>(paperKey & 0xFF);

  // Common exit for failures before marking starts: it releases the log text and gives the caller
  // false.
  auto fail = [this]() {
    m_pLogText.reset();
    m_LogTextLength = 0;
    return false;
  };

  // 4. - 5.
  const std::string folder = examFolder ? examFolder : "";
  if (folder.size() > kMaxExamFolder) {
    platform::ui::MessageBox("考生目录路径长度大于256字符，请更改路径", "", platform::ui::MB_OK);
    return fail();
  }
  m_ExamFolder = folder;
  platform::fs::SetCurrentDirectory(m_ExamFolder);
  std::string folderWithSlash = m_ExamFolder;
  foundation::AppendBackslash(folderWithSlash);

  // 6. - 7.
  platform::fs::File sysMenu, paper;
  if (!OpenPaperFile(sysMenu, folderWithSlash + "SYSMenu.TTS")) {
    platform::ui::MessageBox(PaperFileMessage("SysMenu.TTS"), "", platform::ui::MB_ICONHAND);
    return fail();
  }
  if (!OpenPaperFile(paper, folderWithSlash + "KSSJ.TTS")) {
    platform::ui::MessageBox(PaperFileMessage("KSSJ.TTS"), "", platform::ui::MB_ICONHAND);
    return fail();
  }

  // 8. The count, limited to the records the file holds.
  uint8_t countBytes[4] = {};
  // Stays 0 if the count cannot be read, which gives a paper without questions.
  int64_t count = 0;
  if (ReadExactly(sysMenu, countBytes, sizeof countBytes)) count = foundation::ReadInt32(countBytes);
  // The file is a 4-byte count followed by 44-byte records. A file of 1000 bytes holds (1000 - 4)
  // / 44 = 22 whole records, so a stored count of 30 is cut to 22 and a negative one becomes 0.
  const int64_t fileRecords = std::max<int64_t>(0, (sysMenu.Size() - 4) / 44);
  count = std::clamp<int64_t>(count, 0, fileRecords);

  // 9. - 10.
  m_TypingMinutes = typingMinutes;
  // An answer that cannot be read costs the typing question alone (it is
  // marked 0 with the error in its log), never the hand-in.
  m_TypedAnswer = ReadTypedAnswer();
  m_TypedAnswerError.clear();
  // This marker in the returned text stands for a failed read. One more try follows after a
  // second; if it fails too, the text moves to m_TypedAnswerError so that it is not graded as the
  // candidate's typing.
  if (m_TypedAnswer.find("HALDENCANT") != std::string::npos) {
    platform::time::Sleep(1000);
    m_TypedAnswer = ReadTypedAnswer();
    if (m_TypedAnswer.find("HALDENCANT") != std::string::npos) {
      m_TypedAnswerError = m_TypedAnswer;
      m_TypedAnswer.clear();
    }
  }

  // 11. - 13.
  m_ListFilePath = folderWithSlash + "hllstbin.Dat";
  // Must come before the log path is built, because the ticket becomes the file name. The caller's
  // own buffer is changed.
  RemoveBlanks(ticket);
  const std::string cleanTicket = ticket ? ticket : "";
  const platform::time::LocalTime now = platform::time::Now();
  m_LogPath = folderWithSlash + cleanTicket + ".log";

  // 14. The marking log, ours alone while the marking runs; its content is
  // replaced whole when the marking ends.
  bool logOpen = false, logCreated = false;
  m_LogBytes.clear();
  for (int attempt = 0; attempt < kOpenAttempts && !logOpen; ++attempt) {
    logOpen = m_LogFile.Open(m_LogPath, platform::fs::kAccessRead | platform::fs::kAccessWrite,
                             platform::fs::kShareNone, platform::fs::kOpenAlways);
    // On Windows an open-always call that succeeds reports through the last error whether the file
    // was already there. It has to be read straight after Open, before another call replaces it.
    // StoreMarkingLog receives the answer.
    logCreated = logOpen && platform::fs::LastError() != platform::fs::kErrorAlreadyExists;
  }
  if (!logOpen) {
    platform::ui::MessageBox(kLogFileMessage, "", platform::ui::MB_ICONHAND);
    return fail();
  }

  // 15.
  char stamp[160];
  std::snprintf(stamp, sizeof stamp, "考试交卷时间...%d年 %d月 %d日 %d时 %d分 %d秒\r\n", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  WriteLog(stamp);
  WriteLog(std::string("考生姓名...") + (candidateName ? candidateName : "") + "\r\n");
  WriteLog("准考证号..." + cleanTicket + "\r\n\r\n");

  // 16. - 17.
  sysMenu.Seek(4, 0);
  // Lives outside the loop so that the MarkObjective calls of one paper share it.
  double electiveScore = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    uint8_t image[foundation::kSysMenuRecordSize];
    // A record that cannot be read in full ends the loop; the questions marked so far keep their
    // scores.
    if (!ReadExactly(sysMenu, image, sizeof image)) break;
    // Only the leading part of the record is scrambled, and it must be restored before the fields
    // are decoded.
    foundation::ScrambleBytes(image, foundation::kSysMenuScrambledBytes, key);
    const foundation::SysMenuRecord record = foundation::DecodeSysMenuRecord(image);
    const std::string name = foundation::FieldText(reinterpret_cast<const uint8_t*>(record.name), sizeof record.name);

    if (IsObjectiveType(record.type)) {
      ShowProgress(("正在处理 【" + name + "】").c_str());
      double score = MarkObjective(record.offset, paper, record.type, &electiveScore, name.c_str(), record);
      summary += "\t" + name + "\t" + Fixed52(score);
      continue;
    }

    // One practical or answer-sheet question.
    KillQuestionProcesses();
    double full = 0.0;
    int topic = 0, sub = 0;
    char tag[32] = {};
    // If the question cannot be read, the rule text is empty, but the question still goes through
    // grading and still gets its entry in the results.
    std::string ruleText = ReadOperationQuestion(record.offset, paper, &full, &topic, &sub, tag);

    MarkResultSection section;
    section.CategoryType = record.type;
    SetResultText(section.CategoryName, sizeof section.CategoryName, name);
    section.ItemCount = 1;
    m_Results.AddSection(section);

    // Section G: a factor on the full marks.
    std::string factor = TrimBlanks(m_Sections.FindItem('G'));
    RemoveAll(factor, "\r\n");
    std::vector<char> factorText(factor.begin(), factor.end());
    factorText.push_back(0);
    RemoveBlanks(factorText.data());
    // A factor of 0.5 on full marks of 20 gives 10. Without section G the marks stay as read. This
    // precedes grading because the scores are computed from the changed value.
    if (factorText[0]) full = foundation::ParseDouble(factorText.data()) * full;

    // Section Z: the answer folder below the exam folder.
    std::string answer = TrimBlanks(m_Sections.FindItem('Z'));
    RemoveAll(answer, "\r\n");
    if (answer.empty()) {
      m_AnswerFolder = m_ExamFolder;
    } else {
      size_t arrow = answer.find("=>");
      // Only the part after the first arrow names the folder: "a=>WORD" under D:\KS\0001 gives
      // D:\KS\0001\WORD. A text without an arrow is used whole.
      if (arrow != std::string::npos) answer = TrimBlanks(answer.substr(arrow + 2));
      m_AnswerFolder = folderWithSlash + answer;
    }
    platform::fs::SetCurrentDirectory(m_AnswerFolder);

    // The first gap token of the rule text takes the client's gap text.
    size_t gap = platform::text::UpperAscii(ruleText).find("HLGAP");
    // A token is HLGAP and the four characters after it; if fewer follow, the text stays
    // unchanged. ReplaceAll is given the spelling found here.
    if (gap != std::string::npos && gap + 9 <= ruleText.size()) {
      const std::string token = ruleText.substr(gap, 9);
      ReplaceAll(ruleText, token, LookUpGapText(token));
    }

    const int32_t kind = record.subKind;
    const KindRow* row = FindKind(kind);
    double score = 0.0;
    // An unknown kind is logged and keeps a score of 0, but its item is still added below.
    if (row == nullptr) {
      WriteLog("未知类型操作题....\r\n");
    } else {
      std::string label = row->label;
      // Kind 9 covers two sorts of question. A section E that is not empty selects the picture
      // description, which changes the grader, the score rule and the label of the score line.
      const bool pictureDescription = kind == 9 && *m_Sections.FindItem('E') != 0;
      if (kind == 141) {
        ShowProgress(("正在处理 【网络设置操作题】" + kDashes).c_str());
      } else {
        ShowProgress(("正在处理 【" + label + "】").c_str());
      }
      WriteLog("【" + label + "】" + kDashes + "\r\n");

      // Picks the grader by kind. The flag is cleared on each run, so a check afterwards speaks of
      // the latest grading only. The default case passes the address of full, so that value may
      // differ after the call.
      auto grade = [&]() -> double {
        m_GraderMissing = false;
        switch (kind) {
          case 0: return GradeWindows(ruleText);
          case 1: return GradeChineseInput(ruleText);
          case 2: case 3: return GradeWord(ruleText);
          case 4: return GradeExcel(ruleText);
          case 5: return GradePowerPoint(ruleText);
          case 6: return GradeAuthorware(ruleText);
          case 7: return GradeBrowser(ruleText);
          case 8: return GradeMail(ruleText);
          case 9: return pictureDescription ? GradePictureDescription(ruleText) : GradePhotoshop(ruleText);
          case 10: return GradeFlash(ruleText.c_str());
          case 11: return GradeAccess(ruleText);
          case 21: return GradeWps(ruleText);
          case 31: return GradeWebPage(ruleText);
          case 64: return GradeCProgram();
          case 65: return GradeVisualBasic(ruleText);
          case 66: return GradeJava(ruleText);
          case 128: return GradeWave(ruleText);
          case 129: return GradePremiere(ruleText);
          case 131: return GradeFoxPro(ruleText);
          case 140: return GradeLogo(ruleText);
          case 141: return GradeNetworkSettings();
          case 150: return GradeFtp(ruleText);
          case 151: return GradeWebMail(ruleText);
          default: return MarkAnswerArea(m_ExamFolder, m_Ticket, static_cast<int>(i), 0, &full, 0);
        }
      };
      // Besides zeroing this question, it sets the flag for the whole paper that keeps
      // SecondMarking from running at the end.
      auto resetQuestion = [&](const std::string& line) {
        score = 0.0;
        reset = true;
        WriteLog(line);
        AppendRunTimeLog(line);
      };

      bool questionReset = false;
      ResultRule rule = row->rule;
      if (kind == 9 && pictureDescription) rule = ResultRule::kPicture;
      switch (rule) {
        case ResultRule::kScaled: {
          const double r = grade();
          score = ScaledScore(r, full);
          break;
        }
        case ResultRule::kTyping: {
          if (chineseInputMode == 0) m_ChineseInputMode = "0";
          if (chineseInputMode == 1) m_ChineseInputMode = "1";
          if (chineseInputMode == 2) m_ChineseInputMode = "2";
          // Values other than 0, 1 and 2 leave the member's earlier mode in place. The log mode
          // set here also stays in force for the questions that follow.
          if (m_ChineseInputMode == "2") m_LogMode = 535;
          const bool graded = m_ChineseInputMode == "0" || m_ChineseInputMode == "1" || m_ChineseInputMode == "2";
          std::string speed;
          const double r = graded ? grade() : 0.0;
          score = TypingScore(m_ChineseInputMode, r, full, requiredSpeed, &speed);
          // Writes at most 32 characters and a terminator, so the caller's buffer needs 33 bytes.
          if (!speed.empty() && speedText) std::snprintf(speedText, 33, "%s", speed.c_str());
          break;
        }
        case ResultRule::kChecked: {
          const std::string word = row->word;
          double r = grade();
          // A second grading cannot change what a missing grader gave.
          if (!IsFailedGrading(r) && !IsFullResult(r) && !m_GraderMissing) {
            const double first = r;
            const double second = grade();
            const std::string line = "\r\n" + word + "操作题阅卷重置(Pt0)" + Fixed6(second) + "\r\n";
            WriteLog(line);
            AppendRunTimeLog(line);
            r = IsFailedGrading(second) ? second : std::max(first, second);
          }
          if (IsFailedGrading(r)) {
            resetQuestion("\r\n" + word + "操作题阅卷重置(Open File)" + Fixed6(0.0) + "\r\n");
            questionReset = true;
          } else {
            score = ScaledScore(r, full);
          }
          break;
        }
        case ResultRule::kRange: {
          // Graded once only; a failure resets the question without a second try.
          double r = grade();
          if (IsFailedGrading(r)) {
            resetQuestion("\r\nFlash操作题阅卷重置(XML Export Fail)" + Fixed6(0.0) + "\r\n");
            questionReset = true;
          } else {
            score = ScaledScore(r, full);
          }
          break;
        }
        case ResultRule::kPicture: {
          const double r = grade();
          score = PictureScore(r, full);
          // Changed after grading, so the heading already in the log keeps the table's label and
          // only the score line shows this one.
          label = "PhotoShop操作题(JPG)";
          break;
        }
        case ResultRule::kAnswerArea: {
          // The answer sheet may give the question's full marks.
          const double r = grade();
          score = AnswerAreaScore(r, full);
          break;
        }
      }
      if (kind == 9 && !pictureDescription) label = "PhotoShop操作题(PSD)";

      // A reset question has already logged its own line, so it gets no score line.
      if (!questionReset) {
        const std::string line = ScoreLine(kind, label, score, full);
        // For kind 1 a line that reaches kLineBufferSize is left out of the log; the score itself
        // is not affected.
        if (kind != 1 || line.size() < kLineBufferSize) WriteLog(line);
      }
    }

    // No answer folder stays in use.
    const std::string root = RootOf(m_ExamFolder);
    // Windows keeps a process's current directory in use, so it could not be deleted or renamed
    // while the marking stayed in it.
    if (!root.empty()) platform::fs::SetCurrentDirectory(root);

    MarkResultItem item;
    item.Sequence = 0;
    SetResultText(item.Tag, sizeof item.Tag, tag);
    item.KindCode = kind;
    SetResultText(item.CategoryName, sizeof item.CategoryName, name);
    item.TopicIndex = topic;
    item.SubIndex = sub;
    // Holds the full marks after the section G factor and after any change made by the answer
    // sheet.
    item.FullScore = static_cast<float>(full);
    item.Score = static_cast<float>(score);
    m_Results.AddItem(item);
    summary += "\t" + name + "\t" + Fixed52(score);
  }

  // 18. - 21.
  const int sections = static_cast<int>(count);
  m_Total = m_Results.GetTotal(sections);
  summary += "\t总分\t" + Fixed52(m_Total);
  if (total) *total = m_Total;
  const bool copied = m_Results.CopyOut(resultBuffer, resultSize);
  if (!copied) WriteLog("Mark Output Fail");
  // Comes after the last WriteLog and before the text is released. The extra byte is the
  // terminator, so the caller needs room for m_LogTextLength + 1 bytes.
  if (logText) std::memcpy(logText, m_pLogText.get(), m_LogTextLength + 1);
  m_Total = m_Results.GetTotal(sections);
  if (total) *total = m_Total;
  m_pLogText.reset();
  m_LogTextLength = 0;
  m_Results.Clear();

  // 22. - 24.
  sysMenu.Close();
  paper.Close();
  if (!StoreMarkingLog(logCreated)) {
    // The scores stand in no log to show or hand in: the marking failed.
    platform::ui::MessageBox(kLogWriteMessage, "", platform::ui::MB_ICONHAND);
    return false;
  }
  // Runs only when no question was reset and the log is stored. The summary it receives is a
  // tab-separated list of question names and scores, ending with the total.
  if (!reset) SecondMarking(cleanTicket, summary);
  // Records that did not reach the caller are a failed marking.
  return copied;
}

}  // namespace quillon
