// Practical questions: each kind's grader, bound for one question.
//
// A plug-in grader is a library of the program folder loaded by name for
// one call: its flat export gets "&&D&&\r\n" + the rule text, the answer
// folder and (most of them) the caller key, and the library is freed right
// after. A library or export that is missing costs only its question: its
// message goes to the marking log and the result is 0.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"
#include "foundation/text/path_text.h"
#include "graders/office/hestlor/mark_other.h"
#include "graders/office/pravell/mark_mso_ppt.h"
#include "graders/office/tabrel/mark_mso_xls.h"
#include "graders/webpage/drassik/mark_main_fpx.h"
#include "graders/wordproc/kelvane/mark_kin_wps.h"
#include "graders/wordproc/orvel/mark_office2k.h"
#include "grading/dispatcher/dispatcher_text.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "grading/dispatcher/typing_compare.h"
#include "grading/support/caller_key.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace quillon {
namespace {

using KeyedEntry = double (*)(const char* ruleText, const char* answerFolder, const char* callerKey);
using PlainEntry = double (*)(const char* ruleText, const char* answerFolder);
using ReportEntry = double (*)(const char* ruleText, const char* answerFolder, const char* callerKey, char* report);
using CompilerEntry = int32_t (*)(const char* compilerPath, int32_t* limit, double* fullPoints, int32_t* weightRun,
                                  int32_t* weightSource, int32_t* id, double* score, const char* answerFolder);
using SimulationEntry = double (*)(const char* ruleText, const char* folders, const char* runFile);

// Graders linked into the dispatcher that are not part of this build yet:
// their questions are logged as missing and score 0.
constexpr const char* kMissingWord = "Word判分模块缺失\r\n";
constexpr const char* kMissingNetwork = "网络设置判分模块缺失\r\n";

std::string PluginRuleText(const std::string& ruleText) { return "&&D&&\r\n" + ruleText; }

// Tells a missing library from a missing export. GradeAuthorware logs a different line for each;
// the other plug-in graders treat both as not called.
enum class Bound { kCalled, kNoLibrary, kNoExport };

// Loads dll from the program folder, calls its export through call and
// frees it. r is untouched unless the export was called.
template <class F, class Call>
Bound CallPlugin(const char* dll, const char* exportName, double* r, Call call) {
  // The library lives as long as this function, so call must hand back a plain number and keep no
  // pointer into the library.
  platform::module::Library library;
  if (!library.Load(dll)) return Bound::kNoLibrary;
  F entry = library.Function<F>(exportName);
  if (!entry) return Bound::kNoExport;
  // An exception from the grader ends here with a result of 0. It still counts as called, so no
  // "missing" line is logged and m_GraderMissing stays as it was.
  try {
    *r = call(entry);
  } catch (...) {
    *r = 0.0;
  }
  return Bound::kCalled;
}

// "Word.Application.11" with the 17-character prefix "Word.Application." gives 11. Only the length
// is checked, not the prefix itself. An empty value, as when the program is not registered, gives
// 0, which none of the version lists accept.
int VersionAfterPrefix(const std::string& value, const std::string& prefix) {
  if (value.size() <= prefix.size()) return 0;
  return std::atoi(value.c_str() + prefix.size());
}

bool IsOneOf(int n, std::initializer_list<int> values) {
  for (int v : values)
    if (n == v) return true;
  return false;
}

// Replaces an existing file and returns false when it can't be opened or fewer bytes were written
// than given.
bool WriteWholeFile(const std::string& path, const std::string& data) {
  platform::fs::File file;
  if (!file.Open(path, platform::fs::kAccessWrite, platform::fs::kShareRead, platform::fs::kCreateAlways))
    return false;
  return file.Write(data.data(), data.size()) == static_cast<int64_t>(data.size());
}

}  // namespace

// --- Registry helpers -------------------------------------------------------------

std::string CMarkDispatcher::ReadClassesRootDefault(const std::string& key) {
  namespace reg = platform::registry;
  reg::HKEY handle = 0;
  if (reg::OpenKey(reg::HKEY_CLASSES_ROOT, key, reg::KEY_READ, &handle) != reg::kOk) return {};
  // The size passed on is one less than the buffer, so the last byte stays zero.
  char buffer[2048] = {};
  uint32_t size = sizeof buffer - 1;
  uint32_t type = 0;
  // The empty name asks for the key's default value.
  int32_t rc = reg::QueryValueEx(handle, "", &type, buffer, &size);
  reg::CloseKey(handle);
  if (rc != reg::kOk) return {};
  // The size may include the closing NUL. strnlen drops it and never reads past what was returned.
  return std::string(buffer, strnlen(buffer, size));
}

