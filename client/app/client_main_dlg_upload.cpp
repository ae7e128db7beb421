// CClientMainDlg: the uploads of the exam screen (answer archive, paper
// files) and the server's recollection of an answer archive. Uploads are
// synchronous: the whole file goes before the handler returns.
#include "client/app/client_main_dlg.h"
#include "client/db/sql_format.h"
#include "client/examscreen/screen/answer_pack.h"
#include "client/examscreen/screen/score_report.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/text/text.h"

namespace client {

namespace {

// Path texts naming the same file: the same components, ASCII case aside.
bool SamePathText(const std::string& a, const std::string& b) {
  auto parts = [](const std::string& path) {
    std::vector<std::string> p = platform::fs::SplitPath(path);
    for (std::string& c : p) c = platform::text::UpperAscii(c);
    return p;
  };
  return parts(a) == parts(b);
}

}  // namespace

bool CClientMainDlg::OnUploadAnswers(const char* examineeId) {
  const std::string id = examineeId ? examineeId : "";
  const std::string archive = AnswerArchivePath(testSettings_, id);
  if (archive.empty() || LinkBusy()) {
    PostTo(examScreen_, 0x407, 0);
    return false;
  }
  if (!serverLink_.SendFile(0, archive, AnswerArchiveTarget(id), "SCRL")) PostTo(examScreen_, 0x407, 0);
  return true;
}

bool CClientMainDlg::OnRecollectAnswers(const char* text) {
  // The server names the candidate; the archive is his own in the paper's
  // "PB" folder. A full path is still taken when it is exactly that archive,
  // never another file.
  const std::string given = text ? text : "";
  std::string id = given;
  if (!IsPlainCandidateId(given)) {
    const size_t separator = platform::fs::LastSeparator(given);
    const std::string name = separator == std::string::npos ? given : given.substr(separator + 1);
    id = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  }
  const std::string archive = AnswerArchivePath(testSettings_, id);
  if (archive.empty() || (id != given && !SamePathText(archive, given))) return false;
  std::string folder = db::FieldText(testSettings_.PaperFolder);
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  std::FILE* existing = platform::fs::OpenStdio(archive, "r+b");
  if (existing) platform::fs::CloseStdio(existing);
  // Packed as the hand-in packs: a kill while packing leaves no cut archive
  // for the next re-collection to send.
  if (!existing && !folder.empty() && platform::fs::IsDirectory(folder) &&
      velmora::examscreen::PackFolder(folder, archive) != velmora::examscreen::kPackWritten)
    return false;
  if (LinkBusy()) return false;
  serverLink_.SendFile(0, archive, AnswerArchiveTarget(id), "SCRL");
  return true;
}

bool CClientMainDlg::OnUploadPaperFiles(const char* examineeId, const char* fileName) {
  const std::string id = examineeId ? examineeId : "";
  if (!IsPlainCandidateId(id)) return false;
  questionFilesOf_ = id;
  const std::string folder = platform::fs::WithSeparator(db::FieldText(testSettings_.PaperFolder));
  auto send = [&](const std::string& name) {
    if (LinkBusy()) return false;
    // A question's folder goes whole, each file below it at its path
    // relative to the folder. What does not reach the server (a path too
    // long for a frame, the link gone) is not in a moved candidate's saved
    // paper: the site finds it in the log.
    const std::string source = folder + name;
    if (!serverLink_.SendFile(source.size(), source, "AnswersBak\\" + id + "\\" + name, "QUIZ"))
      velmora::examscreen::WriteRunTimeLog(folder, id, "考生文件未能全部备份到服务器：" + name);
    return true;
  };
  if (fileName) return send(fileName);
  return send("KSSJ.TTS") && send("SysMenu.TTS");
}

void CClientMainDlg::OnQuestionFilesNotSent() {
  if (!examScreen_ || toldFilesNotSent_ == questionFilesOf_) return;
  toldFilesNotSent_ = questionFilesOf_;
  ShowMessage(kMsgQuestionFilesNotSent, 0, 10);
}

}  // namespace client
