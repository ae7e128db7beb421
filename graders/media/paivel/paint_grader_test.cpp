// The Paint grader on answer files written by Python's struct module in the
// record layout (the font part as a Windows LOGFONT), against a table of
// rule texts; and the file and rule-text edge cases.
#include "graders/media/paivel/paint_grader.h"

#include <gtest/gtest.h>

#include "graders/media/paivel/paint_matching.h"
#include "graders/media/paivel/paint_rule_text.h"
#include "platform/fs/fs.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace paivel {
namespace {

constexpr const char* kFolder = "D:\\KS\\0001\\HT1";

// Writes the answer file from record lines
// "type id menu button fore back text x1 y1 x2 y2 height weight italic
//  underline face width height unit mode rotation hpull vpull hskew vskew"
// (texts "-" for empty), scrambled with the key byte; trailing bytes added.
constexpr const char* kPythonWriter = R"(
import struct, sys
path, key, tail = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = bytearray(b'H' * 52 + bytes([key]))
for line in sys.argv[4:]:
    f = line.split()
    n = lambda i: int(f[i], 0)
    txt = lambda i: b'' if f[i] == '-' else f[i].encode()
    xs = [n(7), n(9)] + [0] * 14
    ys = [n(8), n(10)] + [0] * 14
    rec = struct.pack('<7i128si16i16i', n(0), n(1), n(2), n(3), n(4), n(5), len(txt(6)), txt(6), 2, *xs, *ys)
    # LOGFONT: height, width, escapement, orientation, weight, italic,
    # underline, strike-out, charset, 4 precision bytes, face name.
    rec += struct.pack('<5i8B32s', n(11), 0, 0, 0, n(12), n(13), n(14), 0, 134, 0, 0, 0, 0, txt(15))
    rec += struct.pack('<9i', *[n(i) for i in range(16, 25)])
    assert len(rec) == 384
    out += bytes(b ^ key for b in rec)
out += b'\x07' * tail
open(path, 'wb').write(out)
)";

class PaintExam {
 public:
  PaintExam() {
    platform::fs::CreateDirectories(kFolder);
    previous_ = platform::ui::SetMessageSink(&boxes_);
  }
  ~PaintExam() { platform::ui::SetMessageSink(previous_); }
  void Answer(const std::vector<std::string>& records, int key = 0x5A, int tail = 0) {
    std::vector<std::string> argv{velmora::test::Python(), "-c", kPythonWriter,
                                  platform::fs::ToNative(std::string(kFolder) + "\\2")->string(), std::to_string(key),
                                  std::to_string(tail)};
    argv.insert(argv.end(), records.begin(), records.end());
    ASSERT_EQ(velmora::test::Run(argv), 0);
  }
  double Grade(const std::string& rule) { return GradePaint(rule.c_str(), kFolder); }
  platform::ui::RecordingSink boxes_;

 private:
  velmora::test::TempRoot root_;
  platform::ui::MessageSink* previous_ = nullptr;
};

// Record lines: a line tool use, a text tool use, an attributes dialog, a
// rotation, a menu command.
const std::string kLine = "2 624 0 0 0x000000 0xFFFFFF - 10 10 110 60 0 0 0 0 - 0 0 0 0 0 0 0 0 0";
const std::string kRightRed = "2 641 0 1 0x000000 0xFF0000 - 5 5 25 45 0 0 0 0 - 0 0 0 0 0 0 0 0 0";
const std::string kText = "2 622 0 0 0x0000FF 0 Hello 30 40 0 0 -12 700 1 0 arial 0 0 0 0 0 0 0 0 0";
const std::string kAttributes = "3 0 37683 0 0 0 - 0 0 0 0 0 0 0 0 - 640 480 1030 1080 0 0 0 0 0";
const std::string kRotate = "3 0 37680 0 0 0 - 0 0 0 0 0 0 0 0 - 0 0 0 0 1091 0 0 0 0";
const std::string kStretch = "3 0 37681 0 0 0 - 0 0 0 0 0 0 0 0 - 0 0 0 0 0 50 60 0 10";
const std::string kMenu = "1 0 37684 0 0 0 - 0 0 0 0 0 0 0 0 - 0 0 0 0 0 0 0 0 0";
const std::string kOrange = "2 623 0 0 0xFF8200 0 - 7 8 0 0 0 0 0 0 - 0 0 0 0 0 0 0 0 0";
const std::string kBrown = "2 623 0 0 0x804000 0 - 7 8 0 0 0 0 0 0 - 0 0 0 0 0 0 0 0 0";