// The version comes from the registered CurVer name, not from the program file; 0 means that Word
// is not registered.
int CMarkDispatcher::GetWordVersion() {
  return VersionAfterPrefix(ReadClassesRootDefault("Word.Application\\CurVer"), "Word.Application.");
}

int CMarkDispatcher::GetExcelVersion() {
  return VersionAfterPrefix(ReadClassesRootDefault("Excel.Application\\CurVer"), "Excel.Application.");
}

int CMarkDispatcher::GetPowerPointVersion() {
  return VersionAfterPrefix(ReadClassesRootDefault("PowerPoint.Application\\CurVer"), "PowerPoint.Application.");
}

// Reads a folder from the registry, joins fileName to it and tells whether the result exists. path
// is also set when that file is missing, but it stays unchanged when the key or the value can't be
// read. valueType may be null.
bool CMarkDispatcher::FindAppFile(platform::registry::HKEY root, const std::string& subKey,
                                  const std::string& valueName, uint32_t* valueType, const std::string& fileName,
                                  std::string& path) {
  namespace reg = platform::registry;
  reg::HKEY handle = 0;
  if (reg::OpenKey(root, subKey, reg::KEY_READ, &handle) != reg::kOk) return false;
  char buffer[261] = {};
  // One less than the buffer, so that the text always ends inside it.
  uint32_t size = 260;
  uint32_t type = 0;
  int32_t rc = reg::QueryValueEx(handle, valueName, &type, buffer, &size);
  reg::CloseKey(handle);
  if (rc != reg::kOk) return false;
  if (valueType) *valueType = type;
  std::string folder(buffer, strnlen(buffer, size));

  // The value for this program may be the full path of the program or a folder with one extra
  // character at the end, so both forms are brought down to the plain folder.
  if (platform::text::EqualsNoCase(fileName, "IEXPLORE.EXE")) {
    folder = TrimBlanks(folder);
    const std::string tail = "IEXPLORE.EXE";
    if (folder.size() >= tail.size() &&
        platform::text::EqualsNoCase(std::string_view(folder).substr(folder.size() - tail.size()), tail)) {
      // 13 is the file name's 12 characters and the backslash before it: "C:\IE\IEXPLORE.EXE"
      // becomes "C:\IE". A value that is only the file name becomes empty.
      folder.resize(folder.size() >= 13 ? folder.size() - 13 : 0);
    } else if (!folder.empty()) {
      // Drops one closing character without looking at it: "C:\IE;" becomes "C:\IE".
      folder.pop_back();
    }
  } else if (platform::text::EqualsNoCase(fileName, "msimn.exe")) {
    // The registry text is not expanded when it is read, so the variable has to be replaced here
    // before the path can be tested.
    const std::string variable = "%ProgramFiles%";
    const char* env = std::getenv("ProgramFiles");
    // The environment wins; the platform's own folder is used only when the variable is not set.
    const std::string programFiles = env ? env : platform::fs::ProgramFilesFolder();
    for (size_t at; (at = folder.find(variable)) != std::string::npos;)
      folder.replace(at, variable.size(), programFiles);
  }
  std::string name = fileName;
  // With an empty file name no backslash is added, and the folder itself is tested.
  if (!name.empty()) {
    foundation::AppendBackslash(folder);
    // The folder already ends in a backslash, so one at the start of the name would be doubled.
    if (name[0] == '\\') name.erase(0, 1);
  }
  path = folder + name;
  return platform::fs::Exists(path);
}

// --- Linked graders -------------------------------------------------------------

// Every "grader missing" line goes through here, so that the marking knows
// the question was not graded (and grades it once).
void CMarkDispatcher::GraderMissing(const char* line) {
  // The line is logged and the flag is set in one place, so a new grader that reports through here
  // can't forget the flag.
  WriteLog(line);
  m_GraderMissing = true;
}

// The Windows-operation grader is linked: its class is built here for one
// question, with the dispatcher's error-display switch.
double CMarkDispatcher::GradeWindows(const std::string& ruleText) {
  CQbxMarkOther grader;
  grader.m_bVerbose = m_bShowErrors;
  double r = grader.MarkWin(ruleText.c_str(), m_AnswerFolder.c_str(), m_pProgressCtrl);
  // The grader keeps its own log and the number of characters used. The text is copied into the
  // marking log before the grader is destroyed at the end of this function.
  WriteLog(std::string(grader.m_pLogText->data(), static_cast<size_t>(grader.m_LogLength)));
  return r;
}

