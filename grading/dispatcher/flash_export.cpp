// The Flash question (kind 10): Flash opens the candidate's document and
// exports its description, which the Flash grader Kindral marks.
#include <string>

#include "foundation/text/path_text.h"
#include "grading/dispatcher/dispatcher_text.h"
#include "grading/dispatcher/flash_export.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "grading/support/caller_key.h"
#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/text/text.h"

namespace quillon {

namespace {

// The grader's answer when the document could not be exported.
constexpr double kCannotGrade = 10000.0;
// RunFlash waits 256 ms per loop, so 200 loops allow up to 51.2 s for a window in each run.
constexpr int kWindowLoops = 200;
// How long an ended Flash is waited for, to collect it.
constexpr uint32_t kCollectMs = 500;
constexpr const char* kAppPathKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Flash.exe";

using Flash2004ScoreFunction = double (*)(const char* ruleText, const char* xmlPath, const char* callerKey,
                                          int showValues);
using FlashScoreFunction = int (*)(const char* document, int value, int reserved, const char* callerKey);

std::string DefaultFlashProgram() {
  return platform::fs::ProgramFilesFolder() + "\\Macromedia\\Flash MX 2004\\flash.exe";
}

std::string AnswerFolderOf(const std::string& folder) {
  std::string out = folder;
  foundation::AppendBackslash(out);
  return out;
}

// The document named after "OPENFILE" in the rule text (upper-cased, as
// the word is searched), or "flashtest.fla".
std::string DocumentName(const char* ruleText) {
  const std::string upper = platform::text::UpperAscii(ruleText ? ruleText : "");
  const size_t at = grading::FindText(upper, "OPENFILE");
  if (at == std::string::npos) return "flashtest.fla";
  std::string name = TrimBlanks(std::string_view(upper).substr(at + 8));
  const size_t line = name.find('\n');
  // For "OPENFILE a.fla\r\nnext" the first trim leaves "A.FLA\r\nNEXT", this cut leaves "A.FLA\r",
  // and the second trim drops the carriage return.
  if (line != std::string::npos) name.resize(line);
  name = TrimBlanks(name);
  return name.empty() ? "flashtest.fla" : name;
}

}  // namespace

// Flash is run twice, first to open the document and then to export it to fl2004.xml, which
// Kindral scores. A failed export returns 10000, while a missing grader is reported and returns 0.
double CMarkDispatcher::GradeFlash(const char* ruleText) {
  std::string program = DefaultFlashProgram();
  const bool defaultProgram = platform::fs::Exists(program);
  if (!defaultProgram) {
    uint32_t type = 0;
    // The registry is asked only when the default path does not exist; if that fails too, the
    // program name is left empty.
    if (!FindAppFile(platform::registry::HKEY_LOCAL_MACHINE, kAppPathKey, "", &type, "", program)) program.clear();
  }
  const std::string folder = AnswerFolderOf(m_AnswerFolder);
  const std::string document = folder + DocumentName(ruleText);
  const std::string exportScript = platform::fs::SystemFolder() + "\\flashmx2004.enf";
  const std::string xmlPath = folder + "fl2004.xml";
  std::string windowText = TrimBlanks(m_Sections.FindItem('Y'));
  // The last four bytes are cut off, so a 13-byte text keeps 9. Without the size check, a text
  // shorter than four bytes would wrap the unsigned subtraction to a huge length.
  windowText.resize(windowText.size() > 4 ? windowText.size() - 4 : 0);

  // A description left from an earlier run must never be graded.
  if (platform::fs::Exists(xmlPath) && !platform::fs::DeleteFile(xmlPath)) return kCannotGrade;

  CFlashRunner runner;
  const bool opened = runner.RunFlash(program, document, "", windowText, kWindowLoops) == 1;
  const bool exported = opened && runner.RunFlash(program, exportScript, xmlPath, windowText, kWindowLoops) == 1;
  // RunFlash leaves its programs running and CollectEnded only waits for them, so they are ended
  // first, whether or not the export worked.
  KillProcess("flash.exe");
  KillProcess("CS5.5ServiceManager.exe");
  runner.CollectEnded(kCollectMs);
  if (opened && defaultProgram) runner.ResetFlashMx();
  if (!exported) return kCannotGrade;

  platform::module::Library kindral("Kindral.dll");
  auto score = kindral.IsLoaded() ? kindral.Function<Flash2004ScoreFunction>("Flash2004Score") : nullptr;
  if (score == nullptr) {
    GraderMissing("Flash2004判分模块缺失\r\n");
    return 0.0;
  }
  // A null rule text leaves just the marker line for the grader.
  const std::string rule = std::string("&&D&&\r\n") + (ruleText ? ruleText : "");
  return score(rule.c_str(), xmlPath.c_str(), grading::CallerKey(), 0);
}

double CMarkDispatcher::GradeFlashOld(int value) {
  const std::string document = AnswerFolderOf(m_AnswerFolder) + "flashtest.fla";
  platform::module::Library sarpel("Sarpel.dll");
  auto score = sarpel.IsLoaded() ? sarpel.Function<FlashScoreFunction>("FlashScore") : nullptr;
  if (score == nullptr) {
    GraderMissing("Flash判分模块缺失\r\n");
    return 0.0;
  }
  int r = score(document.c_str(), value, 0, grading::CallerKey());
  // The grader's answer is held to the range 0 to 100 and returned as a fraction: -5 gives 0, 85
  // gives 0.85 and 130 gives 1.
  if (r <= 0) r = 0;
  if (r >= 100) r = 100;
  return r * 0.01;
}

}  // namespace quillon
