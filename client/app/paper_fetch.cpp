/*
 * Turns a downloaded paper archive into an exam folder that is stamped for one candidate, checked
 * and backed up. The worker runs UnpackPaper on its own thread and posts the result code, which
 * the receiver hands to ProcessUnpackedPaper. That function runs the remaining steps in a fixed
 * order and stops at the first failure. The steps pass their work on through the files in the
 * paper folder, so a later step sees what an earlier one wrote there.
 */
#include "client/app/paper_fetch.h"

#include <cstdio>
#include <cstring>

#include "foundation/paper/exam_paper.h"
#include "helpers/folkirk/folkirk.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace client::paper {

namespace {

std::string Trimmed(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
}

std::string WithBackslash(std::string_view folder) {
  std::string text(folder);
  // An empty folder also gets the backslash and so becomes a lone "\".
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}

// The testflag as the header keeps it: its last 19 characters.
void UseProgramFolder() {
  platform::fs::SetCurrentDirectory(platform::fs::FromNative(platform::fs::ProgramFolder()));
}

}  // namespace

std::string PaperArchiveName(std::string_view examFolder, int paperNumber, int emkCode, int electiveCount) {
  char name[64];
  // With paper 12, module 3 and two electives the name is 00120003.HLC. With one elective or none
  // the module code is ignored and it is SUBTEST.0012.HLC.
  if (electiveCount > 1) {
    std::snprintf(name, sizeof name, "%04d%04d.HLC", paperNumber, emkCode);
  } else {
    std::snprintf(name, sizeof name, "SUBTEST.%04d.HLC", paperNumber);
  }
  return WithBackslash(examFolder) + name;
}

// Each stage that can fail has its own code, so the message can tell a missing library from a
// missing function or a failed unpack.
int UnpackPaper(const std::string& archive, const std::string& examFolder) {
  UseProgramFolder();
  platform::module::Library squale;
  if (!squale.Load("Squale.dll")) return kNoSquale;
  auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress");
  if (!unpack) return kNoUnCompress;
  return unpack(archive.c_str(), examFolder.c_str(), 1) ? kUnpacked : kUnpackFailed;
}

CPaperUnpackWorker::~CPaperUnpackWorker() {
  // Destroying a std::thread that is still joinable ends the program, so the join is required even
  // when the unpack has long finished.
  if (thread_.joinable()) thread_.join();
}

bool CPaperUnpackWorker::Start(std::string archive, std::string examFolder, platform::ui::WindowHandle target) {
  // A finished thread stays joinable until it is joined, and assigning over it would end the
  // program. If an unpack is still running, this blocks the caller until it is done.
  if (thread_.joinable()) thread_.join();
  // The lambda owns its strings and does not capture the worker, so the thread never touches
  // thread_ or the caller's arguments.
  thread_ = std::thread([archive = std::move(archive), folder = std::move(examFolder), target] {
    const int result = UnpackPaper(archive, folder);
    platform::ui::MessageBus::Post(target, kUnpackDone, static_cast<platform::ui::WParam>(result));
  });
  return true;
}

const char* UnpackFailureMessage(int result) {
  switch (result) {
    case kUnpacked: return nullptr;
    case kNoSquale: return "无法展开试卷。LF";
    case kNoUnCompress: return "无法展开试卷。LFF";
    case kUnpackFailed: return "无法展开试卷。请确认硬盘写权限。本地考试工作目录夹被独占，请手动删除EF";
    default: return "Unknow Unpack Error.";
  }
}

foundation::KSHEAD MakeKsHead(std::string_view examineeId, std::string_view testflag, int32_t paperNumber) {
  foundation::KSHEAD head{};
  foundation::SetFieldText(reinterpret_cast<uint8_t*>(head.candidateId), sizeof head.candidateId, Trimmed(examineeId));
  // The 20 bytes hold 19 characters and the closing zero. ABCDEFGHIJ0123456789 is stored as
  // BCDEFGHIJ0123456789.
  foundation::SetFieldText(reinterpret_cast<uint8_t*>(head.examFlag), 20, foundation::KsHeadFlag(testflag));
  head.paperNumber = paperNumber;
  return head;
}

bool WriteKsHead(const std::string& paperFolder, int key, const foundation::KSHEAD& head) {
  foundation::CExamPaper paper;
  paper.Open(key, paperFolder);
  return paper.SetKSHEAD(head);
}

