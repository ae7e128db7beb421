/*
 * Sends message boxes, modal jobs and questions to the handler installed for the process, or to a
 * built-in headless one. Each kind has an atomic pointer in which null means the headless default.
 * The setters swap that pointer and return the handler that was in force, never null, so a caller
 * can pass the result back to restore it. Installed handlers are not owned and must stay alive
 * while they can still be called.
 */
#include "platform/ui/ui.h"

#include <atomic>
#include <filesystem>

#include "platform/text/text.h"

namespace platform::ui {

namespace {

// The buttons of each box type, in order.
struct Buttons {
  int ids[3];
  int count;
};

// The low four bits choose the type, so icon and default-button bits do not matter: 0x24 (MB_YESNO
// with MB_ICONQUESTION) gives 4. Unused slots hold 0, and count keeps callers away from them.
Buttons ButtonsOf(uint32_t flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3};
    default: return {{IDOK, 0, 0}, 1};
  }
}

std::atomic<MessageSink*> g_sink{nullptr};

class HeadlessHost : public ModalHost {
 public:
  int Run(std::string_view title, const ModalJob& job) override {
    (void)title;
    // Calling an empty std::function would throw, so an empty job counts as cancelled.
    if (!job) return IDCANCEL;
    MemoryProgressBar progress;
    MemoryTextLine line;
    job(progress, line);
    return IDOK;
  }
};

HeadlessHost& TheHeadlessHost() {
  // Never deleted, so calls made while statics are being destroyed at exit still find it.
  static HeadlessHost* host = new HeadlessHost;
  return *host;
}
std::atomic<ModalHost*> g_host{nullptr};

Questions& HeadlessQuestions() {
  static Questions* questions = new Questions;
  return *questions;
}
std::atomic<Questions*> g_questions{nullptr};

std::string ProgramName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The stem drops the last extension, and the name becomes GBK like the other texts. If the link
  // cannot be read, the title stays empty.
  return ec ? std::string() : text::Utf8ToGbkLossy(exe.stem().string());
}

}  // namespace

std::vector<int> BoxButtons(uint32_t flags) {
  Buttons b = ButtonsOf(flags);
  return std::vector<int>(b.ids, b.ids + b.count);
}

int DefaultAnswer(uint32_t flags) {
  Buttons b = ButtonsOf(flags);
  // Bits 8 to 11 hold a zero-based index. MB_OKCANCEL with MB_DEFBUTTON3 gives 2, which is not
  // below the count of 2, so the first button answers.
  auto index = static_cast<int>((flags >> 8) & 0xF);
  return b.ids[index < b.count ? index : 0];
}

int RecordingSink::Show(std::string_view text, std::string_view title, uint32_t flags) {
  std::lock_guard lock(mutex_);
  // One lock covers both taking the answer and storing the box, so concurrent calls record boxes
  // in the order they used up the script. A scripted answer is not checked against the box's
  // buttons.
  int answer = DefaultAnswer(flags);
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back(Box{std::string(text), std::string(title), flags, answer});
  return answer;
}

void RecordingSink::Script(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<RecordingSink::Box> RecordingSink::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

void RecordingSink::Clear() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
  answers_.clear();
}

RecordingSink& DefaultSink() {
  static RecordingSink* sink = new RecordingSink;
  return *sink;
}

MessageSink* SetMessageSink(MessageSink* sink) {
  MessageSink* previous = g_sink.exchange(sink);
  return previous ? previous : &DefaultSink();
}

int MessageBox(std::string_view text, std::string_view title, uint32_t flags) {
  MessageSink* sink = g_sink.load();
  if (!sink) sink = &DefaultSink();
  if (!title.empty()) return sink->Show(text, title, flags);
  // The temporary name lives until Show returns; a sink that keeps the title must copy it.
  return sink->Show(text, ProgramName(), flags);
}

ModalHost* SetModalHost(ModalHost* host) {
  ModalHost* previous = g_host.exchange(host);
  return previous ? previous : &TheHeadlessHost();
}

int RunModal(std::string_view title, const ModalJob& job) {
  ModalHost* host = g_host.load();
  if (!host) host = &TheHeadlessHost();
  return host->Run(title, job);
}

int RunModal(const ModalDialog& dialog, const ModalJob& job) {
  ModalHost* host = g_host.load();
  if (!host) host = &TheHeadlessHost();
  return host->RunDialog(dialog, job);
}

Questions* SetQuestions(Questions* questions) {
  Questions* previous = g_questions.exchange(questions);
  return previous ? previous : &HeadlessQuestions();
}

Questions& CurrentQuestions() {
  Questions* q = g_questions.load();
  return q ? *q : HeadlessQuestions();
}

}  // namespace platform::ui
