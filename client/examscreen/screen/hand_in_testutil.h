// Shared by the hand-in tests against the exam-site database: a paper of
// two web-page questions (10 points each) in "D:\KS\0001" under a fresh
// system root and the candidate's answers to them; the readers of what the
// hand-in stored are in stored_mark_testutil.h. Each test program makes its
// own application (qt_app.h): off screen, or on a window system.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/db/exam_site_records.h"
#include "client/examscreen/screen/stored_mark_testutil.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen::test {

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
  // The exam site's rows of the paper: its settings (no option set), the
  // candidate 0001 working since the start of a day-long slot, the server
  // time 09:00.
  static std::string SiteRows() {
    return "insert into testenvset set ExamID='" + std::string(kFlag) +
           "', PaperFolder='D:\\\\KS\\\\0001', EnvText16='PAPER-07', EnvValue9=0, TestSets='" + std::string(30, '0') +
           "', patchversion='0';"
           "insert into studentinfo set testflag='" + kFlag +
           "', ExamineeID='0001', ExamineeName='考生', ExamDate='2026-12-14', StartTime='08:00', EndTime='23:59', "
           "TestCCID='3', CurrCode=1, Code=0, ProNum=5, TestID=1, TestNum=2, delay=0;"
           "insert into systemstate values ('002', '20261214090000')";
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

}  // namespace velmora::examscreen::test
