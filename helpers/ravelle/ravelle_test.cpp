// Ravelle loaded by name, reading files written by an independent writer.
#include "helpers/ravelle/ravelle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "helpers/ravelle/typing_answer_file.h"
#include "platform/module/module.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;

// Gives the writer UTF-8 whatever the compiler's execution character set is. Plain literals with
// Chinese text are compared with GBK results below, so those rely on that set being GBK.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Calls the exports through pointers taken from the loaded library, as a real caller does, on
// files that a separate Python script writes. The tests pass the folder as "D:\KS\EXAM", while the
// fixture creates and fills it under the temporary root's drive d.
class RavelleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Ravelle.dll")) << library_.error();
    answer_ = library_.Function<GetSAnswerFunction>("GetSAnswer");
    time_ = library_.Function<GetSTimeFunction>("GetSTime");
    standard_ = library_.Function<GetBAnswerFunction>("GetBAnswer");
    ASSERT_TRUE(answer_ && time_ && standard_);
    fsys::create_directories(folder_);
  }
  // Texts in UTF-8, as the writer takes them.
  void Write(const std::string& key, const std::string& ticket, const std::string& standard, const std::string& typing,
             const std::string& answer, const std::string& remaining, const std::string& file = "") {
    // Naming the file apart from the ticket lets a test put one ticket's contents where another
    // ticket's file is looked for.
    auto path = folder_ / (file.empty() ? ticket + "HZ.HLA" : file);
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Writer(), path.string(), key, ticket, standard, typing,
                                  answer, remaining, "3"}),
              0);
  }
  // Takes the whole marked text as one string, so that markers can be left out or put in the wrong
  // order.
  void WriteRaw(const std::string& key, const std::string& text) {
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Writer(), (folder_ / "0001HZ.HLA").string(), key, "--raw",
                                  text}),
              0);
  }
  static std::string Writer() { return (velmora::test::SourceDir() / "helpers/ravelle/hla_writer.py").string(); }

  struct Answer {
    int32_t status, length;
    std::string text;
  };
  Answer Typed(const char* key, const char* ticket, const char* folder = "D:\\KS\\EXAM",
               int32_t size = kTypedAnswerBufferSize) {
    // Zeroed and one byte longer than the largest size passed, so it reads as an empty string when
    // the library writes nothing.
    std::vector<char> buffer(static_cast<size_t>(kTypedAnswerBufferSize) + 1, '\0');
    // A value no call returns, which shows that the length is stored on failures too.
    int32_t length = -7;
    int32_t status = answer_(key, ticket, folder, buffer.data(), &length, size);
    return {status, length, buffer.data()};
  }

  // Must stay above folder_, whose initializer uses it; members are built in order of declaration.
  velmora::test::TempRoot root_;
  fsys::path folder_ = root_.drive('d') / "KS" / "EXAM";
  platform::module::Library library_;
  GetSAnswerFunction answer_ = nullptr;
  GetSTimeFunction time_ = nullptr;
  GetBAnswerFunction standard_ = nullptr;
};

TEST_F(RavelleTest, ReadsTimeAnswerAndStandardText) {
  // The blanks, tab and CR LF around the sections must be trimmed before the texts are compared
  // and the numbers read.
  Write("93", "0001", U8(u8" 春眠不觉晓，处处闻啼鸟。 "), " 600 ", U8(u8"  春眠不觉晓， 处处闻啼鸟  \r\n"), "\t120 ");
  // As the dispatcher calls it: the paper key printed with %d, a zeroed buffer.
  Answer a = Typed("93", "0001");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.text, "春眠不觉晓， 处处闻啼鸟");  // GBK; inner blank kept
  // Eleven two-byte characters and one blank make 23 bytes.
  EXPECT_EQ(a.length, static_cast<int32_t>(std::strlen(a.text.c_str())));

  int32_t seconds = -1;
  EXPECT_EQ(time_("93", "0001", "D:\\KS\\EXAM\\", &seconds), 0);  // trailing "\" finds the same file
  EXPECT_EQ(seconds, 480);

  char* standard = standard_("93", "0001", "D:\\KS\\EXAM");
  EXPECT_STREQ(standard, "春眠不觉晓，处处闻啼鸟。");
  if (standard[0] != '\0') std::free(standard);
}

