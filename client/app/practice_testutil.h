// A practice as the practice shell leaves it for the client: the shared
// blocks (a launch record or a text) written by the independent Python
// writer (tests/peers/launch), and a small paper to write into its folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/start_mode.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/shm/shm.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace client::testutil {

// mode: the writer's ("good", "badcheck", "badlength", …); the fields are
// GBK and reach the writer as UTF-8. True when the writer ended with 0; its
// output (the record's plain text) in *output.
inline bool WriteLaunchBlock(const std::string& name, const std::string& mode, const std::vector<std::string>& fields,
                             std::string* output) {
  std::vector<std::string> argv{velmora::test::Python(),
                                (velmora::test::SourceDir() / "tests/peers/launch/launch_record_writer.py").string(),
                                platform::shm::PosixName(name), mode};
  for (const std::string& f : fields) argv.push_back(platform::text::GbkToUtf8(f).value());
  return velmora::test::Run(argv, output) == 0;
}

// One single-choice question (answer B) for candidate 2010010001.
inline velmora::test::PaperDescription SmallPaper() {
  velmora::test::PaperDescription p;
  p.candidateId = "2010010001";
  velmora::test::PaperQuestion q;
  q.text = "{\\rtf1 first}&&H&&\r\nA\r\nB";
  q.tag = "DX1";
  q.standard = "B";
  p.categories = {{"单项选择题", 0, 0, "2", {q}}};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  return p;
}

// The small paper (or another of candidate 2010010001) in the practice
// folder D:\KS under `root` (enciphered with `key`), its launch record in
// the shared block and the command line the practice shell gives the
// client: all a practice start reads.
inline ::testing::AssertionResult LeaveSmallPractice(velmora::test::TempRoot& root, int key,
                                                     const velmora::test::PaperDescription& paper = SmallPaper()) {
  platform::fs::SetSystemRoot(root.root());
  std::string error;
  if (!velmora::test::WritePaperFolder(paper, key, root.drive('D') / "KS", &error))
    return ::testing::AssertionFailure() << error;
  std::string out;
  if (!WriteLaunchBlock(kLaunchShareName, "good",
                        {"D:\\KS", "2010010001", "00122101111000000000000", "2010010001", "考生", "TCC0000001", "08:30",
                         "10:00", "Word 练习", "127.0.0.1", "MyPC", "-5", std::to_string(key), "120"},
                        &out))
    return ::testing::AssertionFailure() << out;
  platform::process::SetCommandLine("Velmora.exe [HLX]0123-4567[HLY]");
  return ::testing::AssertionSuccess();
}

}  // namespace client::testutil
