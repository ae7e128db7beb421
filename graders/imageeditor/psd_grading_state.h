// The image-editor grader Lumbrel: its state for one grading and the
// evaluation of one rule line.
//
// A rule line names a chain of scopes ("RANGE::" words joined by "->") and
// then one command. The scope says what the command works on: the document
// open in the image editor (through "Photoshop.Application"), one of its
// layers, the editor's history record file P_R.txt, or the operation
// history rebuilt from the editor's log. Commands set the session up
// (OpenFile, OpenLog, two settings) or call a check that returns the
// fraction of the line that was met; the line scores that fraction times
// its weight.
//
// Error codes of a line (m_LineError), codes that stop the run with 0
// (m_StopError) and codes that make the answer ungradable, 10000.0
// (m_FatalError), go to pto.txt with the line's score (grader_frame.h).
//
// One object serves one grading (RunFresh builds a fresh one per call).
#pragma once

#include <string>

#include "grading/support/grader_frame.h"
#include "platform/automation/photoshop.h"

namespace lumbrel {

namespace ps = platform::automation::photoshop;
using foundation::CRuleScriptToken;

enum EnumPsdScope {
  PsdScopeNone = 0,
  PsdScopeDocument = 1,
  PsdScopeLayer = 2,         // the line's RANGE::ArtLayer found its layer
  PsdScopeLayerMissing = 3,  // the named layer does not exist
  PsdScopeRecord = 4,
  PsdScopeLog = 5,
  PsdScopeOperation = 6,
  PsdScopeOperateFile = 7,
};

// Error codes.
enum : int {
  kCodeNoAnswerFile = 1,        // stop
  kCodeBadVersion = 2,          // fatal
  kCodeStartFailed = 3,         // fatal
  kCodeOpenFailed = 4,          // fatal
  kCodeNoImageNames = 5,        // stop
  kCodeNoApplication = 6,
  kCodeNoDocument = 7,
  kCodeBadOperation = 8,
  kCodeNoRecord = 9,
  kCodeNoLayers = 10,
  kCodeNoSuchLayer = 11,
  kCodeNoDocuments = 12,
  kCodeNoDocumentOne = 13,
  kCodeNoLogName = 14,
  kCodeOperateFileFailed = 15,
  kCodeOperationFailed = 16,
  kCodeNoArguments = 17,
  kCodeNoRecordCopy = 19,
  kCodeTextItemFailed = 20,
  kCodeTextColorFailed = 21,    // fatal
  kCodeTextColorMissing = 22,   // fatal for ColorR, else a line code
  kCodeTextRgbFailed = 23,      // fatal
  kCodeTextRgbMissing = 24,
  kCodeBackColorFailed = 25,    // fatal
  kCodeBackColorMissing = 26,
  kCodeBackRgbFailed = 27,      // fatal
  kCodeBackRgbMissing = 28,     // fatal
  kCodeNoVersion = 29,          // fatal
};

constexpr int kLogRefused = 4;  // m_LogState after a failed OpenLog or Range::OperateFile

class PsdGradingState : public grading::CGraderFrame {
 public:
  static constexpr const char* kRecordFileName = "P_R.txt";
  static constexpr const char* kLogCopyName = "COPY_R.txt";
  static constexpr int kVersionReadings = 5;
  static constexpr unsigned kVersionPauseMs = 30;

  PsdGradingState() = default;

  // Evaluates m_CurrentLine; its score in weight units.
  double DispatchPsdRule();

  EnumPsdScope m_Scope = PsdScopeNone;
  int m_LogState = 0;
  ps::Application m_App;
  ps::Documents m_Documents;
  ps::Document m_Document;
  std::string m_RecordPath;
  std::string m_LogCopyPath;
  std::string m_OpenedFileName;
  std::string m_OpenImageName;
  std::string m_SaveImageName;
  std::string m_OperateDetail;
  int m_ArgvRelativeScore = 0;
  int m_TargetRangeRelativeScore = 0;
  bool m_KeepEditorOpen = false;

 protected:
  double EvaluateLine() override { return DispatchPsdRule(); }
  void EndRun(bool quitApplication) override;

 private:
  struct LineState;
  enum class Chain { kGoOn, kLineEnds };
  Chain ApplyScopeWord(const CRuleScriptToken& word, LineState& line);
  Chain FindArtLayer(const CRuleScriptToken& word, LineState& line);
  double RunCommand(const CRuleScriptToken& command, LineState& line);
  void StartSession();
  void CopyLog();
};

}  // namespace lumbrel
