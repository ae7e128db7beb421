// Shared set-up of the dispatcher's tests: a fresh system root, a program
// folder of its own (the typing-answer library and stand-in graders copied
// in under their real names), a fake clock so that the marking's waits take
// no time, a recording message sink, and papers written by the fixture
// builder into "D:\KS\0001".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grading/dispatcher/mark_dispatcher.h"
#include "grading/dispatcher/mark_result_list.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace quillon::test {

namespace fsys = std::filesystem;

// The exam folder of the tests, as the client names it.
inline const char* const kExamFolder = "D:\\KS\\0001";

class DispatcherEnv {
 public:
  DispatcherEnv() {
    program_ = root_.root() / "program";
    peer_ = root_.root() / "peer";
    fsys::create_directories(program_);
    fsys::create_directories(peer_);
    platform::fs::SetProgramFolder(program_);
    setenv("VELMORA_DISPATCHER_PEER", peer_.c_str(), 1);
    CopyLibrary("Ravelle", "Ravelle");
    platform::time::SetClock(&clock_);
    previousSink_ = platform::ui::SetMessageSink(&sink_);
  }
  ~DispatcherEnv() {
    platform::ui::SetMessageSink(previousSink_);
    platform::time::SetClock(nullptr);
    platform::fs::SetProgramFolder(velmora::test::BinDir());
  }

  const fsys::path& program() const { return program_; }
  const fsys::path& peer() const { return peer_; }
  fsys::path exam() const { return root_.drive('d') / "KS" / "0001"; }
  const velmora::test::TempRoot& root() const { return root_; }
  platform::ui::RecordingSink& sink() { return sink_; }
  platform::time::FakeClock& clock() { return clock_; }

  // Copies lib<from>.so of the build into the program folder as lib<as>.so.
  void CopyLibrary(const std::string& from, const std::string& as) {
    fsys::copy_file(velmora::test::BinDir() / ("lib" + from + ".so"), program_ / ("lib" + as + ".so"),
                    fsys::copy_options::overwrite_existing);
  }
  // The stand-in grader under a real library name ("Nolvex").
  void InstallPeer(const std::string& as) { CopyLibrary("DispatcherPeer", as); }
  void RemoveLibrary(const std::string& name) { fsys::remove(program_ / ("lib" + name + ".so")); }

  // Results of an export of the stand-in, one per call.
  void SetResults(const std::string& exportName, const std::string& lines) {
    velmora::test::WriteFile(peer_ / (exportName + ".results"), lines);
  }
  // The recorded calls of an export: its arguments, unescaped.
  std::vector<std::vector<std::string>> Calls(const std::string& exportName) const {
    std::vector<std::vector<std::string>> calls;
    std::istringstream in(velmora::test::ReadFile(peer_ / "calls.txt"));
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields(1);
      for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
          fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
          char e = line[++i];
          fields.back() += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
        } else {
          fields.back() += c;
        }
      }
      if (fields[0] == exportName) calls.emplace_back(fields.begin() + 1, fields.end());
    }
    return calls;
  }

  // Writes the paper into the exam folder with the key.
  void WritePaper(const velmora::test::PaperDescription& paper, uint8_t key) {
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, key, exam(), &error)) << error;
  }

 private:
  velmora::test::TempRoot root_;
  fsys::path program_, peer_;
  platform::time::FakeClock clock_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previousSink_ = nullptr;
};

// A category of one practical question.
inline velmora::test::PaperCategory Practical(const std::string& name, int32_t kind, const std::string& text,
                                              const std::string& score = "10", const std::string& tag = "T1") {
  velmora::test::PaperCategory category;
  category.name = name;
  category.type = 4;
  category.kind = kind;
  velmora::test::PaperQuestion question;
  question.text = text;
  question.score = score;
  question.tag = tag;
  category.questions.push_back(question);
  return category;
}

inline velmora::test::PaperDescription Paper(std::vector<velmora::test::PaperCategory> categories) {
  velmora::test::PaperDescription paper;
  paper.candidateId = "0001";
  paper.examFlag = "0123456789012345678";
  paper.paperNumber = 1;
  paper.categories = std::move(categories);
  return paper;
}

// Bytes of the results buffer the caller sizes for a paper.
inline unsigned ResultSize(const velmora::test::PaperDescription& paper) {
  unsigned size = 0;
  for (const auto& c : paper.categories) size += 52 + 100 * static_cast<unsigned>(c.type == 4 ? 1 : c.questions.size());
  return size;
}

// One marking through the dispatcher with the caller's buffers.
struct Marking {
  bool result = false;
  std::vector<uint8_t> buffer;
  double total = -1.0;
  std::string log;  // the log text, up to its NUL
  std::string speed;
  std::string ticket;
};

struct MarkOptions {
  int typingMinutes = 0;
  int chineseInputMode = 0;
  int paperKey = 0x5A;
  int logMode = 0;
  int requiredSpeed = 0;
  std::string ticket = "0001";
  std::string folder = kExamFolder;
  int sizeDelta = 0;  // added to the right buffer size
};

inline Marking Mark(const velmora::test::PaperDescription& paper, const MarkOptions& options = {}) {
  Marking m;
  m.buffer.assign(ResultSize(paper) + static_cast<unsigned>(options.sizeDelta) + 8, 0);
  std::vector<char> log(CMarkDispatcher::kLogTextSize, 0);
  char speed[33] = {};
  std::vector<char> ticket(options.ticket.begin(), options.ticket.end());
  ticket.push_back(0);
  CMarkDispatcher dispatcher;
  m.result = dispatcher.MarkAll(m.buffer.data(), ResultSize(paper) + static_cast<unsigned>(options.sizeDelta),
                                &m.total, log.data(), options.typingMinutes, 0, ticket.data(), "Test", 0,
                                options.chineseInputMode, options.paperKey, options.folder.c_str(), options.logMode,
                                options.requiredSpeed, speed);
  m.buffer.resize(ResultSize(paper) + static_cast<unsigned>(options.sizeDelta));
  m.log = log.data();
  m.speed = speed;
  m.ticket = ticket.data();
  return m;
}

// The item records of a results buffer, in order.
inline std::vector<MarkResultItem> Items(const std::vector<uint8_t>& buffer) {
  std::vector<MarkResultItem> items;
  size_t at = 0;
  while (at + kMarkResultSectionSize <= buffer.size()) {
    MarkResultSection section = DecodeSection(&buffer[at]);
    at += kMarkResultSectionSize;
    for (int32_t i = 0; i < section.ItemCount && at + kMarkResultItemSize <= buffer.size(); ++i) {
      items.push_back(DecodeItem(&buffer[at]));
      at += kMarkResultItemSize;
    }
  }
  return items;
}

// The marking log file, unscrambled with the key.
inline std::string ReadMarkingLog(const fsys::path& path, int paperKey) {
  std::string data = velmora::test::ReadFile(path);
  CMarkDispatcher d;
  d.m_PaperKey = paperKey;
  d.ScrambleLogBytes(data.data(), static_cast<int>(data.size()), 0);
  return data;
}

}  // namespace quillon::test
