// Shared by the login dialog's tests: a login dialog that records its
// messages, confirms every candidate and sees no Internet unless told to
// probe for real, and the paper of three categories that the paper-step
// tests send (a choice list of two, a true/false list, a Word operation
// question and its file).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/app/login_dlg.h"
#include "tests/fixtures/paper/paper_fixture.h"

namespace client::test {

class RecordingLoginDlg : public CLoginDlg {
 public:
  void ShowLoginMessage(const std::string& text) override { messages.push_back(text); }
  int RunLoginConfirm(const EnvRuleInfo&, const StudentInfoRecord&, const ElectModRecord&,
                      const std::string&) override {
    return 1;
  }
  bool InternetReachable() override { return realProbe && CLoginDlg::InternetReachable(); }
  std::vector<std::string> messages;
  bool realProbe = false;
};

inline velmora::test::PaperQuestion Q(std::string text, std::string tag, std::string standard = "") {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = std::move(tag);
  q.standard = std::move(standard);
  return q;
}

// Temp.TTS: 1128 bytes, the paper check text at offset 40.
inline std::string TempTts(const std::string& check) {
  std::string block(1128, '\0');
  block.replace(40, check.size(), check);
  return block;
}

// With a Temp.TTS holding `tempTtsCheck`, or without one.
inline velmora::test::PaperDescription ThreeCategories(const std::optional<std::string>& tempTtsCheck) {
  velmora::test::PaperDescription p;
  p.candidateId = "0000";
  velmora::test::PaperCategory a{"单项选择题", 0, 0, "2", {}};
  a.questions = {Q("{\\rtf1 first}&&H&&\r\nA\r\nB", "DX1", "B"), Q("second&&H&&\r\nA\r\nB", "DX2", "A")};
  velmora::test::PaperCategory b{"判断题", 3, 0, "1", {Q("judge", "PD1", "Y")}};
  velmora::test::PaperCategory c{"Word操作题", 4, 2, "", {Q("word&&Z&&\r\nWord", "OP1")}};
  p.categories = {a, b, c};
  if (tempTtsCheck) p.files.push_back({"Temp.TTS", TempTts(*tempTtsCheck)});
  p.files.push_back({"Word\\a.txt", "some words"});
  return p;
}

}  // namespace client::test
