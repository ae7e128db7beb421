// The paper formats checked against an independent reader and writer
// (tests/peers/paper/paper_struct.py, Python's struct module): both read
// each other's files identically.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "foundation/paper/exam_paper.h"
#include "foundation/paper/paper_records.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace foundation {
namespace {

namespace fsys = std::filesystem;
using velmora::test::PaperDescription;

std::string Hex(const void* data, size_t size) {
  return velmora::test::Hex({static_cast<const char*>(data), size});
}

// Works on a copy, so the file bytes in hand stay scrambled and other slices can still be taken
// from them.
std::string Unscrambled(const std::string& bytes, size_t at, size_t size, uint8_t key) {
  std::string part = bytes.substr(at, size);
  ScrambleBytes(part.data(), part.size(), key);
  return part;
}

// The same canonical dump as the Python peer's, from the C++ records.
std::string DumpPaper(const fsys::path& folder, uint8_t key) {
  const std::string sysmenu = velmora::test::ReadFile(folder / "SysMenu.tts");
  const std::string kssj = velmora::test::ReadFile(folder / "KSSJ.TTS");
  auto u8 = [](const std::string& s, size_t at) { return reinterpret_cast<const uint8_t*>(s.data()) + at; };
  std::string out;
  auto line = [&](const std::string& l) { out += l + "\n"; };
  line("head " + Hex(Unscrambled(kssj, 0, kKsHeadSize, key).data(), kKsHeadSize));
  const int32_t n = ReadInt32(u8(sysmenu, 0));
  line("sysmenu count=" + std::to_string(n));
  for (int32_t i = 0; i < n; ++i) {
    uint8_t raw[kSysMenuRecordSize];
    std::memcpy(raw, u8(sysmenu, static_cast<size_t>(SysMenuRecordOffset(i))), sizeof raw);
    // The key covers kSysMenuScrambledBytes, a count of its own rather than the record size, and
    // must come off before DecodeSysMenuRecord, which takes plain bytes.
    ScrambleBytes(raw, kSysMenuScrambledBytes, key);
    SysMenuRecord r = DecodeSysMenuRecord(raw);
    const std::string idx = std::to_string(i);
    // The name goes out as all 32 bytes in hex, so bytes after its NUL are compared with the
    // peer's as well, and the dump does not depend on a text encoding.
    line("category " + idx + " name=" + Hex(r.name, 32) + " type=" + std::to_string(r.type) +
         " kind=" + std::to_string(r.subKind) + " offset=" + std::to_string(r.offset));
    const size_t block = static_cast<size_t>(r.offset);
    if (IsListCategory(r.type)) {
      const int32_t count = ReadInt32(u8(kssj, block));
      line("list " + idx + " count=" + std::to_string(count) + " score=" + Hex(u8(kssj, block + 4), 10));
      for (int32_t j = 0; j < count; ++j) {
        QuestionRecord q;
        std::memcpy(q.bytes.data(), u8(kssj, static_cast<size_t>(QuestionRecordOffset(r.offset, j))), q.bytes.size());
        uint8_t cand[kAnswerSlots], stdd[kAnswerSlots];
        for (size_t k = 0; k < kAnswerSlots; ++k) {
          // The answer slots are unscrambled one at a time because they are read through
          // accessors; score and tag in the same record are dumped as stored.
          cand[k] = q.candidateByte(k) ^ key;
          stdd[k] = q.standardByte(k) ^ key;
        }
        // textOffset counts from the start of KSSJ.TTS, not from the record, so the text is cut
        // straight from the file.
        std::string text =
            Unscrambled(kssj, static_cast<size_t>(q.textOffset()), static_cast<size_t>(q.textLength()), key);
        line("question " + idx + " " + std::to_string(j) + " offset=" + std::to_string(q.textOffset()) +
             " length=" + std::to_string(q.textLength()) + " slots=" + std::to_string(q.slotCount()) + " candidate=" +
             Hex(cand, 10) + " standard=" + Hex(stdd, 10) + " elective=" + std::to_string(q.electiveMark()) +
             " sub=" + std::to_string(q.subIndex()) + " score=" + Hex(&q.bytes[140], 10) +
             " tag=" + Hex(&q.bytes[150], 32) + " text=" + Hex(text.data(), text.size()));
      }
    } else if (r.type == kCategoryOperation) {
      // An operation category has a single head with its text right behind it, so there is no
      // count and no question loop; the head is plain and only the text is scrambled.
      OperationQuestionHead h = DecodeOperationHead(u8(kssj, block));
      std::string text = Unscrambled(kssj, block + kOperationHeadSize, static_cast<size_t>(h.textLength), key);
      line("operation " + idx + " length=" + std::to_string(h.textLength) + " score=" + Hex(u8(kssj, block + 4), 10) +
           " topic=" + std::to_string(h.topicIndex) + " sub=" + std::to_string(h.subIndex) +
           " tag=" + Hex(u8(kssj, block + 22), 32) + " text=" + Hex(text.data(), text.size()));
    }
  }
  // The file size catches bytes that no record points to: a file with a longer tail could match on
  // every other line.
  line("size kssj=" + std::to_string(kssj.size()));
  return out;
}

std::string PeerScript() { return (velmora::test::SourceDir() / "tests/peers/paper/paper_struct.py").string(); }

// EXPECT is used because a function that returns a value cannot hold a fatal ASSERT; a failed run
// is recorded and the caller gets whatever output there was.
std::string PeerDump(const fsys::path& folder, int key) {
  std::string out;
  EXPECT_EQ(
      velmora::test::Run({velmora::test::Python(), PeerScript(), "dump", folder.string(), std::to_string(key)}, &out),
      0);
  return out;
}

void PeerWrite(const std::string& dump, const fsys::path& folder, int key, const fsys::path& scratch) {
  velmora::test::WriteFile(scratch, dump);
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript(), "write", scratch.string(), folder.string(),
                                std::to_string(key)}),
            0);
}

