// Shared by the hand-in tests against the exam-site database: a paper of
// two web-page questions (10 points each) in "D:\KS\0001" under a fresh
// system root, the candidate's answers to them, and readers of what the
// hand-in stored that do not use the client's code: the row through the
// mysql client, the score text through the cipher model
// (tests/peers/kestrin/kestrin_des.py), the results and the marking log
// unscrambled and summed by Python.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/db/exam_site_records.h"
#include "helpers/squale/squale.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen::test {

inline const bool kHandInApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

class HandInPaper {
 public:
  static constexpr const char* kFlag = "0123456789012345678";  // the paper fixture's test flag
  static constexpr const char* kFolder = "D:\\KS\\0001";
  static constexpr int kKey = 0x5A;
  static constexpr const char* kPaperCheck = "PAPER-07";  // Temp.TTS at 40 and EnvText16
  static constexpr double kExpectedTotal = 10.0;          // the first answer passes, the second fails

  // The paper folder and the controls the exam screen hosts.
  bool Write(std::string* why) {
    for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"}) {
      if (!platform::com::registerServer(file).ok()) {
        *why = std::string("cannot register ") + file;
        return false;
      }
    }
    const std::string rules = "打开(index.htm)\r\n&2 R::表格() 表格(边框粗细=1 行数=2)\r\n";
    velmora::test::PaperDescription paper = velmora::test::PracticalPaper(
        {{"网页制作题", 31, "WEB1", velmora::test::PracticalText("按要求制作网页。", rules, "WEB1")},
         {"网页制作题", 31, "WEB2", velmora::test::PracticalText("按要求制作网页。", rules, "WEB2")}});
    std::string temp(1128, '\0');
    temp.replace(40, std::strlen(kPaperCheck), kPaperCheck);
    paper.files.push_back({"Temp.TTS", temp});
    return velmora::test::WritePracticalPaper(paper, why);
  }
  static std::string PassingPage() { return "<html><body><table border=1><tr><td>a<tr><td>b</table></body></html>"; }
  static std::string FailingPage() { return "<html><body><table border=0><tr><td>a</table></body></html>"; }
  // The candidate's work: WEB1 right, WEB2 wrong.
  void AnswerQuestions() {
    for (auto [tag, page] : {std::pair{"WEB1", PassingPage()}, std::pair{"WEB2", FailingPage()}}) {
      const std::string folder = std::string(kFolder) + "\\" + tag;
      ASSERT_TRUE(platform::fs::CreateDirectories(folder));
      ASSERT_TRUE(platform::fs::WriteFileAtomic(folder + "\\index.htm", page));
    }
  }
  static EnvRuleInfo Settings() {
    EnvRuleInfo settings{};
    std::strcpy(settings.ExamID, kFlag);
    std::strcpy(settings.PaperFolder, kFolder);
    std::strcpy(settings.EnvText16, kPaperCheck);
    std::memset(settings.TestSets, '0', 30);
    return settings;
  }
  std::filesystem::path Native(const std::string& path) const { return *platform::fs::ToNative(path); }
  const velmora::test::TempRoot& root() const { return root_; }

 private:
  velmora::test::TempRoot root_;
};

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
