// The marker of one submitted paper.
//
// One CMarkDispatcher lives for one MarkAll: it reads SYSMenu.TTS and
// KSSJ.TTS of the exam folder with the paper key, marks the objective
// categories itself, sends every practical question by its kind code to its
// grader, fills the results buffer and hands the caller the records, the
// total and the plain log text. Everything runs on the caller's thread; one
// marking at a time per process.
//
// Texts are GBK. Path texts are Windows texts resolved through platform::fs;
// the exam folder is at most 255 characters, every path built from it is a
// std::string, so no path can overflow. Grader libraries are loaded only
// from the program folder (platform::module).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/paper/paper_records.h"
#include "foundation/section/section_text.h"
#include "grading/dispatcher/mark_result_list.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

namespace quillon {

// Copies component libraries of a folder tree into the system folder and
// registers them; answers where a ProgID's in-process server lives. No
// marking step uses it.
class CDllInstaller {
 public:
  CDllInstaller() = default;

  void CopyFolderDlls(const std::string& sourceFolder, const char* targetFolder, bool onlyNewer,
                      bool registerServers);
  void InstallFromFixedFolder();
  bool CopyDll(const std::string& source, const std::string& target, bool onlyNewer);
  bool NeedsCopy(const std::string& source, const std::string& target);
  // FILETIMEs compared as local times, year down to second: -1, 0 or 1.
  int CompareFileTimes(uint64_t a, uint64_t b);
  bool GetFileTimes(const std::string& file, uint64_t* creation, uint64_t* lastWrite, uint64_t* lastAccess);
  bool SetFileTimes(const std::string& file, uint64_t creation, uint64_t lastWrite, uint64_t lastAccess);
  bool RegisterServer(const std::string& file);
  bool UnregisterServer(const std::string& file);
  std::string GetWindowsFolder();
  bool IsProgIdRegistered(const std::string& progId);
  std::string GetProgIdClsid(const std::string& progId);
  std::string GetInprocServerPath(const std::string& progId);

  bool m_ShowMessages = false;
};

class CMarkDispatcher {
 public:
  // Size of the plain log text, terminator included.
  static constexpr size_t kLogTextSize = 65536;
  // Lines that go through the line buffer (typing report, typing score).
  static constexpr size_t kLineBufferSize = 2048;
  // Longest exam folder accepted.
  static constexpr size_t kMaxExamFolder = 255;
  // Buffer given to the typed-answer reader.
  static constexpr int32_t kTypedAnswerSize = 8192;  // the first buffer offered
  static constexpr int32_t kTypedAnswerLimit = 64 << 20;  // no typed text is longer
  // Report buffer of the image-editor grader.
  static constexpr size_t kPhotoshopReportSize = 1024;

  CMarkDispatcher();
  virtual ~CMarkDispatcher();
  CMarkDispatcher(const CMarkDispatcher&) = delete;
  CMarkDispatcher& operator=(const CMarkDispatcher&) = delete;

  // --- Marking driver ---------------------------------------------------------
  // Marks the paper; false when the marking could not start or its marking
  // log could not be written (its message box shown), and also when the
  // records could not be copied into resultBuffer (total and log text are
  // still returned then). ticket loses its blanks in
  // place. logText receives at most kLogTextSize bytes, speedText at most 33.
  bool MarkAll(void* resultBuffer, unsigned resultSize, double* total, char* logText, int typingMinutes,
               int typingTime, char* ticket, const char* candidateName, int notUsed, int chineseInputMode,
               int paperKey, const char* examFolder, int logMode, int requiredSpeed, char* speedText);
  // Reads the operation question at categoryOffset of KSSJ.TTS: fills the
  // out values, keeps the whole text in m_QuestionText, splits it into
  // m_Sections and returns section D ("" when there is none or the record
  // does not fit the file).
  std::string ReadOperationQuestion(int categoryOffset, platform::fs::File& paperFile, double* fullScore,
                                    int* topicIndex, int* subIndex, char tag[32]);
  void ShowProgress(const char* text);
  // Removes every blank byte (1..32) in place.
  static void RemoveBlanks(char* text);

  // --- Practical-question grader calls ---------------------------------------
  // Logs a grader's missing line and notes that the question went ungraded.
  void GraderMissing(const char* line);
  bool m_GraderMissing = false;  // set by GraderMissing, cleared per grading
  double GradeWindows(const std::string& ruleText);
  double GradeChineseInput(const std::string& ruleText);
  double GradeWord(const std::string& ruleText);
  double GradeExcel(const std::string& ruleText);
  double GradePowerPoint(const std::string& ruleText);
  double GradeAuthorware(const std::string& ruleText);
  double GradeBrowser(const std::string& ruleText);
  double GradeMail(const std::string& ruleText);
  double GradePictureDescription(const std::string& ruleText);
  double GradePhotoshop(const std::string& ruleText);
  double GradeAccess(const std::string& ruleText);
  double GradeWps(const std::string& ruleText);
  double GradeWebPage(const std::string& ruleText);
  double GradeCProgram();
  double GradeVisualBasic(const std::string& ruleText);
  double GradeJava(const std::string& ruleText);
  double GradeWave(const std::string& ruleText);
  double GradePremiere(const std::string& ruleText);
  double GradeFoxPro(const std::string& ruleText);
  double GradeLogo(const std::string& ruleText);
  double GradeNetworkSettings();
  double GradeFtp(const std::string& ruleText);
  double GradeWebMail(const std::string& ruleText);