// A paper at the edges of the record tables.
PaperDescription EdgePaper() {
  using velmora::test::PaperBlank;
  using velmora::test::PaperCategory;
  using velmora::test::PaperQuestion;
  PaperDescription p;
  // 31 characters and a NUL fill the 32 bytes the head keeps for the id.
  p.candidateId = std::string(31, '9');
  // 19 characters, the most that KsHeadFlag keeps.
  p.examFlag = "ABCDEFGHIJKLMNOPQRS";
  // A negative number sets the high bytes too: it is stored as C0 1D FE FF.
  p.paperNumber = -123456;
  PaperQuestion single;
  single.text = "单选：世界上第一台电子计算机？&&G&&\r\n2";
  single.score = "1234567890";  // fills its ten bytes
  single.tag = std::string(31, 'T');
  single.standard = "B";
  single.candidate = "b";
  single.elective = 1;
  single.subIndex = -4;
  p.categories.push_back({std::string(31, 'N'), 0, 0, "9999999999", {single}});
  PaperQuestion multi;
  multi.text = "多选";
  multi.standard = "ACEGIJ";
  multi.candidate = "ACJ";
  p.categories.push_back({"多项选择题", 1, 3, "", {multi}});
  PaperQuestion program;
  program.text = "编程填空";
  program.blanks = {PaperBlank{"[HL]a[/HL]", "a"}, PaperBlank{"[HL]b[/HL]", ""}, PaperBlank{"[HL]c[/HL]", "x"}};
  p.categories.push_back({"编程题填空", 6, 0, "3", {program}});
  PaperQuestion net;
  net.text = "网络";
  net.blanks = {PaperBlank{"[HL]TCP/IP[/HL]", "tcp/ip"}};
  p.categories.push_back({"网络应用题", 7, 0, "1", {net}});
  PaperQuestion operation;
  operation.text = "操作\r\n&&D&&\r\n&5 OpenFile a.txt\r\n";
  operation.score = "12.5";
  operation.topicIndex = 9;
  operation.subIndex = 2;
  operation.tag = "OP";
  p.categories.push_back({"网页制作题", 4, 31, "", {operation}});
  PaperQuestion empty;
  // A category of this type must hold one question, so the empty case is a question with no text,
  // whose head has length 0 and nothing behind it.
  empty.text = "";
  p.categories.push_back({"Windows操作题", 4, 0, "", {empty}});
  p.categories.push_back({"判断题", 3, 0, "0", {}});
  return p;
}

