// The command table and the frame layouts, without sockets. The frames are
// checked against Python's struct module (an independent reader) in the
// emulator tests; here the decisions of every table row.
#include "client/link/link_commands.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/link/client_messages.h"
#include "client/link/link_frames.h"

namespace client {
namespace {

// One command and the decision expected for it. A null answerCode means no answer and post 0 means
// no message. wParam stays 0 where textPosted is set, because the decision only marks the text for
// posting and holds no pointer to it.
struct Row {
  int code;
  const char* text;
  const char* answerCode;
  const char* answerText;
  uint32_t post;
  bool textPosted;
  uintptr_t wParam;
};

// Runs each row through DecideCommand with udpLink false. Blank texts are listed beside filled
// ones, since 1202, 1210 and 5304 post only when something is left after trimming.
TEST(LinkCommands, EveryRowOfTheTcpTable) {
  const Row rows[] = {
      {1200, "COMM OK?", "5201", "COMM_OK!", 0, false, 0},
      {1201, "", nullptr, nullptr, WM_CLIENT_REPORT_STATE, false, 0},
      {1202, " 10.0.0.9 ", "5202", "IPCH_OK!", WM_CLIENT_SERVER_ADDRESS, true, 0},
      {1202, "   ", "5202", "IPCH_OK!", 0, false, 0},
      {1203, "", "5203", "GETA_OK!", WM_CLIENT_COLLECT_ANSWERS, false, 0},
      {1204, "", "5204", "BEGT_OK!", WM_CLIENT_OPEN_LOGIN, false, 0},
      {1205, "", "5205", "STOP_OK!", WM_CLIENT_STOP_EXAM, false, 0},
      {1206, "", "5206", "REST_OK!", WM_CLIENT_REBOOT, false, 0},
      {1207, "", "5207", "CLOS_OK!", WM_CLIENT_SHUT_DOWN, false, 0},
      {1210, "20260001", nullptr, nullptr, WM_CLIENT_RECOLLECT_ANSWERS, true, 0},
      {1210, "", nullptr, nullptr, 0, false, 0},
      {1502, "exam,,123", nullptr, nullptr, WM_CLIENT_VERSION_REPLY, true, 0},
      {1502, "VERERR", nullptr, nullptr, WM_CLIENT_CHILD_CLOSED, false, 400},
      {1502, " VERERR 5.0", nullptr, nullptr, WM_CLIENT_CHILD_CLOSED, false, 400},
      {5201, "", nullptr, nullptr, 0, false, 0},
      {5301, "", nullptr, nullptr, WM_CLIENT_HAND_UP_ACK, false, 0},
      {5304, "  FILE_PHOT_ERROR  ", nullptr, nullptr, WM_CLIENT_MISSING_FILE, true, 0},
      {5304, " ", nullptr, nullptr, 0, false, 0},
      {5305, " OK ", nullptr, nullptr, WM_CLIENT_MARK_CONFIRMED, false, 1},
      {5305, "NO", nullptr, nullptr, WM_CLIENT_MARK_CONFIRMED, false, 0},
      {1208, "", nullptr, nullptr, 0, false, 0},
      {9999, "WHO", nullptr, nullptr, 0, false, 0},
      {0, "", nullptr, nullptr, 0, false, 0},
  };
  for (const Row& r : rows) {
    // Names the row in a failure message, as all rows share the same checks.
    SCOPED_TRACE(std::to_string(r.code) + " '" + r.text + "'");
    CommandAction a = DecideCommand(r.code, r.text, false);
    // EXPECT_STREQ takes null pointers: two nulls are equal, and a null against a text fails, so
    // rows without an answer need no branch here.
    EXPECT_STREQ(a.answerCode, r.answerCode);
    EXPECT_STREQ(a.answerText, r.answerText);
    // strlen must not be given a null pointer, so only rows with an answer are measured.
    if (r.answerText) {
      EXPECT_EQ(std::strlen(r.answerText), 8u);
    }
    EXPECT_EQ(a.post, r.post);
    EXPECT_EQ(a.posted == PostedText::kText, r.textPosted);
    EXPECT_EQ(a.wParam, r.wParam);
  }
  // Row has no column for the idle flag or the trimmed text, so both are checked apart.
  EXPECT_TRUE(DecideCommand(1200, "", false).answerWhenIdle);
  EXPECT_EQ(DecideCommand(5304, "  FILE_PHOT_ERROR  ", false).text, "FILE_PHOT_ERROR");
}

TEST(LinkCommands, ShowMessageTakesTheRestAndPostsNothing) {
  CommandAction a = DecideCommand(1502, "SHOWMSG请稍候", false);
  EXPECT_TRUE(a.showMessage);
  EXPECT_EQ(a.message, "请稍候");
  EXPECT_EQ(a.post, 0u);
  // The prefix alone still asks for a box, with an empty message.
  a = DecideCommand(1502, "SHOWMSG", false);
  EXPECT_TRUE(a.showMessage);
  EXPECT_EQ(a.message, "");
}

TEST(LinkCommands, TheDiscoveryLinkTakesOnly1202AndAnswersNothing) {
  // The text "x" is not empty, so the silence comes from the udpLink flag and not from a missing
  // text. Without the flag, 1203 for one would both answer and post.
  for (int code : {1200, 1203, 1204, 1206, 1502, 5305}) {
    CommandAction a = DecideCommand(code, "x", true);
    EXPECT_EQ(a.post, 0u) << code;
    EXPECT_EQ(a.answerCode, nullptr) << code;
  }
  CommandAction a = DecideCommand(1202, " 192.168.1.5 ", true);
  EXPECT_EQ(a.post, WM_CLIENT_SERVER_ADDRESS);
  EXPECT_EQ(a.text, "192.168.1.5");
  EXPECT_EQ(a.answerCode, nullptr);
  EXPECT_EQ(DecideCommand(1202, "", true).post, 0u);
}

// Reading stops at the first character that is no digit, so "12A4" gives 12 and "A204" gives 0. A
// leading blank is skipped and a minus sign counts.
TEST(LinkFrames, CodesAreReadAsTheirLeadingDigits) {
  struct {
    const char* code;
    int value;
  } cases[] = {{"1204", 1204}, {"12A4", 12}, {"A204", 0}, {"5", 5}, {"", 0}, {" 120", 120}, {"-120", -120}};
  for (auto& c : cases) {
    std::string frame = BuildCommFrame(c.code, "t");
    EXPECT_EQ(ParseCommFrame(frame.data(), frame.size()).code, c.value) << c.code;
  }
  // The magic is not tested: any frame that is not FILE is a command.
  std::string frame = BuildCommFrame("1203", "");
  // Overwrites the four magic bytes only; the code behind them is still read.
  std::memcpy(frame.data(), "XXXX", 4);
  EXPECT_EQ(ParseCommFrame(frame.data(), frame.size()).code, 1203);
  EXPECT_FALSE(IsFileFrame(frame.data(), frame.size()));
}

// Eight bytes, magic and code, stand before the text. A frame cut to 20 bytes therefore leaves 12
// of text, and one cut to 6 leaves only the digits "12" of the code.
TEST(LinkFrames, TextsAreBoundedByTheFrame) {
  std::string longText(2000, 'x');
  std::string frame = BuildCommFrame("1210", longText);
  ASSERT_EQ(frame.size(), kFrameSize);
  EXPECT_EQ(ParseCommFrame(frame.data(), frame.size()).text, std::string(1032, 'x'));
  // A short datagram: only its own bytes are read.
  EXPECT_EQ(ParseCommFrame(frame.data(), 20).text, std::string(12, 'x'));
  EXPECT_EQ(ParseCommFrame(frame.data(), 6).code, 12);
  // The explicit length 5 keeps the zero byte inside the string; the parsed text ends at that
  // byte.
  std::string withZero = BuildCommFrame("1303", std::string("ab\0cd", 5));
  EXPECT_EQ(ParseCommFrame(withZero.data(), withZero.size()).text, "ab");
}

// The length is stored with its lowest byte first, so 0x01020304 becomes 04 03 02 01 at offset 8,
// between the kind and the target.
TEST(LinkFrames, FileHeaderLayout) {
  std::string frame;
  ASSERT_TRUE(BuildFileHeader("6001", 0x01020304, "D:\\KS\\a.tts", frame));
  ASSERT_EQ(frame.size(), kFrameSize);
  EXPECT_EQ(frame.substr(0, 8), "FILE6001");
  EXPECT_EQ(frame.substr(8, 4), std::string("\x04\x03\x02\x01", 4));
  FileHeader h = ParseFileHeader(frame.data());
  EXPECT_EQ(h.kind, 6001);
  EXPECT_EQ(h.length, 0x01020304);
  EXPECT_EQ(h.target, "D:\\KS\\a.tts");
  ASSERT_TRUE(BuildFileHeader("SCRL", 5, "x", frame));
  EXPECT_EQ(ParseFileHeader(frame.data()).kind, 0);  // the receiver reads letters as 0
  // A target of 1027 bytes is the longest accepted; one byte more makes the build fail instead of
  // cutting the path.
  EXPECT_FALSE(BuildFileHeader("QUIZ", 0, std::string(1028, 'p'), frame));
  EXPECT_TRUE(BuildFileHeader("QUIZ", 0, std::string(1027, 'p'), frame));
  // The sender's kinds come from letters in either case, while a type written in digits gives 0.
  EXPECT_EQ(SendingFileKind("scrl"), 7001);
  EXPECT_EQ(SendingFileKind("Quiz"), 7002);
  EXPECT_EQ(SendingFileKind("6001"), 0);
}

// The request has fixed places: the kind at 0, the name at 4, the target at 264 and a closing zero
// at 392, which makes 4 + 260 + 128 + 1 = 393 bytes.
TEST(LinkFrames, FileRequestText) {
  std::string text = BuildFileRequest(6001, "KS0001.HLC", "D:\\KS\\");
  ASSERT_EQ(text.size(), 393u);
  EXPECT_EQ(text.substr(0, 4), "6001");
  EXPECT_EQ(std::string(text.c_str() + 4), "KS0001.HLC");
  EXPECT_EQ(std::string(text.c_str() + 264), "D:\\KS\\");
  EXPECT_EQ(text[392], '\0');
  // Overlong texts are cut to one byte less than their fields, 259 and 127, so each keeps a
  // terminating zero and the name cannot run into the target.
  std::string cut = BuildFileRequest(6002, std::string(400, 'n'), std::string(400, 't'));
  EXPECT_EQ(std::string(cut.c_str() + 4).size(), 259u);
  EXPECT_EQ(std::string(cut.c_str() + 264).size(), 127u);
}

}  // namespace
}  // namespace client