double CMarkDispatcher::GradeWord(const std::string& ruleText) {
  const int n = GetWordVersion();
  // A version of 0, from a Word that is not registered, also ends here. The check comes before the
  // one for 8, so the "missing" line is written only for a version that is known.
  if (!IsOneOf(n, {8, 9, 11, 12, 13, 14, 15})) {
    WriteLog("\r\n 无法识别的Office Word版本。\r\n");
    return 0.0;
  }
  // Word 97's grader Orvet lies outside this build.
  if (n == 8) {
    // Sets m_GraderMissing as well, unlike the unknown version above, which only writes a log
    // line.
    GraderMissing(kMissingWord);
    return 0.0;
  }
  CQbxMarkOffice2K grader;
  grader.m_bVerbose = m_bShowErrors;
  double r = grader.MarkWord(ruleText.c_str(), m_AnswerFolder.c_str(), m_pProgressCtrl);
  // The log is copied only when it exists and has text.
  if (grader.m_pLogText && grader.m_LogLength > 0)
    WriteLog(grader.m_pLogText->substr(0, static_cast<size_t>(grader.m_LogLength)));
  return r;
}

double CMarkDispatcher::GradeExcel(const std::string& ruleText) {
  const int n = GetExcelVersion();
  // The same numbers as for Word, but here version 8 goes to the same grader as the others.
  if (!IsOneOf(n, {8, 9, 11, 12, 13, 14, 15})) {
    WriteLog("\r\n 无法识别的Office Excel版本。\r\n");
    return 0.0;
  }
  // The spreadsheet grader is linked: its class is built here for one
  // question, and its log text copied before it goes.
  CQbxMarkMsoXLS grader;
  grader.m_bVerbose = m_bShowErrors;
  double r = grader.Mark(ruleText.c_str(), m_AnswerFolder.c_str(), m_pProgressCtrl);
  WriteLog(std::string(grader.m_pLogText->data(), static_cast<size_t>(grader.m_LogLength)));
  return r;
}

// The presentation grader is linked: its class is built here for one
// question, and the application gets its settling time before the log is
// read.
double CMarkDispatcher::GradePowerPoint(const std::string& ruleText) {
  const int n = GetPowerPointVersion();
  if (!IsOneOf(n, {8, 9, 11, 12, 13, 14, 15})) {
    WriteLog("\r\n 无法识别的Office PowerPoint版本。\r\n");
    // Besides the log line, an unknown version is shown to the user, which the Word and Excel
    // graders do not do.
    platform::ui::MessageBox("无法识别的Office PowerPoint版本", "", platform::ui::MB_OK);
    m_GraderMissing = true;  // no grader for this version: grading again changes nothing
    return 0.0;
  }
  CQbxMarkMsoPPT grader;
  grader.m_bVerbose = m_bShowErrors ? 1 : 0;
  double r = grader.Mark(ruleText.c_str(), m_AnswerFolder.c_str(), m_pProgressCtrl);
  platform::time::Sleep(2000);
  // A negative length becomes 0; cast to size_t it would turn into a huge count.
  WriteLog(std::string(grader.m_pLogText->data(), static_cast<size_t>(std::max(grader.m_LogLength, 0))));
  return r;
}

// The WPS grader is linked; its log is not read.
double CMarkDispatcher::GradeWps(const std::string& ruleText) {
  // No version check is made first, unlike for the Office programs.
  CQbxMarkKinWps grader;
  grader.m_bVerbose = m_bShowErrors;
  return grader.Mark(ruleText.c_str(), m_AnswerFolder.c_str(), m_pProgressCtrl);
}

// The web-page grader is linked: its class is built here for one question.
double CMarkDispatcher::GradeWebPage(const std::string& ruleText) {
  CQbxMarkMainFPX grader;
  double r = grader.GetMark(ruleText.c_str(), m_AnswerFolder.c_str(), "");
  // The log is fetched through the grader's own method, so no length has to be handled here.
  WriteLog(grader.GetLog());
  return r;
}

// --- Typing -----------------------------------------------------------------------