bool ReadKsHead(const std::string& paperFolder, int key, foundation::KSHEAD* head) {
  foundation::CExamPaper paper;
  paper.Open(key, paperFolder);
  return paper.GetKSHEAD(head);
}

// Each failed comparison or read gives the same false, so the caller cannot tell a foreign paper
// from an unreadable one.
bool CheckLocalPaper(const std::string& paperFolder, int key, std::string_view examineeId,
                     std::string_view testflag, std::string_view paperCheckText) {
  foundation::KSHEAD head{};
  if (!ReadKsHead(paperFolder, key, &head)) return false;
  const std::string headId = Trimmed(foundation::FieldText(reinterpret_cast<const uint8_t*>(head.candidateId),
                                                           sizeof head.candidateId));
  const std::string headFlag =
      Trimmed(foundation::FieldText(reinterpret_cast<const uint8_t*>(head.examFlag), sizeof head.examFlag));
  if (platform::text::CompareNoCase(headId, Trimmed(examineeId)) != 0) return false;
  // The header keeps the last 19 characters, so those are compared: a
  // 20-character testflag must not make every login restart.
  if (platform::text::CompareNoCase(headFlag, foundation::KsHeadFlag(testflag)) != 0) return false;
  const std::string temp = WithBackslash(paperFolder) + "Temp.TTS";
  platform::fs::File file;
  if (!file.Open(temp, platform::fs::kAccessRead, platform::fs::kShareRead, platform::fs::kOpenExisting)) return false;
  // The block starts as zeros, so a file shorter than 1128 bytes is accepted and its text ends
  // where the data ends.
  char block[1128] = {};
  if (file.Read(block, sizeof block) < 0) return false;
  const std::string text = Trimmed(foundation::FieldText(reinterpret_cast<const uint8_t*>(block) + 40, sizeof block - 40));
  return platform::text::CompareNoCase(text, Trimmed(paperCheckText)) == 0;
}

bool BackupPaper(const std::string& paperFolder, std::string* message) {
  UseProgramFolder();
  platform::module::Library folkirk;
  if (!folkirk.Load("Folkirk.dll")) {
    *message = "无法重做试题。请检查对应应用程序正确退出。重试。";
    return false;
  }
  using BackupFunction = bool (*)(const char*, const char*);
  auto backup = folkirk.Function<BackupFunction>("BackupScroll");
  if (!backup) {
    *message = "无法备份试卷。请检查本地硬盘可写。重新登录。(LOAD)";
    return false;
  }
  // The source loses its trailing backslashes so that it can be compared with the backup path,
  // which has none.
  std::string source = paperFolder;
  while (!source.empty() && source.back() == '\\') source.pop_back();
  const std::string target = BackupFolderOf(source);
  // If the path maps to itself, removing the target would delete the paper. The comparison must
  // therefore come before RemoveTree, and that case is reported as a failed backup below.
  if (target != source) platform::fs::RemoveTree(target);
  if (target == source || !backup(source.c_str(), target.c_str())) {
    *message = "无法备份试卷。请检查本地硬盘可写。重新登录。(EXE)";
    return false;
  }
  return true;
}

// The order matters: the backup comes last so that it holds the shuffled and stamped paper. Only a
// failed unpack gives kStay; each later failure gives kRestart.
ProcessOutcome ProcessUnpackedPaper(int unpackResult, const PaperContext& context) {
  if (const char* failure = UnpackFailureMessage(unpackResult)) return {ProcessOutcome::kStay, failure};
  // An empty function means that no shuffle is wanted. A real shuffle cannot be repeated on the
  // same folder, since the first one uses up the option markers.
  if (context.shuffleChoices && !context.shuffleChoices()) {
    return {ProcessOutcome::kRestart, "无法进行试卷处理。请检查考试设置正确性。重新登录。"};
  }
  if (!WriteKsHead(context.paperFolder, context.key,
                   MakeKsHead(context.examineeId, context.testflag, context.paperNumber))) {
    return {ProcessOutcome::kRestart, ""};
  }
  // The header was stamped just above, so here it mainly proves that the write succeeded. The text
  // in Temp.TTS is what can still reveal the paper of another test.
  if (!CheckLocalPaper(context.paperFolder, context.key, context.examineeId, context.testflag,
                       context.paperCheckText)) {
    return {ProcessOutcome::kRestart, ""};
  }
  std::string message;
  if (!BackupPaper(context.paperFolder, &message)) return {ProcessOutcome::kRestart, message};
  return {};
}

}  // namespace client::paper