PaperDescription SamplePaper() {
  PaperDescription p;
  std::string error;
  std::string text = velmora::test::ReadFile(velmora::test::SourceDir() / "samples/sample-paper.txt");
  EXPECT_TRUE(velmora::test::ParsePaperDescription(text, &p, &error)) << error;
  return p;
}

// Runs its tests on both papers, 0 being the edge paper and 1 the sample. root_ holds the drives:
// a folder made under drive('D') is the one CExamPaper opens by its D: path.
class PaperFormat : public ::testing::TestWithParam<int> {
 protected:
  PaperDescription Paper() const { return GetParam() == 0 ? EdgePaper() : SamplePaper(); }
  velmora::test::TempRoot root_;
};

// The dump carries the comparison: our files are dumped by both readers, then the peer builds its
// own files from that dump, so a difference in reading is told apart from one in writing.
TEST_P(PaperFormat, BothReadersReadTheSameAndBothWritersWriteTheSame) {
  const int key = 0xA7;
  const fsys::path ours = root_.drive('D') / "ours";
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), key, ours, &error)) << error;
  const std::string dump = DumpPaper(ours, key);
  ASSERT_EQ(PeerDump(ours, key), dump);

  const fsys::path theirs = root_.drive('D') / "theirs";
  PeerWrite(dump, theirs, key, root_.root() / "dump.txt");
  EXPECT_EQ(velmora::test::ReadFile(theirs / "SysMenu.tts"), velmora::test::ReadFile(ours / "SysMenu.tts"));
  EXPECT_EQ(velmora::test::ReadFile(theirs / "KSSJ.TTS"), velmora::test::ReadFile(ours / "KSSJ.TTS"));

  // Another key: the peer's files read back to the same paper here.
  const fsys::path other = root_.drive('D') / "other";
  // The dump holds unscrambled values and no key, so the same dump can be written under a
  // different key.
  PeerWrite(dump, other, 0x3C, root_.root() / "dump.txt");
  EXPECT_EQ(DumpPaper(other, 0x3C), dump);
  EXPECT_NE(velmora::test::ReadFile(other / "KSSJ.TTS"), velmora::test::ReadFile(ours / "KSSJ.TTS"));
}

// The expected values come from the description, not from a dump, so an error shared by DumpPaper
// and the peer could still show up here.
TEST_P(PaperFormat, ThePaperReaderReadsThePeersFiles) {
  const PaperDescription paper = Paper();
  const fsys::path ours = root_.drive('D') / "ours";
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, 0xA7, ours, &error)) << error;
  const fsys::path theirs = root_.drive('D') / "theirs";
  PeerWrite(DumpPaper(ours, 0xA7), theirs, 0x3C, root_.root() / "dump.txt");

  CExamPaper reader;
  ASSERT_TRUE(reader.Open(0x3C, "D:\\theirs"));
  int count = 0;
  ASSERT_TRUE(reader.GetSysmenuCount(&count));
  ASSERT_EQ(count, static_cast<int>(paper.categories.size()));
  KSHEAD head;
  ASSERT_TRUE(reader.GetKSHEAD(&head));
  EXPECT_EQ(std::string(head.candidateId), paper.candidateId);
  EXPECT_EQ(std::string(head.examFlag), paper.examFlag);
  EXPECT_EQ(head.paperNumber, paper.paperNumber);
  for (int i = 0; i < count; ++i) {
    const auto& cat = paper.categories[static_cast<size_t>(i)];
    SysMenuRecord r;
    ASSERT_TRUE(reader.GetSysmenu(i, &r));
    EXPECT_EQ(std::string(r.name), cat.name);
    EXPECT_EQ(r.type, cat.type);
    EXPECT_EQ(r.subKind, cat.kind);
    int questions = 0;
    ASSERT_TRUE(reader.GetQuestionCount(i, &questions));
    EXPECT_EQ(questions, static_cast<int>(cat.questions.size()));
    if (cat.type == 2 || cat.type >= 5) continue;  // only counted by the client's reader
    for (int j = 0; j < questions; ++j) {
      const auto& q = cat.questions[static_cast<size_t>(j)];
      std::string tag, section;
      ASSERT_TRUE(reader.GetQuestion_Info(i, j, &tag));
      EXPECT_EQ(tag, q.tag);
      CSectionText sections;
      // The expected sections come from CSectionText on the original text, so this checks that the
      // text arrives intact through GetQuestion_Info, not how CSectionText splits it.
      sections.SetText(q.text.c_str());
      for (char key : {'D', 'G', 'X', 'Z'}) {
        // The call must succeed for a text without that section too, such as the edge paper's
        // two-character multiple-choice text.
        ASSERT_TRUE(reader.GetQuestion_Info(i, j, key, &section));
        EXPECT_EQ(section, sections.FindItem(key));
      }
      if (cat.type != kCategoryOperation) {
        std::string letters;
        ASSERT_TRUE(reader.GetChoiceQuizResult(i, j, &letters));
        EXPECT_EQ(letters.size(), 10u);
      }
    }
  }
}