TEST(PaintGrader, RuleTextsAgainstAnAnswerFile) {
  PaintExam exam;
  exam.Answer({kLine, kRightRed, kText, kAttributes, kRotate, kStretch, kMenu, kOrange});
  struct Case {
    const char* rule;
    double grade;
  } cases[] = {
      // The line's position: x2, y2 of an expected shape are its size.
      {"&40; commandtype=ttool; commandid=id_toolline; xpos1=10; ypos1=10; xpos2=100; ypos2=50; margin=0; "
       "forcolor=idcolor_one;",
       0.4},
      {"&40; commandtype=ttool; commandid=id_toolline; xpos1=10; ypos1=10; xpos2=99; ypos2=50; margin=0; "
       "forcolor=idcolor_one;",
       0.4 * 2 / 3},
      {"&40; commandtype=ttool; commandid=id_toolline; xpos1=12; ypos1=10; xpos2=99; ypos2=50; margin=2; "
       "forcolor=idcolor_two;",
       0.4 * 2 / 3},
      {"&40; commandtype=ttool; commandid=id_toolline; forcolor=idcolor_one;", 0.4},       // position not tested
      {"&40; commandtype=ttool; commandid=id_toolline; forcolor=idcolor_two; untestcolor=1;", 0.4},
      {"&40; commandtype=ttool; commandid=id_toolrect; forcolor=idcolor_one;", 0.2},       // tool, not colour
      {"&40; commandtype=ttool; commandid=id_toolellipse;", 0.0},                          // not used
      // Left button in red against the right button's background red.
      {"&50; commandtype=ttool; commandid=id_toolrect; lrbutton=0; forcolor=idcolor_twentyone; xpos1=5; ypos1=5; "
       "xpos2=20; ypos2=40;",
       0.5},
      // The text tool: face, size, weight, italic, text, colour, position.
      {"&70; commandtype=ttool; commandid=id_tooltext; fonttype=arial; fontsize=-12; bold=1; italic=1; text=hello; "
       "forcolor=idcolor_seventeen; xpos1=30; ypos1=40;",
       0.7},
      {"&70; commandtype=ttool; commandid=id_tooltext; underline=1; text=world; forcolor=idcolor_seventeen; "
       "untestcolor=1;",
       0.7 / 3},
      {"&70; commandtype=ttool; commandid=id_tooltext; bold=0; text=hello; untestcolor=1;", 0.7},  // weight untested
      // Dialogs: attributes (unit and colour mode), rotation, stretch.
      {"&90; commandtype=tdialog; menuordlgid=id_menuattribe; picwidth=640; picheight=480; unit=id_dlgpixel; "
       "colormode=id_colorradio;",
       0.9},
      {"&90; commandtype=tdialog; menuordlgid=id_menuattribe; picwidth=641; picheight=480; unit=id_dlgpixel; "
       "colormode=id_colorradio;",
       0.9 * 2 / 3},
      {"&90; commandtype=tdialog; menuordlgid=id_menuattribe; picwidth=1;", 0.9},  // nothing to test
      {"&30; commandtype=tdialog; menuordlgid=id_menurevote; revote=id_dlg180radio;", 0.3},
      {"&30; commandtype=tdialog; menuordlgid=id_menurevote; revote=id_dlg90radio;", 0.0},
      {"&30; commandtype=tdialog; menuordlgid=id_menuconcort; hpull=50; vpull=60; hcontort=0; vcontort=10;", 0.3},
      {"&30; commandtype=tdialog; menuordlgid=id_menuconcort; hpull=50; vpull=60; hcontort=1; vcontort=10;", 0.0},
      {"&30; commandtype=tdialog; menuordlgid=id_menureflect;", 0.0},
      {"&20; commandtype=tmenu; menuordlgid=id_menuclearpic;", 0.2},
      {"&20; commandtype=tmenu; menuordlgid=id_menurevote;", 0.0},
      // Palette positions: FF8200 is position 10 in table A, and so is the
      // constant idcolor_twelve.
      {"&10; commandtype=ttool; commandid=id_toolfill; forcolor=idcolor_twelve;", 0.1},
      {"&10; commandtype=ttool; commandid=id_toolfill; forcolor=16744448;", 0.1},  // FF8000: table B position 10
      // Sums: 60 + 40 fully matched, a weight of 150 capped, two records
      // served by one candidate record.
      {"&60; commandtype=tmenu; menuordlgid=id_menuclearpic; &40; commandtype=tdialog; menuordlgid=id_menurevote; "
       "revote=1091;",
       1.0},
      {"&150; commandtype=tmenu; menuordlgid=id_menuclearpic;", 1.0},
      {"&20; commandtype=tmenu; menuordlgid=id_menuclearpic; &30; commandtype=tmenu; menuordlgid=id_menuclearpic;",
       0.5},
      // Capitals grade alike; no "&" gives no record.
      {"&20; COMMANDTYPE=TMENU; MenuOrDlgId=ID_MENUCLEARPIC;", 0.2},
      {"commandtype=tmenu; menuordlgid=id_menuclearpic;", 0.0},
      // The last value needs a separator.
      {"&20; commandtype=tmenu; menuordlgid=id_menuclearpic", 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(exam.Grade(c.rule), c.grade, 1e-12) << c.rule;
  EXPECT_TRUE(exam.boxes_.boxes().empty());
}

TEST(PaintGrader, PaletteBAndTheSecondBrown) {
  PaintExam exam;
  exam.Answer({kBrown});  // 804000: table B position 11
  EXPECT_EQ(PalettePosition(0x804000), 11);
  EXPECT_EQ(PalettePosition(0xFF8200), 10);
  EXPECT_EQ(PalettePosition(0x123456), 0x123456);
  EXPECT_DOUBLE_EQ(exam.Grade("&10; commandtype=ttool; commandid=id_toolfill; forcolor=idcolor_twelve;"), 0.05);
}

TEST(PaintRuleText, TokenizerQuirks) {
  PaintRecordList r;
  ParsePaintRuleText("&10; text=hello world; fonttype=times new roman, countofchar=5;", r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, "world");
  EXPECT_EQ(r[0].faceName, "roman");
  EXPECT_EQ(r[0].countOfChar, 5);
  r.clear();
  // An invalid number is dropped; a value without its keyword fills the
  // keyword before; "openfile" takes a text; before the first "&" nothing.
  ParsePaintRuleText("xpos1=7; openfile a.bmp; &25; xpos1=12a; ypos1=3; 9; bold=2; italic=5; underline=0;", r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].weight, 25);
  EXPECT_EQ(r[0].x[0], 0);
  EXPECT_EQ(r[0].y[0], 9);
  EXPECT_EQ(r[0].fontWeight, 700);
  EXPECT_EQ(r[0].italic, 1);
  EXPECT_EQ(r[0].underline, 0);
  r.clear();
  // Long texts are cut to their fields; the last record needs a value.
  ParsePaintRuleText("&1; text=" + std::string(200, 'a') + "; fonttype=" + std::string(40, 'b') + "; &", r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text.size(), 127u);
  EXPECT_EQ(r[0].faceName.size(), 31u);
  r.clear();
  ParsePaintRuleText("&1;\r\nforcolor=idcolor_twentyone;\r\nbkcolor=255;", r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].foreColor, 20);
  EXPECT_EQ(r[0].backColor, 16);
}