double CMarkDispatcher::GradeChineseInput(const std::string&) {
  // The rule text is not used. The expected text, the typed text and the mode come from members,
  // which must be filled in before this call.
  WriteLog("汉字输入题" + std::string(40, '-') + "\r\n");
  // When the typed answer could not be read, the error code is logged and the question scores 0
  // before any text is compared.
  if (!m_TypedAnswerError.empty()) {
    WriteLog("无法调用答卷处理TP，本题不得分。错误码：" + m_TypedAnswerError + "\r\n");
    return 0.0;
  }
  // In log mode 3 both texts are kept out of the log; the comparison below is the same.
  if (m_LogMode != 3) {
    WriteLog("标准答案:\r\n");
    WriteLog(m_QuestionText);
    WriteLog("\r\n");
    WriteLog("考生答案:\r\n");
    WriteLog(m_TypedAnswer);
    WriteLog("\r\n");
  }
  CTypingCompare compare;
  double r = 0.0;
  // Mode "1" compares by speed and takes the minutes into account. Otherwise the log mode decides:
  // 1 and 535 compare by words, and anything else uses the simple comparison.
  if (m_ChineseInputMode == "1") {
    r = compare.CompareSpeed(m_QuestionText.c_str(), m_TypedAnswer.c_str(), nullptr, true, true,
                             static_cast<double>(m_TypingMinutes), 13, 20);
    // snprintf never writes past the buffer, and the line is short enough to fit with any int.
    char count[96];
    std::snprintf(count, sizeof count, "考生输入字符总数为：%d\r\n", compare.m_TypedCount);
    std::string report = compare.FormatCounts() + count;
    // A report that would not fit the line buffer is left out whole and not cut; the result is not
    // affected.
    if (report.size() < kLineBufferSize) WriteLog(report);
  } else if (m_LogMode == 1 || m_LogMode == 535) {
    r = compare.CompareWords(m_QuestionText.c_str(), m_TypedAnswer.c_str(), nullptr, true, true, 3.0, 13, 22);
  } else {
    r = compare.CompareSimple(m_QuestionText.c_str(), m_TypedAnswer.c_str(), nullptr, true, true);
  }
  return r;
}

// --- Plug-in graders ------------------------------------------------------------------

double CMarkDispatcher::GradeAuthorware(const std::string& ruleText) {
  // Must stay alive during the call, because the grader gets a pointer into it.
  const std::string rule = PluginRuleText(ruleText);
  double r = 0.0;
  Bound bound = CallPlugin<KeyedEntry>("Nuvrek.dll", "AuthwareScore", &r, [&](KeyedEntry f) {
    return f(rule.c_str(), m_AnswerFolder.c_str(), grading::CallerKey());
  });
  // This grader is written out instead of using the macro below, because a missing library and a
  // missing export have different messages.
  if (bound == Bound::kNoLibrary) GraderMissing("Nuvrek判分模块缺失\r\n");
  if (bound == Bound::kNoExport) GraderMissing("AuthScore判分模块缺失\r\n");
  return r;
}

// Defines one member function for a grader that takes the rule, the folder and the caller key. The
// two kinds of failure share one message. A grader with other arguments, another folder form or a
// report needs its own function.
#define QUILLON_KEYED_GRADER(member, dll, entryName, missing)                                        \
  double CMarkDispatcher::member(const std::string& ruleText) {                                       \
    const std::string rule = PluginRuleText(ruleText);                                                \
    double r = 0.0;                                                                                   \
    if (CallPlugin<KeyedEntry>(dll, entryName, &r, [&](KeyedEntry f) {                                \
          return f(rule.c_str(), m_AnswerFolder.c_str(), grading::CallerKey());                       \
        }) != Bound::kCalled)                                                                         \
      GraderMissing(missing);                                                                              \
    return r;                                                                                         \
  }

// The export name is not always the library's name, and GradeMail and GradeWebMail use the same
// export name in two different libraries, so both names belong together in a row.
QUILLON_KEYED_GRADER(GradeBrowser, "Brindlex.dll", "Brindlex", "IE判分模块缺失\r\n")
QUILLON_KEYED_GRADER(GradeMail, "Posvelt.dll", "OEScore", "OE判分模块缺失\r\n")
QUILLON_KEYED_GRADER(GradeAccess, "Dabrel.dll", "AccessScore", "Access判分模块缺失\r\n")
QUILLON_KEYED_GRADER(GradeVisualBasic, "Calvone.dll", "Calvone", "VB判分模块缺失\r\n")
QUILLON_KEYED_GRADER(GradeWave, "Ambrel.dll", "WaveScore", "CoolEdit判分模块缺失\r\n")
QUILLON_KEYED_GRADER(GradePremiere, "Vostrel.dll", "PremScore", "Premiere判分模块缺失\r\n")
QUILLON_KEYED_GRADER(GradeFtp, "Nolvex.dll", "Nolvex", "Nolvex判分模块缺失\r\n")
QUILLON_KEYED_GRADER(GradeWebMail, "Brastel.dll", "OEScore", "WEBEMAIL判分模块缺失\r\n")

