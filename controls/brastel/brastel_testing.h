// Test fixture of the web-mail pages: the seed mailbox of the store's
// tests (written by the Python peer) under D:\MAIL\ with the exam domain,
// the module state reset, and a control logged in with the main page
// shown. T() gives a widget text as GBK, as the literals are.
#pragma once

#include <QApplication>

#include <fstream>
#include <memory>

#include "controls/brastel/brastel_ctrl.h"
#include "controls/brastel/demo_dlg.h"
#include "controls/brastel/mail_page.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"
#include "webmail/mailbox_testing.h"

namespace brastel::testing {

// Source texts are GBK already (the execution character set).
inline std::string G(const std::string& text) { return text; }
inline std::string T(const QString& text) { return platform::ui::ToGbk(text); }

class PagesTest : public webmail::testing::MailboxTest {
 protected:
  void SetUp() override { StartWith("UTF-8"); }
  void TearDown() override {
    control_.reset();
    platform::ui::DefaultSink().Clear();
  }

  void StartWith(const std::string& encoding, bool authoring = false) {
    control_.reset();
    Seed(encoding);
    Apply([](webmail::CMailStore& s) { s.SaveAccount("zhang", "haldenmail.com", "123"); });
    ResetModule();
    Module().authoring = authoring;
    platform::ui::DefaultSink().Clear();
    control_ = std::make_unique<CbrastelCtrl>(nullptr);
    control_->resize(1124, 700);
    ASSERT_EQ(control_->GetName("/D:/MAIL/login.html"), "haldenmail.com");
    ASSERT_TRUE(control_->account("zhang", "123"));
    control_->display();
    main_ = CbrastelCtrl::MainPage();
    ASSERT_NE(main_, nullptr);
  }

  template <typename Page>
  Page* Open(CDemoDlg::Kind kind) {
    main_->OpenPage(kind);
    return dynamic_cast<Page*>(main_->Page(kind));
  }
  std::string Text(CDemoDlg::Kind kind) const { return T(main_->folderButton(kind)->text()); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : platform::ui::DefaultSink().boxes()) texts.push_back(box.text);
    return texts;
  }
  std::string FileBytes() const {
    std::ifstream in(Native(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A file on drive C for attachments: its DOS path.
  std::string MakeFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(root_.drive('C') / "att");
    std::ofstream(root_.drive('C') / "att" / name, std::ios::binary) << bytes;
    return "C:\\att\\" + name;
  }

  std::unique_ptr<CbrastelCtrl> control_;
  CDemoDlg* main_ = nullptr;
};

}  // namespace brastel::testing