TEST(PaintGrader, TheAnswerFile) {
  PaintExam exam;
  const std::string rule = "&20; commandtype=tmenu; menuordlgid=id_menuclearpic;";
  EXPECT_EQ(exam.Grade(rule), 0.0);  // no file "2": no message
  EXPECT_TRUE(exam.boxes_.boxes().empty());
  exam.Answer({kMenu}, 0xA7, 383);  // another key; a partial record after it
  EXPECT_DOUBLE_EQ(exam.Grade(rule), 0.2);
  exam.Answer({}, 0x5A, 0);
  EXPECT_EQ(exam.Grade(rule), 0.0);  // no candidate record
  platform::fs::WriteFileAtomic(std::string(kFolder) + "\\2", std::string(52, 'x'));
  EXPECT_EQ(exam.Grade(rule), 0.0);  // shorter than the header
  PaintRecordList records;
  ReadPaintAnswerFile(std::string(52 + 384, '\0'), records);
  EXPECT_TRUE(records.empty());
  // A "2" that cannot be read: the message, and 0.0.
  platform::fs::DeleteFile(std::string(kFolder) + "\\2");
  platform::fs::CreateDirectories(std::string(kFolder) + "\\2");
  EXPECT_EQ(exam.Grade(rule), 0.0);
  ASSERT_EQ(exam.boxes_.boxes().size(), 1u);
  EXPECT_EQ(exam.boxes_.boxes()[0].text, kCannotOpenAnswer);
  // The folder given with its backslash.
  EXPECT_EQ(GradePaint(rule.c_str(), "D:\\KS\\0001\\HT1\\"), 0.0);
}

TEST(PaintRecord, EncodeAndDecodeAgreeWithTheLayout) {
  PaintOperationRecord r;
  r.commandType = 2;
  r.commandId = kToolText;
  r.text = "abc";
  r.faceName = "simsun";
  r.fontHeight = -16;
  r.fontWeight = 700;
  r.italic = 1;
  r.x[1] = -5;
  r.skewV = 77;
  const std::string bytes = EncodePaintRecord(r);
  ASSERT_EQ(bytes.size(), kPaintRecordSize);
  EXPECT_EQ(bytes.substr(316, 7), std::string("simsun\0", 7));
  EXPECT_EQ(static_cast<uint8_t>(bytes[380]), 77);
  PaintOperationRecord back = DecodePaintRecord(bytes);
  EXPECT_EQ(back.text, "abc");
  EXPECT_EQ(back.faceName, "simsun");
  EXPECT_EQ(back.fontWeight, 700);
  EXPECT_EQ(back.x[1], -5);
  EXPECT_EQ(back.skewV, 77);
}

}  // namespace
}  // namespace paivel