#undef QUILLON_KEYED_GRADER

double CMarkDispatcher::GradeFoxPro(const std::string& ruleText) {
  // This grader takes only the rule and the folder. The function type must match the export
  // exactly, since nothing checks it when the library is loaded by name.
  const std::string rule = PluginRuleText(ruleText);
  double r = 0.0;
  if (CallPlugin<PlainEntry>("Fennick.dll", "FoxproScore", &r,
                             [&](PlainEntry f) { return f(rule.c_str(), m_AnswerFolder.c_str()); }) != Bound::kCalled)
    GraderMissing("Foxpro判分模块缺失\r\n");
  return r;
}

double CMarkDispatcher::GradeLogo(const std::string& ruleText) {
  // Called in the same way as the Foxpro grader, without the caller key.
  const std::string rule = PluginRuleText(ruleText);
  double r = 0.0;
  if (CallPlugin<PlainEntry>("Lorvane.dll", "LogoScore", &r,
                             [&](PlainEntry f) { return f(rule.c_str(), m_AnswerFolder.c_str()); }) != Bound::kCalled)
    GraderMissing("LOGO判分模块缺失\r\n");
  return r;
}

double CMarkDispatcher::GradePictureDescription(const std::string& ruleText) {
  const std::string rule = PluginRuleText(ruleText);
  // This grader gets the folder with a backslash at the end, unlike the graders above. A copy is
  // changed, so that m_AnswerFolder stays as it is for other questions.
  std::string folder = m_AnswerFolder;
  foundation::AppendBackslash(folder);
  double r = 0.0;
  if (CallPlugin<PlainEntry>("Ostrel.dll", "checkphotodescription", &r,
                             [&](PlainEntry f) { return f(rule.c_str(), folder.c_str()); }) != Bound::kCalled)
    GraderMissing("PhotoShop_JPG判分模块缺失\r\n");
  return r;
}

double CMarkDispatcher::GradeJava(const std::string& ruleText) {
  const std::string rule = PluginRuleText(ruleText);
  std::string folder = m_AnswerFolder;
  foundation::AppendBackslash(folder);
  double r = 0.0;
  // The same library as the picture description, but another export, which also takes the caller
  // key.
  if (CallPlugin<KeyedEntry>("Ostrel.dll", "checkdescription", &r, [&](KeyedEntry f) {
        return f(rule.c_str(), folder.c_str(), grading::CallerKey());
      }) != Bound::kCalled)
    GraderMissing("Java判分模块缺失\r\n");
  return r;
}

double CMarkDispatcher::GradePhotoshop(const std::string& ruleText) {
  const std::string rule = PluginRuleText(ruleText);
  // Filled with zeros, so a grader that writes nothing leaves an empty report.
  std::vector<char> report(kPhotoshopReportSize, 0);
  double r = 0.0;
  if (CallPlugin<ReportEntry>("lumbrel.dll", "Lumbrel", &r, [&](ReportEntry f) {
        return f(rule.c_str(), m_AnswerFolder.c_str(), grading::CallerKey(), report.data());
      }) != Bound::kCalled) {
    GraderMissing("PhotoShop_PSD判分模块缺失\r\n");
    // Returns here so that no empty report is logged after the "missing" line.
    return r;
  }
  // strnlen stops at the end of the buffer even when the report has no closing NUL.
  WriteLog(std::string(report.data(), strnlen(report.data(), report.size())));
  return r;
}

