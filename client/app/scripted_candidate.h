// The scripted candidate of the unattended practice demo: Velmora runs it
// only when the environment variable VELMORA_SCRIPTED_CANDIDATE names a
// script, and only in practice mode. It works as a person at the exam
// screen would: it selects a question through the screen's own selection
// message, presses the real option buttons of the answer sheet, writes,
// copies and moves files in the candidate folder, presses the screen's
// hand-in button and answers the confirmations by their 确定 buttons. It
// types the typing question into the typing box and fills blanks with key
// events to the focused box. When the score dialog shows it prints the
// total beside the full marks, every question's score, the questions left
// at 0 on purpose and the marking log on standard output, then closes the
// dialog, so that the screen ends the practice as after a person's hand-in.
//
// The script's steps: candidate_script.h.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

#include "client/app/candidate_script.h"

namespace velmora::examscreen {
class CExamScreenDlg;
}

namespace client {

inline constexpr const char kScriptedCandidateVariable[] = "VELMORA_SCRIPTED_CANDIDATE";
// The folder of the files the candidate made with applications ("save").
inline constexpr const char kCandidateFilesVariable[] = "VELMORA_CANDIDATE_FILES";

class CScriptedCandidate : public QObject {
 public:
  // paperFolder: the candidate folder as the screen knows it (GBK).
  CScriptedCandidate(QObject* owner, velmora::examscreen::CExamScreenDlg* screen, std::string paperFolder,
                     std::vector<CandidateStep> steps);
  ~CScriptedCandidate() override;

  // Reads the script the variable names and starts it on the screen; null
  // (after a line on standard error) when there is none or it is unusable.
  static CScriptedCandidate* StartFromEnvironment(QObject* owner, velmora::examscreen::CExamScreenDlg* screen,
                                                  const std::string& paperFolder);

 private:
  void RunNext();
  bool Run(const CandidateStep& step, std::string* why);
  bool Choose(const CandidateStep& step, std::string* why);
  bool Select(const std::string& tag, std::string* why);
  bool Type(const CandidateStep& step, std::string* why);
  bool Fill(const CandidateStep& step, std::string* why);
  bool ChangeAttributes(const CandidateStep& step, std::string* why);
  bool Compress(const CandidateStep& step, std::string* why);
  // The desktop the file manager shows, as the client set it at its start.
  static std::string DesktopFolder();
  std::string FilesFolder() const;
  void AnswerDialogs();
  void PrintResult();

  QPointer<velmora::examscreen::CExamScreenDlg> screen_;
  std::string folder_, scriptFolder_;
  std::vector<CandidateStep> steps_;
  std::vector<std::pair<std::string, std::string>> zeros_;  // tag, why (GBK)
  size_t next_ = 0;
  QTimer dialogs_;
  bool resultPrinted_ = false;
};

}  // namespace client
