// The exam screen's own hand-in tests, off screen and on a window system:
// the paper folder D:\KS of the suite's root (written from a description
// with the key 0x29), the dispatcher stand-in loaded by name with the
// count of its calls and leaving its marking log there, practice hours for candidate 0001, and the owner
// window that keeps the close codes the screen sends it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/link/client_messages.h"
#include "platform/qt/message_bus.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen::test {

class HandInScreenTest : public velmora::test::ExamScreenSuite {
 protected:
  static constexpr int kKey = 0x29;

  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    std::filesystem::remove_all(folder_);
    peer_ = root_->root() / "standin";
    std::filesystem::remove_all(peer_);
    std::filesystem::create_directories(peer_);
    setenv("VELMORA_QUILLON_STANDIN", peer_.c_str(), 1);
    velmora::test::WriteFile(peer_ / "logfolder", folder_.string());
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    std::strcpy(candidate_.ExamineeID, "0001");
    std::strcpy(candidate_.testflag, "T2014");
    std::strcpy(candidate_.StartTime, "08:00");
    std::strcpy(candidate_.EndTime, "09:30");
    owner_.resize(10, 10);
    ownerHandle_ = platform::ui::MessageBus::Attach(&owner_, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
      if (id == client::WM_CLIENT_CHILD_CLOSED) closed_.push_back(static_cast<int>(w));
      return platform::ui::LParam(1);
    });
  }
  void TearDown() override { platform::ui::MessageBus::Detach(ownerHandle_); }

  // The paper of the categories, for candidate 0001.
  void WritePaper(const std::vector<velmora::test::PaperCategory>& categories) {
    velmora::test::PaperDescription p;
    p.candidateId = "0001";
    p.categories = categories;
    p.files.push_back({"Temp.TTS", std::string(12, '\0')});
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, folder_, &error)) << error;
  }
  // A screen on the paper, not yet created, marking with the stand-in.
  std::unique_ptr<CExamScreenDlg> MakeScreen(bool practice, bool review) {
    auto screen = std::make_unique<CExamScreenDlg>(&owner_);
    screen->SetExamContext(settings_, candidate_, entry_, {});
    screen->SetPaperKey(kKey);
    screen->SetPracticeMode(practice);
    screen->SetReviewMode(review);
    screen->marking().dllName = "QuillonStandin.dll";
    return screen;
  }
  int StandinCalls() {
    return std::filesystem::exists(peer_ / "calls") ? std::atoi(velmora::test::ReadFile(peer_ / "calls").c_str()) : 0;
  }

  std::filesystem::path folder_, peer_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  platform::ui::WindowHandle ownerHandle_ = 0;
  std::vector<int> closed_;
};

}  // namespace velmora::examscreen::test