TEST_F(RavelleTest, MissingFileIsNoError) {
  // The filler proves that the buffer is not written. An empty answer also gives status 0 and
  // length 0, but it stores a zero in the first byte.
  std::vector<char> buffer(16, 'x');
  int32_t length = 5;
  EXPECT_EQ(answer_("93", "0002", "D:\\KS\\EXAM", buffer.data(), &length, 16), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(std::string(buffer.data(), 16), std::string(16, 'x'));
  int32_t seconds = 9;
  EXPECT_EQ(time_("93", "0002", "D:\\KS\\EXAM", &seconds), 0);
  EXPECT_EQ(seconds, 0);
  EXPECT_STREQ(standard_("93", "0002", "D:\\KS\\EXAM"), "");
}

TEST_F(RavelleTest, OtherTicketWrongKeyAndBrokenFiles) {
  // The name fits ticket 0001 and the key is right, so the ticket inside the file, 0009, is what
  // leads to -3.
  Write("93", "0009", "abc", "600", "abc", "100", "0001HZ.HLA");
  EXPECT_EQ(Typed("93", "0001").status, -3);
  int32_t seconds = 9;
  EXPECT_EQ(time_("93", "0001", "D:\\KS\\EXAM", &seconds), -3);
  EXPECT_EQ(seconds, 0);
  EXPECT_STREQ(standard_("93", "0001", "D:\\KS\\EXAM"), "");

  // Replaces the file with one of the right ticket, leaving the key as the one cause of the
  // failures below.
  Write("93", "0001", "abc", "600", "abc", "100");
  // Keys 93 and 94 differ by XOR 0x03, which the swap of half bytes turns into 0x30: each "&"
  // (0x26) reads as 0x16, and the first marker is not found.
  EXPECT_EQ(Typed("94", "0001").status, -4);  // wrong key: no markers
  EXPECT_EQ(time_("94", "0001", "D:\\KS\\EXAM", &seconds), -4);
  EXPECT_STREQ(standard_("94", "0001", "D:\\KS\\EXAM"), "");

  WriteRaw("93", U8(u8"&&准考证&&:0001&&标准答案&&:abc&&打字时间&&:600&&学生答案&&:abc&&剩余时间&&:100"));
  EXPECT_EQ(Typed("93", "0001").status, -4);  // no typing count marker
  // The parser looks for the standard text marker after the ticket marker, and here it stands
  // before it.
  WriteRaw("93", U8(u8"&&标准答案&&:abc&&准考证&&:0001&&打字时间&&:600&&学生答案&&:abc&&剩余时间&&:1&&打字次数&&"));
  EXPECT_EQ(Typed("93", "0001").status, -4);  // out of order

  // From nothing up to a byte-order mark with half a unit: none of these holds a complete unit, so
  // the parser gets an empty text.
  for (std::string bytes : {std::string(), std::string("\xff"), std::string("\xff\xfe"), std::string("\xff\xfe\x41")}) {
    velmora::test::WriteFile(folder_ / "0001HZ.HLA", bytes);
    Answer a = Typed("93", "0001");
    EXPECT_EQ(a.status, -4) << bytes.size();
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(a.text, "");
  }
}

TEST_F(RavelleTest, TextMustFitTheCallersBuffer) {
  std::string answer(100, 'a');
  Write("7", "0001", "s", "10", answer, "1");
  // 100 bytes and the zero fill 101 exactly, the smallest size that is accepted.
  EXPECT_EQ(Typed("7", "0001", "D:\\KS\\EXAM", 101).status, 0);
  EXPECT_EQ(Typed("7", "0001", "D:\\KS\\EXAM", 101).length, 100);

  // The real buffer is larger than the size passed, so a write past the stated 100 bytes would
  // show up as a changed filler.
  std::vector<char> buffer(200, 'x');
  int32_t length = 3;
  EXPECT_EQ(answer_("7", "0001", "D:\\KS\\EXAM", buffer.data(), &length, 100), -4);
  EXPECT_EQ(length, 100);  // the length it needs, without the zero
  EXPECT_EQ(std::string(buffer.data(), 200), std::string(200, 'x'));  // untouched
  EXPECT_EQ(answer_("7", "0001", "D:\\KS\\EXAM", buffer.data(), &length, 0), -4);
  EXPECT_EQ(answer_("7", "0001", "D:\\KS\\EXAM", nullptr, &length, 100), -4);

  // A typed text far longer than the dispatcher's buffer.
  std::string longText;
  // 6000 characters, 12000 bytes in GBK, against the dispatcher's 8192.
  for (int i = 0; i < 3000; ++i) longText += U8(u8"汉字");
  Write("7", "0001", "s", "10", longText, "1");
  Answer a = Typed("7", "0001");
  EXPECT_EQ(a.status, -4);
  EXPECT_EQ(a.text, "");
  ASSERT_EQ(a.length, 12000);  // GBK: two bytes a character
  // Asked again with the room it named, the whole text comes.
  std::vector<char> room(static_cast<size_t>(a.length) + 1, 'x');
  EXPECT_EQ(answer_("7", "0001", "D:\\KS\\EXAM", room.data(), &length, a.length + 1), 0);
  EXPECT_EQ(length, 12000);
  EXPECT_EQ(std::strlen(room.data()), 12000u);
  EXPECT_EQ(std::string(room.data(), 4), "\xBA\xBA\xD7\xD6");  // 汉字 in GBK
}

TEST_F(RavelleTest, MarkersTypedByTheCandidateStayInTheText) {
  // The typed markers carry 599 and the real remaining time is 120. Taking the typed one would cut
  // the text at "abc" and give 600 - 599 = 1 second instead of 480.
  Write("1200", "0001", "s", "600", U8(u8"abc&&剩余时间&&:599&&打字次数&&9 def"), "120");
  Answer a = Typed("1200", "0001");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.text, "abc&&剩余时间&&:599&&打字次数&&9 def");
  int32_t seconds = 0;
  EXPECT_EQ(time_("1200", "0001", "D:\\KS\\EXAM", &seconds), 0);
  EXPECT_EQ(seconds, 480);
}

TEST_F(RavelleTest, KeysAndCharactersOutsideGbk) {
  // Keys above one byte use their low 16 bits; signs as atol reads them.
  for (const char* key : {"70000", "-1", "65535"}) {
    // The emoji is two UTF-16 units, yet must come out as a single "?".
    Write(key, "0001", "s", "5", U8(u8"x😀y"), "2");
    Answer a = Typed(key, "0001");
    EXPECT_EQ(a.status, 0) << key;
    EXPECT_EQ(a.text, "x?y") << key;
  }
  EXPECT_EQ(ravelle::KeyValue("70000"), 70000 & 0xFFFF);
  EXPECT_EQ(ravelle::KeyValue(" 12abc"), 12);
  // The number is first held to 2147483647 (0x7FFFFFFF), whose low 16 bits are 0xFFFF.
  EXPECT_EQ(ravelle::KeyValue("99999999999"), 0xFFFF);  // clamped to the largest long
  EXPECT_EQ(ravelle::SectionNumber(u"99999999999"), INT32_MAX);
}

}  // namespace
