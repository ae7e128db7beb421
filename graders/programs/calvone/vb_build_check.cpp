// The build check through the process layer.
#include "graders/programs/calvone/vb_build_check.h"

#include "foundation/text/path_text.h"
#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"

namespace calvone {

namespace {
constexpr const char* kSetupKey = "SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic\\";
// A ProductDir of this many characters or more is treated as no compiler; 199 is the longest
// accepted.
constexpr size_t kProductDirBuffer = 200;
}  // namespace

double CheckCompiler(const std::string& projectFile, std::string answerFolder, uint32_t timeoutMs) {
  namespace reg = platform::registry;
  std::string productDir;
  if (reg::GetString(reg::HKEY_LOCAL_MACHINE, kSetupKey, "ProductDir", &productDir) != reg::kOk ||
      productDir.size() >= kProductDirBuffer)
    return 0.0;
  // Cuts a four-character extension, so "Project1.vbp" gives "Project1"; a shorter name gives an
  // empty base.
  const std::string base = projectFile.size() >= 4 ? projectFile.substr(0, projectFile.size() - 4) : std::string();
  if (!foundation::EndsWithBackslash(answerFolder)) answerFolder += '\\';
  const std::string report = answerFolder + base + ".txt";
  platform::fs::DeleteFile(report);
  // The build gets its own process group so that TerminateGroup also reaches processes the
  // compiler has started.
  auto process = platform::process::Start({productDir + "\\VB6.EXE", answerFolder + projectFile, "/make",
                                           answerFolder + base + ".exe", "/out", report},
                                          {.workDir = "", .hideWindow = true, .extraEnv = {}, .ownGroup = true});
  if (!process) return 0.0;
  if (process->Wait(timeoutMs) != platform::process::kWaitObject0) {
    process->TerminateGroup();
    // Waits for the ended process, again for at most timeoutMs, so the whole call can take about
    // twice the time-out.
    process->Wait(timeoutMs);
    return 0.0;
  }
  std::string text;
  if (!platform::fs::ReadWholeFile(report, text)) return 0.0;
  // The exit code is not consulted; the score rests on this sentence, which must name this
  // project's own program, such as 'Project1.exe'.
  const std::string success = "Build of '" + base + ".exe' succeeded.";
  return text.find(success) != std::string::npos ? 1.0 : 0.0;
}

}  // namespace calvone
