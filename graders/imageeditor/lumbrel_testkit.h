// Test support for the image-editor grader: an exam folder on a fresh
// system root, the simulated editor reset, message boxes and hook messages
// recorded, and a grading run whose per-line scores and codes can be read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"
#include "graders/imageeditor/psd_grading_state.h"
#include "graders/imageeditor/psd_messages.h"
#include "grading/support/caller_key.h"
#include "platform/automation/photoshop_model.h"
#include "platform/fs/fs.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace lumbrel::test {

namespace psm = platform::automation::photoshop;

// "\n" line ends as the editor writes them, CR LF.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct LineReport {
  int index = 0;
  double score = 0;
  int code = 0;
};

class Exam {
 public:
  // The answer folder of the candidate, as the dispatcher passes it.
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\PS1";

  Exam() {
    psm::ResetRunningEditor();
    previousSink_ = platform::ui::SetMessageSink(&boxes_);
    previousWatcher_ = WatchReportedMessages([this](std::string_view m) { hooked_.emplace_back(m); });
    platform::fs::CreateDirectories(kAnswerFolder);
  }
  ~Exam() {
    WatchReportedMessages(previousWatcher_);
    platform::ui::SetMessageSink(previousSink_);
    psm::ResetRunningEditor();
  }

  static void Write(const std::string& path, std::string_view data) {
    size_t cut = path.rfind('\\');
    if (cut != std::string::npos) platform::fs::CreateDirectories(path.substr(0, cut));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(path, data)) << path;
  }
  static std::string Read(const std::string& path) {
    std::string data;
    platform::fs::ReadWholeFile(path, data);
    return data;
  }
  // The history record P_R.txt (in the parent of the answer folder).
  void WriteRecord(std::string_view text) { Write("D:\\KS\\0001\\P_R.txt", Crlf(text)); }
  // An answer file in the answer folder, and the editor's document for it.
  std::shared_ptr<psm::DocumentModel> PutAnswer(const std::string& name) {
    std::string path = std::string(kAnswerFolder) + "\\" + name;
    Write(path, "answer");
    auto doc = std::make_shared<psm::DocumentModel>();
    doc->path = path;
    doc->name = name;
    doc->width = 400;
    doc->height = 300;
    psm::RunningEditor().files.push_back(doc);
    return doc;
  }

  // A record of one session of 答案.psd holding the steps (LF line ends),
  // closed with a save.
  void WriteSession(std::string_view steps) {
    WriteRecord("10:00 Photoshop 已启动\n10:00 文件 答案.psd 已打开\n" + std::string(steps) +
                "10:30 文件 答案.psd 已关闭\n\t\t存储:是\n10:31 Photoshop 退出\n");
  }
  // The fraction of one record command ("&1" line after OpenFile).
  double RecordCheck(std::string_view command) {
    EnsureAnswer();
    return LastScore("OpenFile 答案.psd\r\n&1 RANGE::Record->" + std::string(command) + "\r\n");
  }
  // The fraction of one layer command on the layer named layer (it need not
  // exist in the document).
  double LayerCheck(std::string_view layer, std::string_view command) {
    EnsureAnswer();
    return LastScore("OpenFile 答案.psd\r\n&1 RANGE::Document->RANGE::ArtLayer(name=" + std::string(layer) + ")->" +
                     std::string(command) + "\r\n");
  }

  // 答案.psd in the answer folder, unless a test put one there.
  void EnsureAnswer() {
    if (!platform::fs::Exists(std::string(kAnswerFolder) + "\\答案.psd")) PutAnswer("答案.psd");
  }

  // Grades the rule section (lines of section D) with the right caller key.
  double Grade(std::string_view section, char* report = nullptr) {
    state_ = std::make_unique<PsdGradingState>();
    std::string rule = "&&D&&\r\n" + std::string(section);
    return state_->Run(rule.c_str(), kAnswerFolder, grading::CallerKey(), report);
  }
  // The score of the last rule line of a run of the given lines.
  double LastScore(std::string_view section) {
    Grade(section);
    std::vector<LineReport> lines = Lines();
    return lines.empty() ? -1 : lines.back().score;
  }

  // The per-line report of the last run.
  std::vector<LineReport> Lines() const {
    std::vector<LineReport> lines;
    if (!state_) return lines;
    const std::string& text = state_->m_RuleReport;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
      size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
      if (t1 == std::string::npos || t2 == std::string::npos) continue;  // a check's own report line
      lines.push_back({std::stoi(line.substr(0, t1)), foundation::ParseDouble(line.substr(t1 + 1, t2 - t1 - 1)),
                       std::stoi(line.substr(t2 + 1))});
    }
    return lines;
  }
  PsdGradingState& state() { return *state_; }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes_.boxes()) texts.push_back(b.text);
    return texts;
  }
  const std::vector<std::string>& Hooked() const { return hooked_; }
  void ClearMessages() {
    boxes_.Clear();
    hooked_.clear();
  }

 private:
  velmora::test::TempRoot root_;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previousSink_ = nullptr;
  MessageWatcher previousWatcher_;
  std::vector<std::string> hooked_;
  std::unique_ptr<PsdGradingState> state_;
};

}  // namespace lumbrel::test
