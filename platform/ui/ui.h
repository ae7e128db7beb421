// What the system shows people, behind sinks that programs with a window
// replace at start-up.
//
// Message boxes: libraries and tests without a window get the recording
// sink, which keeps every box and answers its default button (or the next
// scripted answer); a grader never blocks an unattended marking on a box.
// Modal jobs: RunModal runs a job with a progress bar and a text line; the
// headless host runs it at once on the caller's thread with both set to
// null-safe stand-ins. A job may come with the look of its window
// (modal_dialog.h), which only hosts that draw windows use.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/modal_dialog.h"

namespace platform::ui {

// MessageBox flags and answers, as Win32 numbers them.
enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_CANCELTRYCONTINUE = 0x6,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFBUTTON4 = 0x300,
  MB_APPLMODAL = 0x0,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_TOPMOST = 0x40000,
};
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDTRYAGAIN = 10,
  IDCONTINUE = 11,
};

// The answer a box gives when nobody is there: its default button
// (MB_DEFBUTTONn picks the n-th button; past the last one, the first).
int DefaultAnswer(uint32_t flags);
// The answers of a box's buttons, in order (MB_OK: IDOK alone).
std::vector<int> BoxButtons(uint32_t flags);

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual int Show(std::string_view text, std::string_view title, uint32_t flags) = 0;
};

// Keeps every box; answers the next scripted answer, else the default.
class RecordingSink : public MessageSink {
 public:
  struct Box {
    std::string text, title;
    uint32_t flags = 0;
    int answer = 0;
  };
  int Show(std::string_view text, std::string_view title, uint32_t flags) override;
  void Script(int answer);
  std::vector<Box> boxes() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Box> boxes_;
  std::deque<int> answers_;
};

// Installs a sink for the whole process; nullptr restores the recording
// default. Returns the previous sink.
MessageSink* SetMessageSink(MessageSink* sink);
// The process-wide recording default (what boxes went where no one looked).
RecordingSink& DefaultSink();
// Texts are GBK; the title "" shows as the program's name (the sink sees
// that name). Callable from any thread.
int MessageBox(std::string_view text, std::string_view title = "", uint32_t flags = MB_OK);

// A progress bar (CProgressCtrl): 32-bit range and position.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetRange(int32_t lower, int32_t upper) = 0;
  virtual void SetPos(int32_t pos) = 0;
  virtual int32_t GetPos() const = 0;
  virtual int32_t PixelWidth() const = 0;
  virtual void Redraw() {}
};
// A progress bar that only remembers its values (headless, tests).
class MemoryProgressBar : public ProgressBar {
 public:
  explicit MemoryProgressBar(int32_t pixelWidth = 200) : width_(pixelWidth) {}
  void SetRange(int32_t lower, int32_t upper) override { lower_ = lower, upper_ = upper; }
  void SetPos(int32_t pos) override { pos_ = pos; }
  int32_t GetPos() const override { return pos_; }
  int32_t PixelWidth() const override { return width_; }
  int32_t lower() const { return lower_; }
  int32_t upper() const { return upper_; }

 private:
  int32_t width_, lower_ = 0, upper_ = 100, pos_ = 0;
};

// A one-line text on a dialog.
class TextLine {
 public:
  virtual ~TextLine() = default;
  virtual void SetText(std::string_view text) = 0;
};
class MemoryTextLine : public TextLine {
 public:
  void SetText(std::string_view text) override { text_ = text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A modal job: runs once inside a modal window (or at once, headless).
using ModalJob = std::function<void(ProgressBar& progress, TextLine& line)>;
class ModalHost {
 public:
  virtual ~ModalHost() = default;
  // IDOK when the job ran.
  virtual int Run(std::string_view title, const ModalJob& job) = 0;
  // The job in a window of the given look; hosts that draw no window run
  // it as Run(dialog.caption, job).
  virtual int RunDialog(const ModalDialog& dialog, const ModalJob& job) { return Run(dialog.caption, job); }
};
// Installs a host (nullptr restores the headless one); returns the previous.
ModalHost* SetModalHost(ModalHost* host);
// IDOK when the job ran, IDCANCEL for an empty job or one the host refused.
int RunModal(std::string_view title, const ModalJob& job);
// The same in a window of the given look (headless: as RunModal(caption)).
int RunModal(const ModalDialog& dialog, const ModalJob& job);

// Questions a window would ask; headless answers are the safe "no".
class Questions {
 public:
  virtual ~Questions() = default;
  // File-open dialog with a filter such as "*.TXT"; nullopt = cancelled.
  virtual std::optional<std::string> PickFile(std::string_view filter) { (void)filter; return std::nullopt; }
  // HTTP 401: ask for a user and password; false = do not retry.
  virtual bool AskAuthRetry(std::string_view url, std::string* user, std::string* password) {
    (void)url, (void)user, (void)password;
    return false;
  }
  // Name/value editor; false = cancelled.
  virtual bool EditNameValues(std::string_view title, std::vector<std::pair<std::string, std::string>>& items) {
    (void)title, (void)items;
    return false;
  }
};
// Installs the answers (nullptr restores the headless ones); returns the
// previous.
Questions* SetQuestions(Questions* questions);
Questions& CurrentQuestions();

}  // namespace platform::ui