TEST_P(PaperFormat, ThePeerReadsWhatThePaperWriterChanged) {
  const fsys::path folder = root_.drive('D') / "ks";
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), 0x11, folder, &error)) << error;
  const std::string before = PeerDump(folder, 0x11);

  CExamPaper writer;
  ASSERT_TRUE(writer.Open(0x11, "D:\\ks"));
  int choice = -1;
  int count = 0;
  ASSERT_TRUE(writer.GetSysmenuCount(&count));
  for (int i = 0; i < count && choice < 0; ++i) {
    SysMenuRecord r;
    ASSERT_TRUE(writer.GetSysmenu(i, &r));
    int n = 0;
    // Only these types are tried, and only with a question in them; the edge paper's type 3
    // category is empty and could not take an answer. The type test comes first, so other
    // categories are not counted.
    if ((r.type == 0 || r.type == 1 || r.type == 3) && writer.GetQuestionCount(i, &n) && n > 0) choice = i;
  }
  ASSERT_GE(choice, 0);
  ASSERT_TRUE(writer.SetChoiceQuizResult(choice, 0, "CD"));
  // Zeroed so that the reserved bytes and the rest behind each copied string have known values in
  // the encoded head.
  KSHEAD head{};
  std::strcpy(head.candidateId, "考号0001");
  std::strcpy(head.examFlag, "flag");
  head.paperNumber = 42;
  ASSERT_TRUE(writer.SetKSHEAD(head));

  // The writer is still open, so both changes must already be in the files when the peer reads
  // them.
  const std::string after = PeerDump(folder, 0x11);
  uint8_t raw[kKsHeadSize];
  EncodeKsHead(head, raw);
  EXPECT_NE(after.find("head " + Hex(raw, sizeof raw) + "\n"), std::string::npos);
  const std::string prefix = "question " + std::to_string(choice) + " 0 ";
  size_t at = after.find(prefix);
  ASSERT_NE(at, std::string::npos);
  size_t cand = after.find("candidate=", at);
  // The label is 10 characters long, so + 10 is the first hex digit; two slots take four digits, C
  // being 43 and D 44.
  EXPECT_EQ(after.substr(cand + 10, 4), "4344");  // "CD"
  EXPECT_EQ(DumpPaper(folder, 0x11), after);
  EXPECT_NE(before, after);
}

