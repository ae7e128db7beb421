// The form text, the code text and the section finders on a form saved as
// GBK by python3's codec, and a form of 100,000 controls.
#include "graders/programs/calvone/vb_form_text.h"

#include <gtest/gtest.h>

#include "graders/programs/calvone/calvone_testkit.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace calvone {
namespace {

TEST(VbFormText, SectionsOfTheForm) {
  const std::string form = MakeFormText(test::Form());
  EXPECT_EQ(form.find(' '), std::string::npos);
  EXPECT_EQ(form.find('"'), std::string::npos);
  EXPECT_NE(form.find("BEGINVB.COMMANDBUTTONCOMMAND1\r\n"), std::string::npos);

  const std::string sub = FindSubSection(form, "COMMAND1_CLICK()");
  EXPECT_EQ(sub.substr(0, 21), "SUBCOMMAND1_CLICK()\r\n");
  EXPECT_EQ(sub.substr(sub.size() - 6), "ENDSUB");
  EXPECT_NE(sub.find("FORI=1TO3"), std::string::npos);
  EXPECT_EQ(sub.find("COMMAND2"), std::string::npos);

  const std::string control = FindControlSection(form, "COMMAND1");
  EXPECT_EQ(control.substr(0, 29), "BEGINVB.COMMANDBUTTONCOMMAND1");
  EXPECT_EQ(control.substr(control.size() - 5), "\r\nEND");
  EXPECT_NE(control.find("CAPTION=OK\r\n"), std::string::npos);
  EXPECT_EQ(control.find("COMMAND2"), std::string::npos);

  // The name must end its line at its first occurrence.
  EXPECT_EQ(FindSubSection(form, "COMMAND1_CLICK"), "");
  EXPECT_EQ(FindSubSection(form, "COMMAND9_CLICK()"), "");
  EXPECT_EQ(FindControlSection(form, "COMMAND"), "");
  EXPECT_EQ(FindControlSection(form, ""), "");
  // Text1 first occurs as the control's name, at the end of its line.
  EXPECT_NE(FindControlSection(form, "TEXT1").find("TEXT=0"), std::string::npos);
}

TEST(VbFormText, CodeTextAfterTheFirstDim) {
  EXPECT_EQ(CutCodeText(test::Form()),
            "\n    For i = 1 To 3\r\n        MyObject.PRINT i\r\n    Next i\r\n    MsgBox \"完成\"\r\n");
  // Without a Dim the code starts after the procedure's header line.
  EXPECT_EQ(CutCodeText("Private Sub A()\r\nx = 1\r\nEnd Sub\r\n"), "\nx = 1\r\n");
  // Without "Private Sub" the header search starts at the beginning.
  EXPECT_EQ(CutCodeText("Sub A()\r\nDim x\r\nx = 1\r\nEnd Sub"), "\nx = 1\r\n");
  EXPECT_EQ(CutCodeText("no line feed"), "");
  // Without "End Sub" the body runs to the end.
  EXPECT_EQ(CutCodeText("Private Sub A()\nDim x\nx = 1\n"), "\nx = 1\n");
}

TEST(VbFormText, PickRowSkipsEmptyRows) {
  struct Row {
    const char* text;
    int n;
    bool ok;
    const char* row;
  };
  const Row rows[] = {
      {"A\r\n\r\n\r\nB\r\n\r\nC\r\n", 2, true, "B"},
      {"\r\n\r\nA\r\nB\r\n", 1, true, "A"},
      {"A\r\nB\r\nC", 3, false, ""},
      {"A\r\nB\r\nC", 2, true, "B"},
      {"A\r\n", 0, true, ""},
      {"A\r\n", -3, true, ""},
      {"", 0, false, ""},
      {"A\r\nB\r\n", 5, false, ""},
  };
  for (const Row& r : rows) {
    std::string row = "unchanged";
    EXPECT_EQ(PickRow(r.text, r.n, row), r.ok) << r.text << " " << r.n;
    if (r.ok) {
      EXPECT_EQ(row, r.row);
    }
  }
}

TEST(VbFormText, GbkFileWrittenByPython) {
  velmora::test::TempRoot root;
  const auto path = root.root() / "Form1.frm";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys; open(sys.argv[1], 'wb').write('Begin VB.Label Label1\\r\\n   Caption = "
                                "\"\\u7ed3\\u679c abc\"\\r\\nEnd\\r\\n'.encode('gbk'))",
                                path.string()}),
            0);
  const std::string form = MakeFormText(velmora::test::ReadFile(path));
  const std::string control = FindControlSection(form, "LABEL1");
  const auto* utf8 = reinterpret_cast<const char*>(u8"BEGINVB.LABELLABEL1\r\nCAPTION=\u7ed3\u679cABC\r\nEND");
  EXPECT_EQ(platform::text::GbkToUtf8(control).value_or("?"), utf8);
  EXPECT_NE(control.find("CAPTION=结果ABC\r"), std::string::npos);  // the GBK literal of the sources
}

TEST(VbFormText, HundredThousandControls) {
  std::string form = "VERSION 5.00\r\nBegin VB.Form Form1\r\n";
  for (int i = 0; i < 100000; ++i) {
    form += "   Begin VB.CommandButton Command" + std::to_string(i) + "\r\n      Caption = \"B" +
            std::to_string(i) + "\"\r\n   End\r\n";
  }
  form += "End\r\n";
  const std::string text = MakeFormText(form);
  const std::string last = FindControlSection(text, "COMMAND99999");
  EXPECT_EQ(last, "BEGINVB.COMMANDBUTTONCOMMAND99999\r\nCAPTION=B99999\r\nEND");
  EXPECT_EQ(FindControlSection(text, "COMMAND100000"), "");
  std::string row;
  EXPECT_TRUE(PickRow(text, 300002, row));
  EXPECT_EQ(row, "END");
}

}  // namespace
}  // namespace calvone