// Writes the question's sections as files into the dat folder, finds the compiler in the registry
// and lets the plug-in grade. The plug-in's score of 0 to 100 is returned as a share from 0 to 1.
double CMarkDispatcher::GradeCProgram() {
  const std::string b = m_Sections.FindItem('B');
  const std::string k = m_Sections.FindItem('K');
  const std::string i = m_Sections.FindItem('I');
  const std::string d = m_Sections.FindItem('D');
  const int n = AtoI(m_Sections.FindItem('R'));
  // Keeps both weights between 0 and 100.
  if (n < 0 || n > 10) return 0.0;
  // The two weights add up to 100: with 3 in section R the source counts 30 and the run 70.
  int32_t weightSource = 10 * n;
  int32_t weightRun = 100 - 10 * n;

  std::string folder = m_AnswerFolder;
  foundation::AppendBackslash(folder);
  // Both folders are made before the sections are checked, so they exist even when the question
  // ends early with 0.
  platform::fs::CreateDirectory(folder + "src");
  platform::fs::CreateDirectory(folder + "dat");
  // Sections B, K and D are required, and the first one missing ends the question with 0. Files
  // written before that point stay in the folder.
  if (b.empty()) return 0.0;
  WriteWholeFile(folder + "dat\\bad1000", b);
  if (k.empty()) return 0.0;
  WriteWholeFile(folder + "dat\\key1000", k);
  if (!i.empty()) WriteWholeFile(folder + "dat\\inp1000", i);
  if (d.empty()) return 0.0;
  WriteWholeFile(folder + "dat\\dif1000", d);

  namespace reg = platform::registry;
  reg::HKEY handle = 0;
  // An absent compiler gets a log line only. GraderMissing is not used here, because the grader
  // itself is not what is missing.
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\HaldenC", reg::KEY_READ, &handle) != reg::kOk) {
    WriteLog("未发现C语言编译器(读注册表失败)");
    return 0.0;
  }
  char compiler[261] = {};
  // One less than the buffer, which keeps the last byte zero, since the plug-in gets the path as a
  // C string.
  uint32_t size = 260;
  uint32_t type = 0;
  int32_t rc = reg::QueryValueEx(handle, "path", &type, compiler, &size);
  reg::CloseKey(handle);
  if (rc != reg::kOk) {
    WriteLog("未发现C语言编译器(读键值失败)");
    return 0.0;
  }

  double s = 0.0;
  // The id is the number at the end of the file names written above: bad1000, key1000, inp1000 and
  // dif1000. They have to be changed together.
  int32_t limit = 1000, id = 1000;
  double fullPoints = 100.0;
  double ignored = 0.0;
  // The score comes back through the pointer to s, not as a return value, so the lambda returns a
  // 0 that nobody reads. When the plug-in can't be called, s keeps its 0.
  if (CallPlugin<CompilerEntry>("Corbenish.dll", "CPDScore", &ignored, [&](CompilerEntry f) {
        f(compiler, &limit, &fullPoints, &weightRun, &weightSource, &id, &s, m_AnswerFolder.c_str());
        return 0.0;
      }) != Bound::kCalled)
    GraderMissing("C语言判分模块缺失\r\n");
  if (s > 100.0) s = 100.0;
  // Written as a negation so that NaN, for which every comparison is false, becomes 0 too.
  if (!(s >= 0.0)) s = 0.0;
  // A score of 75 gives 0.75.
  return s * 0.01;
}

double CMarkDispatcher::GradeNetworkSettings() {
  std::string folder = m_AnswerFolder;
  while (foundation::EndsWithBackslash(folder)) folder.pop_back();
  std::string simulationRules;
  // The rules come from a file in the answer folder and not from the question's text. A file that
  // can't be read scores 0 without a log line.
  if (!platform::fs::ReadWholeFile(folder + "\\SimRule.DAT", simulationRules)) return 0.0;
  // Cuts the text at its first NUL, where the plug-in would stop reading as well. A file that
  // begins with a NUL therefore counts as empty.
  simulationRules = std::string(simulationRules.c_str());
  if (simulationRules.empty()) return 0.0;
  // The same folder is given under two names, as name=value pairs with a semicolon between them.
  // Backslashes at its end were removed above, because the paths built from it add their own.
  const std::string folders = "考试目录=" + folder + ";考试信息目录=" + folder;
  double r = 0.0;
  if (CallPlugin<SimulationEntry>("Pontrax.dll", "DllPontraxMark", &r, [&](SimulationEntry f) {
        // The run file is passed with the folder's name between percent signs, not filled in. The
        // second argument carries the value for that name.
        return f(simulationRules.c_str(), folders.c_str(), "%考试信息目录%\\SimRun.DAT");
      }) != Bound::kCalled)
    GraderMissing(kMissingNetwork);
  return r;
}

}  // namespace quillon
