// Test fixture of the web-mail store: a fresh system root, a seed mailbox
// written by the independent Python peer (tests/peers/webmail), and that
// peer's reading of the file as a key -> value map (texts in GBK).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/xml/xml_mask.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"
#include "webmail/mail_store.h"

namespace webmail::testing {

inline std::string Peer() { return (velmora::test::SourceDir() / "tests/peers/webmail/mailbox_peer.py").string(); }
inline std::string MaskArg() { return std::to_string(foundation::kXmlFileMask); }

class MailboxTest : public ::testing::Test {
 protected:
  static constexpr const char* kWebFolder = "D:\\MAIL\\";
  static constexpr const char* kPath = "D:\\MAIL\\MailboxManger.xml";

  std::filesystem::path Native() const { return root_.drive('D') / "MAIL" / "MailboxManger.xml"; }

  void Seed(const std::string& encoding = "UTF-8") {
    std::filesystem::create_directories(Native().parent_path());
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "seed", Native().string(), MaskArg(), encoding}), 0);
  }

  // The peer's reading of the file; empty when it is no mailbox.
  std::map<std::string, std::string> Dump() {
    std::string out;
    std::map<std::string, std::string> map;
    if (velmora::test::Run({velmora::test::Python(), Peer(), "read", Native().string(), MaskArg()}, &out) != 0)
      return map;
    const std::string gbk = platform::text::Utf8ToGbkLossy(out);
    size_t start = 0;
    while (start < gbk.size()) {
      size_t end = gbk.find('\n', start);
      if (end == std::string::npos) end = gbk.size();
      const std::string line = gbk.substr(start, end - start);
      const size_t space = line.find(' ');
      map[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
      start = end + 1;
    }
    return map;
  }

  // Load, apply, save through an authoring store.
  void Apply(const std::function<void(CMailStore&)>& apply, MailStoreRights rights = MailStoreRights::kAuthoring) {
    CMailStore store(rights);
    ASSERT_EQ(store.Update(kPath, apply), MailboxSave::kSaved) << store.GetError();
  }

  velmora::test::TempRoot root_;
};

inline CLetter MakeLetter(const std::string& item, const std::string& to = "li@exam.cn") {
  CLetter l;
  l.item = item;
  l.collector = to;
  l.content = "正文";
  l.CC = "cc@exam.cn";
  l.MCC = "bcc@exam.cn";
  l.time = "24-05-09 08:00:00";
  l.sender = "某人";  // not written: the store's own letters are the candidate's
  l.read = "未读";
  return l;
}

}  // namespace webmail::testing
