// The session with the image editor: OpenFile starts it, the end of the
// run ends it; OpenLog copies the editor's log for the operation checks.
#include "graders/imageeditor/psd_grading_state.h"
#include "graders/imageeditor/psd_messages.h"
#include "graders/imageeditor/psd_paths.h"
#include "graders/imageeditor/psd_text.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"

namespace lumbrel {

namespace {

// The answer file must exist and be readable and writable, as the editor
// will open and save it.
bool IsReadWriteFile(const std::string& path) {
  if (path.empty() || platform::fs::IsDirectory(path)) return false;
  platform::fs::File file;
  // Opens existing files only, so the probe does not create a missing answer file. Sharing both
  // ways lets it succeed while another program has the file open, if that program shares it too.
  return file.Open(path, platform::fs::kAccessRead | platform::fs::kAccessWrite,
                   platform::fs::kShareRead | platform::fs::kShareWrite, platform::fs::kOpenExisting);
}

// A prefix test: "7.0.1" and "10.0" pass, "9.0" and "11.0" do not.
bool IsAcceptedVersion(const std::string& version) {
  return StartsWith(version, "8") || StartsWith(version, "7") || StartsWith(version, "10");
}

}  // namespace

// Checks the answer file, starts the editor, waits for its version, opens the file and takes the
// document handles. The file comes first, so a missing name, which leaves the path empty, stops
// the run before an editor is started.
void PsdGradingState::StartSession() {
  m_AnswerFolder = WithBackslash(m_AnswerFolder);
  std::string path;
  if (const CRuleScriptToken* name = m_CurrentLine->Next()) {
    m_OpenedFileName = name->GetRawText();
    path = m_AnswerFolder + m_OpenedFileName;
  }
  if (!IsReadWriteFile(path)) {
    m_StopError = kCodeNoAnswerFile;
    return;
  }
  try {
    try {
      m_App = ps::Application::Create();
    } catch (...) {
      ShowMessage("启动失败");
    }
    // An editor that is still starting answers with an empty version.
    std::string version = m_App.Version();
    // The reading above counts as the first. With kVersionReadings at 3 there would be three
    // readings with two pauses between them, each retry on a newly created handle.
    for (int reading = 1; version.empty(); ++reading) {
      if (reading >= kVersionReadings) {
        m_FatalError = kCodeNoVersion;
        return;
      }
      platform::time::Sleep(kVersionPauseMs);
      m_App = ps::Application::Create();
      version = m_App.Version();
    }
    if (!IsAcceptedVersion(version)) {
      m_FatalError = kCodeBadVersion;
      return;
    }
    m_App.SetVisible(true);
    try {
      m_App.Open(path);
    } catch (...) {
      // Does not return: the handles below are still fetched or released, so a line error may be
      // set beside this one.
      m_FatalError = kCodeOpenFailed;
    }
  } catch (...) {
    m_FatalError = kCodeStartFailed;
  }
  try {
    m_Documents = m_App.Documents();
  } catch (...) {
    m_Documents.Release();
  }
  if (!m_Documents) {
    m_LineError = kCodeNoDocuments;
    return;
  }
  try {
    m_Document = m_Documents.Item(int32_t{1});
  } catch (...) {
    m_Document.Release();
  }
  // The empty handle makes later RANGE::Document words end their lines with kCodeNoDocument.
  if (!m_Document) m_LineError = kCodeNoDocumentOne;
}

void PsdGradingState::CopyLog() {
  m_AnswerFolder = WithBackslash(m_AnswerFolder);
  // For the answer folder "D:\KS\0001\PS1\" the root is "D:\KS", so a log named "a.txt" is looked
  // for at "D:\KS\a.txt" and its copy is placed beside it.
  std::string root = ExamRootOf(m_AnswerFolder);
  const CRuleScriptToken* name = m_CurrentLine->Next();
  if (!name) {
    m_LineError = kCodeNoLogName;
    // This state is what makes later RANGE::PSDLog words end their lines.
    m_LogState = kLogRefused;
    return;
  }
  std::string source = root + "\\" + name->GetRawText();
  if (!platform::fs::Exists(source)) {
    ReportMessageText("log not exist!");
    m_LogState = kLogRefused;
    return;
  }
  m_LogCopyPath = root + "\\" + kLogCopyName;
  platform::fs::CopyFile(source, m_LogCopyPath, false);
}

// Quits the editor only when asked to and when m_KeepEditorOpen is not set; the handles are
// released in either case. A failing Quit is swallowed so that the releases still happen.
void PsdGradingState::EndRun(bool quitApplication) {
  if (quitApplication && m_App && !m_KeepEditorOpen) {
    try {
      m_App.Quit();
    } catch (...) {
    }
  }
  m_Document.Release();
  m_Documents.Release();
  m_App.Release();
}

}  // namespace lumbrel