INSTANTIATE_TEST_SUITE_P(Papers, PaperFormat, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Edges" : "Sample"; });

// Messages are compared whole, so their wording and the line number, counted from 1, are both
// fixed here. An unclosed text block is reported at the line that opens it, 3 in the third case,
// not at the end of the text.
TEST(PaperDescriptionText, ReportsTheLineOfAMistake) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"question\n", "line 1: question outside a category"},
      {"category x\n  type = two\n", "line 2: not a number: two"},
      {"category x\nquestion\n  text <<END\nabc\n", "line 3: no closing END"},
      {"paper\n  colour = red\n", "line 2: unknown key: colour"},
      {"  score = 1\n", "line 1: setting outside paper, category or question"},
      {"category x\n  type 4\n", "line 2: expected key = value"},
  };
  for (const auto& c : cases) {
    PaperDescription p;
    std::string error;
    EXPECT_FALSE(velmora::test::ParsePaperDescription(c.text, &p, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(PaperDescriptionText, WriterRefusesWhatTheFormatsCannotHold) {
  velmora::test::TempRoot root;
  PaperDescription p;
  // One more than fits: the 32-byte name field needs a byte for the NUL, so 31 is the limit, as
  // EdgePaper uses.
  p.categories.push_back({std::string(32, 'n'), 0, 0, "", {}});
  std::string error;
  EXPECT_FALSE(velmora::test::WritePaperFolder(p, 1, root.drive('D') / "x", &error));
  // The name is made valid first, so that the second refusal comes from the missing question, as
  // the message then confirms.
  p.categories[0].name = "ok";
  p.categories[0].type = 4;
  EXPECT_FALSE(velmora::test::WritePaperFolder(p, 1, root.drive('D') / "x", &error));  // no question
  EXPECT_EQ(error, "a practical category holds one question: ok");
}

TEST(MakePaperTool, WritesTheBundledSamplePaper) {
  velmora::test::TempRoot root;
  const fsys::path folder = root.drive('D') / "sample";
  const std::string tool = (velmora::test::BinDir() / "velmora-make-paper").string();
  const std::string sample = (velmora::test::SourceDir() / "samples/sample-paper.txt").string();
  // Everything below reads what this first run wrote, so the two refused runs after it must leave
  // its files readable.
  ASSERT_EQ(velmora::test::Run({tool, sample, "90", folder.string()}), 0);
  EXPECT_NE(velmora::test::Run({tool, sample, "256", folder.string()}), 0);  // low byte 0
  EXPECT_NE(velmora::test::Run({tool, sample}), 0);

  CExamPaper paper;
  ASSERT_TRUE(paper.Open(90, "D:\\sample"));
  int total = 0;
  ASSERT_TRUE(paper.GetQuizTotalCount(&total));
  EXPECT_EQ(total, 10);
  EXPECT_EQ(paper.GetCZTCount(), 2);
  std::string rule;
  ASSERT_TRUE(paper.GetQuestion_Info(5, 0, 'D', &rule));
  // rfind from position 0 can match only at the start, so a result of 0 means that the section
  // begins with this rule.
  EXPECT_EQ(rule.rfind("&0 OpenFile ftplog.dat\r\n", 0), 0u);
  EXPECT_TRUE(fsys::is_directory(folder / "FTP" / "home"));
  EXPECT_TRUE(fsys::exists(folder / "hllstbin.Dat"));

  // The candidate's typed text, in the typing answer file the typing control
  // leaves, unscrambled here independently (key 90).
  const char* decoder =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert d[:2]==b'\\xff\\xfe'\n"
      "u=[x^90 for x in struct.unpack('<%dH'%((len(d)-2)//2),d[2:])]\n"
      "u=[(x&0xFF00)|((x&15)<<4)|((x&255)>>4) for x in u]\n"
      "sys.stdout.write(struct.pack('<%dH'%len(u),*u).decode('utf-16-le'))\n";
  // The script above checks the leading bytes FF FE, removes the key from each 16-bit unit and
  // swaps the two halves of its low byte: 0x004C becomes 0x0016, then 0x0061, the letter a. Key 90
  // is below 256, so the high byte is never changed.
  std::string text;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", decoder, (folder / "2010010001HZ.HLA").string()}, &text),
            0);
  // char8_t literals are UTF-8 whatever encoding the ordinary literals are compiled in, but
  // std::string does not take them directly, hence the cast.
  auto u8 = [](const char8_t* utf8) { return std::string(reinterpret_cast<const char*>(utf8)); };  // as Python prints
  EXPECT_EQ(text.rfind(u8(u8"&&准考证&&:2010010001&&标准答案&&:计算机是一种"), 0), 0u);
  EXPECT_NE(text.find(u8(u8"&&打字时间&&:600&&学生答案&&:计算机是一种")), std::string::npos);
  EXPECT_NE(text.find(u8(u8"存贮器、输入设备和输出设备五大部分组成&&剩余时间&&:140&&打字次数&&")), std::string::npos);
}

}  // namespace
}  // namespace foundation
