// A practice as the practice shell leaves it for the client: the shared
// blocks (a launch record or a text) written by the independent Python
// writer (tests/peers/launch), and a small paper to write into its folder.
#pragma once

#include <string>
#include <vector>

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

}  // namespace client::testutil