  // Registered Office versions (the number after "Word.Application." etc.);
  // 0 when not registered.
  int GetWordVersion();
  int GetExcelVersion();
  int GetPowerPointVersion();
  // The default value of an HKEY_CLASSES_ROOT key; "" when unreadable.
  std::string ReadClassesRootDefault(const std::string& key);
  // The application's folder from a registry value, joined with fileName;
  // true when that file exists.
  bool FindAppFile(platform::registry::HKEY root, const std::string& subKey, const std::string& valueName,
                   uint32_t* valueType, const std::string& fileName, std::string& path);

  // --- Flash question (kind 10) ----------------------------------------------
  // The grader's fraction; 10000.0 when the export failed.
  double GradeFlash(const char* ruleText);
  double GradeFlashOld(int value);

  // --- Objective questions ----------------------------------------------------
  // Marks one objective category read from paperFile (KSSJ.TTS); returns its
  // total and stores the elective questions' score at electiveScore.
  double MarkObjective(int categoryOffset, platform::fs::File& paperFile, int categoryType, double* electiveScore,
                       const char* categoryName, foundation::SysMenuRecord record);
  // The record's answer slots unscrambled in memory.
  bool MatchChoiceLetters(const foundation::QuestionRecord& record, std::string& standardLetters,
                          std::string& candidateLetters);
  float ScoreChoiceAverage(const foundation::QuestionRecord& record, std::string& standardLetters,
                           std::string& candidateLetters);
  float ScoreChoicePower(const foundation::QuestionRecord& record, const std::string& weights,
                         std::string& standardLetters, std::string& candidateLetters);
  int32_t LettersToBits(const std::string& text);
  void NormalizeAnswerText(std::string& text);

  // --- Answer-area questions --------------------------------------------------
  double MarkAnswerArea(const std::string& examFolder, const std::string& ticket, int topicIndex,
                        int topicSubIndex, double* fullScore, int reserved);

  // --- Logs -------------------------------------------------------------------
  // Appends length bytes of text to the plain log text and writes them
  // scrambled to file; the bytes written, 0 when the log mode keeps the
  // text out (or file is not open). The plain text never grows past
  // kLogTextSize - 1 bytes.
  int WriteLog(platform::fs::File& file, const char* text, int length);
  // The same into the marking log of this marking: its scrambled bytes are
  // kept until StoreMarkingLog, so that a marking that cannot write them
  // whole never leaves an empty or cut log in place of the last one.
  int WriteLog(std::string_view text);
  // Replaces the marking log by the bytes kept, at once (a crash or a full
  // disk leaves the old file whole); on failure, false with the last error,
  // and the file is removed when this marking made it (createdHere).
  bool StoreMarkingLog(bool createdHere);
  // direction 1: swap the two halves of every byte, then XOR with the paper
  // key's low byte; direction 0: the inverse.
  void ScrambleLogBytes(void* buffer, int length, int direction);
  // The text as the logs take it: false when the log mode keeps it out;
  // else it is appended to the plain log text and scrambled holds its
  // scrambled bytes.
  bool TakeLogText(std::string_view text, std::string& scrambled);
  // One dated line in the exam folder's RunTimeLog.log; failures are
  // silent.
  void AppendRunTimeLog(const std::string& text);
  // The line-by-line log C:\LogFileTemp\AllLog.txt ("\t" after each entry,
  // "\r\n" on request). The marking does not use them.
  void AppendAllLog(const std::string& text, bool newLine);
  void AppendAllLog(double value, bool newLine);

  // --- Typed answer, gap texts, question applications -----------------------
  // The candidate's typed text, or an error text beginning with
  // "HALDENCANTLOADDLL".
  std::string ReadTypedAnswer();
  // The text of a named shared-memory block; "" when absent.
  std::string ReadShareMemText(const char* name);
  // The value of a gap token ("HLGAPxxxx") from the client's gap block.
  std::string LookUpGapText(const std::string& token);
  // Ends this user's processes with that executable name.
  bool KillProcess(const char* executable);
  bool KillQuestionProcesses();
  // Closes the windows of the question applications. The marking does not
  // use it.
  bool CloseApplicationWindows();

  // --- Second marking -----------------------------------------------------------
  void SecondMarking(const std::string& ticket, const std::string& summary);
  bool IsNumberText(const std::string& text);

  // --- Table scrambler (a fixed byte permutation, then XOR key) --------------
  int EncodeBytes(void* buffer, int length, int key);
  int DecodeBytes(void* buffer, int length, int key);
  bool CodeBytes(int decode, void* buffer, int length, int key);

  // --- State of one marking -----------------------------------------------------
  bool m_bShowErrors = false;
  std::string m_AnswerFolder;
  std::string m_Line;
  platform::ui::TextLine* m_pTextCtrl = nullptr;
  platform::ui::ProgressBar* m_pProgressCtrl = nullptr;
  std::string m_QuestionText;
  std::string m_TypedAnswer;
  // The reader's error text when the typed answer could not be read; only
  // the typing question pays for it.
  std::string m_TypedAnswerError;
  // Split the dispatcher's way: "&&H&&" starts no section (SetRuleText).
  foundation::CSectionText m_Sections;
  std::string m_ChineseInputMode;
  int32_t m_TypingMinutes = 0;
  int32_t m_LogMode = 0;
  std::string m_ExamFolder;
  int32_t m_PaperKey = 0;
  std::string m_ListFilePath;
  std::string m_LogPath;
  std::string m_Ticket;
  CMarkResultList m_Results;
  double m_Total = 0.0;
  // The plain log text: kLogTextSize bytes, NUL-terminated, while a marking
  // runs; null otherwise.
  std::unique_ptr<char[]> m_pLogText;
  size_t m_LogTextLength = 0;
  // The marking log of this marking (held exclusive, binary) and the
  // scrambled bytes written to it when the marking ends.
  platform::fs::File m_LogFile;
  std::string m_LogBytes;
  CDllInstaller m_DllInstaller;
};

}  // namespace quillon
