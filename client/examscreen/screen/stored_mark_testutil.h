// Readers of what a hand-in stored that do not use the client's code: the
// row through the mysql client, the score text through the cipher model
// (tests/peers/kestrin/kestrin_des.py), the results and the marking log
// unscrambled and summed by Python, an answer archive unpacked by Squale.
// No application of its own, so that screen tests on any display share it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen::test {

// Runs Python code with arguments; its output (empty on failure).
inline std::string PythonOutput(const std::string& code, std::vector<std::string> args = {}) {
  std::vector<std::string> argv{velmora::test::Python(), "-c", code};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  if (velmora::test::Run(argv, &output) != 0) return {};
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

inline std::string HexOf(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// One line through the cipher model: "e KEYHEX PLAINHEX" or "d KEYHEX CIPHER".
inline std::string CipherModel(const std::string& line) {
  const std::filesystem::path cases = std::filesystem::temp_directory_path() / ("handin_cipher_" + std::to_string(getpid()));
  velmora::test::WriteFile(cases, line + "\n");
  std::string output;
  const auto script = velmora::test::SourceDir() / "tests/peers/kestrin/kestrin_des.py";
  const int rc = velmora::test::Run({velmora::test::Python(), script.string(), cases.string()}, &output);
  std::filesystem::remove(cases);
  if (rc != 0) return {};
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// The exam site's key for a row: identification, slot, date, test flag and
// end time joined and repeated to 16 characters.
inline std::string StoredScoreKey(const velmora::test::ExamSiteTestDb& site, const std::string& flag,
                                  const std::string& id) {
  const std::string row = site.Rows("select concat(ExamineeID, ifnull(TestCCID,''), ifnull(ExamDate,''), testflag, "
                                    "ifnull(UEndTime,'')) from studentinfo where testflag='" + flag +
                                    "' and ExamineeID='" + id + "'");
  std::string joined = row.substr(0, row.find('\n'));
  std::string key;
  while (!joined.empty() && key.size() < 16) key += joined;
  key.resize(16, '0');
  return key;
}

inline std::string EncipherScore(const std::string& plain, const std::string& key) {
  return CipherModel("e " + HexOf(key) + " " + (plain.empty() ? "" : HexOf(plain)));
}

struct StoredMark {
  std::string endTime, plainScore, log;
  double resultSum = -1;
};

// The stored score deciphered, the results unscrambled and summed (52-byte
// sections whose last int32 counts their 100-byte items, each item's score
// the float in its last four bytes), the marking log unscrambled.
inline StoredMark ReadStoredMark(const velmora::test::ExamSiteTestDb& site, const std::string& flag,
                                 const std::string& id, int key) {
  StoredMark m;
  const std::string where = " from studentinfo where testflag='" + flag + "' and ExamineeID='" + id + "'";
  auto field = [&](const std::string& expression) {
    std::string row = site.Rows("select " + expression + where);
    return row.substr(0, row.find('\n'));
  };
  m.endTime = field("UEndTime");
  const std::string plainHex = CipherModel("d " + HexOf(StoredScoreKey(site, flag, id)) + " " + field("HMark"));
  m.plainScore = PythonOutput("import sys; print(bytes.fromhex(sys.argv[1]).rstrip(b'\\0').decode('ascii'))", {plainHex});
  const std::string unscramble =
      "import sys, struct\n"
      "k = int(sys.argv[1])\n"
      "data = bytes((((b ^ k) << 4) | ((b ^ k) >> 4)) & 0xFF for b in bytes.fromhex(sys.argv[2]))\n";
  const std::string sum = PythonOutput(unscramble +
                                           "sections = int(sys.argv[3]); pos = 0; total = 0.0\n"
                                           "for _ in range(sections):\n"
                                           "    count = struct.unpack_from('<i', data, pos + 48)[0]; pos += 52\n"
                                           "    for _ in range(count):\n"
                                           "        total += struct.unpack_from('<f', data, pos + 96)[0]; pos += 100\n"
                                           "print(repr(total))",
                                       {std::to_string(key), field("hex(Mark)"), field("TestNum")});
  m.resultSum = sum.empty() ? -1 : std::stod(sum);
  m.log = PythonOutput(unscramble + "sys.stdout.write(data.hex())", {std::to_string(key), field("hex(MarkLog)")});
  std::string text;
  for (size_t i = 0; i + 1 < m.log.size(); i += 2) text += static_cast<char>(std::stoi(m.log.substr(i, 2), nullptr, 16));
  m.log = text;
  return m;
}

// One member of an answer archive, unpacked by Squale into a fresh folder.
inline std::string UnpackedAnswer(const std::string& archive, const std::string& member) {
  platform::module::Library squale("Squale.dll");
  auto uncompress = squale.Function<HlUnCompressFunction>("HlUnCompress");
  const std::string out = archive + ".unpacked";
  if (!uncompress || !platform::fs::CreateDirectories(out) || !uncompress(archive.c_str(), out.c_str(), 102)) return "<not unpacked>";
  std::string bytes;
  if (!platform::fs::ReadWholeFile(out + "\\" + member, bytes)) return "<missing>";
  return bytes;
}

}  // namespace velmora::examscreen::test
