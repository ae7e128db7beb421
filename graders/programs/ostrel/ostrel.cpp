// The exports of the Java and picture grader library.
#include "graders/programs/ostrel/java_grader.h"
#include "graders/programs/ostrel/picture_grader.h"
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
