// The paper fetch steps after the paper archive has arrived: the archive's
// name, the unpack worker (Squale, loaded by name, on a thread of its own
// that reports by a posted message), the paper header KSHEAD, the check
// that the paper on disk is this candidate's and this test's, and the
// backup of the exam folder through Folkirk.
//
// The login dialog drives the chain: on the paper-received message it calls
// StartPaperUnpack, and on kUnpackDone it calls ProcessUnpackedPaper, which
// says whether the login goes on (ready state, waiting screen, hand-over),
// restarts (with or without a message) or stays where it is. Texts are GBK.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "client/examscreen/screen/paper_folders.h"
#include "foundation/paper/paper_records.h"
#include "platform/qt/message_bus.h"

namespace client::paper {

// Posted to the login dialog when the unpack worker ends; wParam is the
// UnpackResult.
inline constexpr uint32_t kUnpackDone = 0x411;

enum UnpackResult : int { kUnpacked = 0, kNoSquale = 1, kNoUnCompress = 2, kUnpackFailed = 3 };

// "<folder>\%04d%04d.HLC" (paper number, elective module code) when the test
// has more than one elective module, else "<folder>\SUBTEST.%04d.HLC".
std::string PaperArchiveName(std::string_view examFolder, int paperNumber, int emkCode, int electiveCount);

// Unpacks the archive into the folder (the archive is deleted afterwards),
// here and now; the program folder becomes the working folder.
int UnpackPaper(const std::string& archive, const std::string& examFolder);

// The worker: unpacks on its own thread and posts kUnpackDone to target.
// The destructor waits for a running unpack.
class CPaperUnpackWorker {
 public:
  ~CPaperUnpackWorker();
  bool Start(std::string archive, std::string examFolder, platform::ui::WindowHandle target);
  bool running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

// The message of a failed unpack (nullptr for kUnpacked).
const char* UnpackFailureMessage(int result);

// The header the login stamps on the paper: the trimmed candidate number
// and the last 19 characters of the trimmed testflag.
foundation::KSHEAD MakeKsHead(std::string_view examineeId, std::string_view testflag, int32_t paperNumber);
bool WriteKsHead(const std::string& paperFolder, int key, const foundation::KSHEAD& head);
bool ReadKsHead(const std::string& paperFolder, int key, foundation::KSHEAD* head);

// The paper on disk is this candidate's and this test's: header and
// Temp.TTS (its text at byte 40) against the records, trimmed, without
// regard to case.
bool CheckLocalPaper(const std::string& paperFolder, int key, std::string_view examineeId,
                     std::string_view testflag, std::string_view paperCheckText);

using velmora::examscreen::BackupFolderOf;
// Empties the backup folder and copies the exam folder into it (Folkirk);
// false with the message to show.
bool BackupPaper(const std::string& paperFolder, std::string* message);

struct PaperContext {
  std::string paperFolder;  // the test settings' PaperFolder
  int key = 0;
  std::string examineeId, testflag, paperCheckText;
  int32_t paperNumber = 0;
  // Shuffles the choice options when the test asks for it; false fails.
  std::function<bool()> shuffleChoices;
};

struct ProcessOutcome {
  enum Next { kGoOn, kRestart, kStay } next = kGoOn;
  std::string message;  // shown before restarting or staying; may be empty
};

// The steps after kUnpackDone up to the backup.
ProcessOutcome ProcessUnpackedPaper(int unpackResult, const PaperContext& context);

}  // namespace client::paper
