// The exports of the Java and picture grader library.
#include <cstdlib>
#include <cstring>

#include "graders/programs/ostrel/command_line.h"
#include "graders/programs/ostrel/file_content.h"
#include "graders/programs/ostrel/java_grader.h"
#include "graders/programs/ostrel/java_process.h"
#include "graders/programs/ostrel/picture_grader.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"

// Grades the Java answer in answerFolder by the rule text ("&&D&&\r\n" +
// the question's rule text): the sum of the line scores × 0.1; 0.0 on a
// wrong caller key.
VELMORA_GRADER_EXPORT double checkdescription(const char* ruleText, const char* answerFolder, const char* callerKey) {
  double r = grading::RunFresh<ostrel::CJavaGrader>(ruleText, answerFolder, callerKey);
  return r == grading::CGraderFrame::kCannotGrade ? 0.0 : r;
}

// Grades a picture question with the picture checks of Orlimb, loaded by
// name from the program folder: the sum of the line scores × 0.1; 0.0 when
// Orlimb or its "identifyletter" or "checklin" is missing. No caller key.
VELMORA_GRADER_EXPORT double checkphotodescription(const char* ruleText, const char* answerFolder) {
  platform::module::Library orlimb("Orlimb.dll");
  if (!orlimb.IsLoaded()) return 0.0;
  ostrel::OrlimbFunctions functions;
  functions.identifyletter = orlimb.Function<IdentifyLetterFunction>("identifyletter");
  functions.checklin = orlimb.Function<CheckLinFunction>("checklin");
  if (!functions.identifyletter || !functions.checklin) return 0.0;
  functions.comparepic = orlimb.Function<ComparePicFunction>("comparepic");
  functions.extractFiles = orlimb.Function<ExtractFilesFunction>("ExtractFiles");
  try {
    ostrel::CPictureGrader grader(functions);
    double r = grader.Run(ruleText, answerFolder, grading::CallerKey());
    return r == grading::CGraderFrame::kCannotGrade ? 0.0 : r;
  } catch (...) {
    return 0.0;
  }
}

// Does nothing; kept because the library has always exported it.
VELMORA_GRADER_EXPORT void msg() {}

// --- Command-line exports ---------------------------------------------------
// Command lines run without a shell (command_line.h); "Compilerjava..." within
// the compile time limit, "runjava..." within the run time limit.

namespace {

std::string Text(const char* text) { return text ? text : ""; }

// The output as a text the caller frees with free(); "" when the command
// could not run.
char* CallerText(const std::optional<ostrel::CommandOutput>& run) {
  const std::string output = run ? run->text : std::string();
  char* copy = static_cast<char*>(std::malloc(output.size() + 1));
  if (copy) std::memcpy(copy, output.c_str(), output.size() + 1);
  return copy;
}

void DeleteIfThere(const char* fileName) {
  if (fileName && *fileName && platform::fs::Exists(fileName)) platform::fs::DeleteFile(fileName);
}

}  // namespace

// Deletes fileName when it exists, runs the command line; its output.
VELMORA_GRADER_EXPORT char* Compilerjava(const char* commandLine, const char* fileName) {
  DeleteIfThere(fileName);
  return CallerText(ostrel::RunCommandLine(Text(commandLine), ostrel::CompileSeconds()));
}

// Runs the command line; its output.
VELMORA_GRADER_EXPORT char* runjava(const char* commandLine) {
  return CallerText(ostrel::RunCommandLine(Text(commandLine), ostrel::RunSeconds()));
}

// Deletes fileName when it exists, runs the command line; true when it ended
// within the limit and its output does not contain "error".
VELMORA_GRADER_EXPORT bool Compilerjavap(const char* commandLine, const char* fileName) {
  DeleteIfThere(fileName);
  std::optional<ostrel::CommandOutput> run = ostrel::RunCommandLine(Text(commandLine), ostrel::CompileSeconds());
  return run && run->ended && run->text.find("error") == std::string::npos;
}

// Runs the command line; true when its output contains expected.
VELMORA_GRADER_EXPORT bool runjavap(const char* commandLine, const char* expected) {
  std::optional<ostrel::CommandOutput> run = ostrel::RunCommandLine(Text(commandLine), ostrel::RunSeconds());
  return run && run->text.find(Text(expected)) != std::string::npos;
}

// The file (a path text) holds content between the markers (file_content.h).
VELMORA_GRADER_EXPORT bool checkfilecontent(const char* path, const char* content, const char* begin,
                                            const char* end) {
  return ostrel::CheckFileContent(Text(path), Text(content), Text(begin), Text(end));
}

// The text of the file (a path text) between the markers is an expression
// equivalent to expected over the variables (file_content.h).
VELMORA_GRADER_EXPORT bool checkExpression(const char* path, const char* expected, const char* variables,
                                           const char* outerBegin, const char* outerEnd, const char* innerBegin,
                                           const char* innerEnd) {
  return ostrel::CheckExpressionInFile(Text(path), Text(expected), Text(variables), Text(outerBegin),
                                       Text(outerEnd), Text(innerBegin), Text(innerEnd));
}
