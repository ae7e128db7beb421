// The scope checks on pieces of the test form, each rule token parsed from
// a rule line as the grader receives it.
#include "graders/programs/calvone/vb_checks.h"

#include <gtest/gtest.h>

#include "graders/programs/calvone/calvone_testkit.h"
#include "graders/programs/calvone/vb_form_text.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace calvone {
namespace {

// Runs the checks over tables of rule lines, scopes and expected results. Line parses a rule and
// hands out its first token, which must stay with the Line that owns it, so the loops keep the
// Line alive through the check. Scopes come from the shared form text, cut by the section finders,
// or are written out in the form the finders would leave: upper case and without blanks.
struct Line {
  explicit Line(const char* text) { line.Parse(text, 1); }
  const CRuleScriptToken& Token() const { return *line.GetItem(0); }
  CRuleScriptLine line;
};

// Built on first use and shared by the tests. MakeFormText upper-cases and drops blanks and
// quotes, which is why the section names and expected scopes below are written that way.
const std::string& Form() {
  static const std::string form = MakeFormText(test::Form());
  return form;
}

TEST(VbChecks, SetAttribute) {
  const std::string command1 = FindControlSection(Form(), "COMMAND1");
  const std::string command2 = FindControlSection(Form(), "COMMAND2");
  struct Case {
    const char* rule;
    // Held by reference, so the strings named in the table must outlive it; the empty scope is a
    // named variable for the same reason.
    const std::string& scope;
    double result;
  };
  const std::string empty;
  // The 2/3 comes from Caption and Height matching while Width=9 does not. Caption=O gives 0
  // because the value in the form goes on with K.
  const Case cases[] = {
      {"SetAttribute(Type=VB.CommandButton, Caption=OK, Height=495)", command1, 1.0},
      {"SetAttribute(Caption=OK, Height=495, Width=9)", command1, 2.0 / 3},
      {"SetAttribute(Caption=O)", command1, 0.0},
      {"SetAttribute(caption=ok)", command1, 1.0},
      {"设置属性(Caption=计算)", command2, 1.0},
      {"SetAttribute(Caption=计算)", command1, 0.0},
      {"SetAttribute(Type=VB.TextBox)", command1, 0.0},
      {"SetAttribute", empty, 1.0},
      {"SetAttribute(Caption=OK)", empty, 0.0},
  };
  for (const Case& c : cases) {
    Line l(c.rule);
    EXPECT_DOUBLE_EQ(CheckSetAttribute(l.line, l.Token(), c.scope), c.result) << c.rule;
  }
  // A comment right after the value counts; another character does not.
  Line l("SetAttribute(StartUpPosition=3, Caption=OK)");
  EXPECT_DOUBLE_EQ(CheckSetAttribute(l.line, l.Token(), "STARTUPPOSITION=3'X\r\nCAPTION=OK2\r\n"), 0.5);
}

TEST(VbChecks, KeyWordInSubAndField) {
  const std::string sub = FindSubSection(Form(), "COMMAND1_CLICK()");
  struct Case {
    const char* rule;
    std::string scope;
    VbScopeKind kind;
    double result;
  };
  // The same answer passes for kSub and fails for kField, where the whole trimmed scope must equal
  // it. Front and Behind first cut the procedure to 1TO3, which then passes even as a field.
  // Answer=X misses without ending the check, so NEXTI can still score.
  const Case cases[] = {
      {"KeyWord(Answer=FORI=1TO3)", sub, VbScopeKind::kSub, 1.0},
      {"KeyWord(Answer=FORI=1TO4)", sub, VbScopeKind::kSub, 0.0},
      {"KeyWord(Answer=FORI=1TO3)", sub, VbScopeKind::kField, 0.0},
      {"KeyWord(Answer=FORI=1TO3)", "\r\n FORI=1TO3\r\n", VbScopeKind::kField, 1.0},
      {"KeyWord(Front=FORI=, Behind=MYOBJECT, Answer=1TO3)", sub, VbScopeKind::kField, 1.0},
      {"KeyWord(Front=WHILE, Answer=1TO3)", sub, VbScopeKind::kSub, 0.0},
      {"KeyWord(Answer=X, Answer=NEXTI)", sub, VbScopeKind::kSub, 1.0},
      {"KeyWord(Other=NEXTI)", sub, VbScopeKind::kSub, 0.0},
      {"关键语句(答案=NEXTI)", sub, VbScopeKind::kSub, 1.0},
      {"KeyWord(Answer=NEXTI)", "", VbScopeKind::kSub, 0.0},
      {"KeyWord", "", VbScopeKind::kNone, 1.0},
  };
  for (const Case& c : cases) {
    Line l(c.rule);
    EXPECT_DOUBLE_EQ(CheckKeyWord(l.line, l.Token(), c.scope, c.kind), c.result) << c.rule;
  }
}

TEST(VbChecks, Exist) {
  EXPECT_EQ(CheckExist(VbScopeKind::kSub), 1.0);
  EXPECT_EQ(CheckExist(VbScopeKind::kControl), 1.0);
  // The remaining kinds give 0, since they do not stand for a procedure or control found by name.
  for (VbScopeKind k : {VbScopeKind::kNone, VbScopeKind::kProgram, VbScopeKind::kField, VbScopeKind::kRow})
    EXPECT_EQ(CheckExist(k), 0.0);
}

TEST(VbChecks, Expression) {
  struct Case {
    const char* rule;
    const char* scope;
    double result;
  };
  // The list has to come before the expression, so the swapped order fails just like a missing
  // list. In the long case the cuts leave A*(B+C), seven characters like A*B+A*C, so the length
  // test lets it through to the comparison.
  const Case cases[] = {
      {"Expression(ExParameter=\"A,B\", Expression=A+B)", "B+A", 1.0},
      {"Expression(ExParameter=\"A,B\", Expression=A+B)", "(A+B)", 0.0},
      {"Expression(Expression=A+B)", "B+A", 0.0},
      {"Expression(Expression=A+B, ExParameter=\"A,B\")", "B+A", 0.0},
      {"Expression(ExParameter=\"A,B\", Expression=A-B)", "B-A", 0.0},
      {"Expression(Front=S=, Behind=TEXT1, ExParameter=\"A,B,C\", Expression=A*B+A*C)",
       "SUBCOMMAND2_CLICK()\r\nDIMS,A,B,C\r\nS=A*(B+C)\r\nTEXT1.TEXT=S\r\nENDSUB", 1.0},
      {"表达式(表达式参数=\"A,B\", 表达式=A*B)", " B*A\r\n", 1.0},
      {"Expression(ExParameter=\"A,B\", Expression=A+B)", "", 0.0},
      {"Expression", "", 1.0},
  };
  for (const Case& c : cases) {
    Line l(c.rule);
    EXPECT_DOUBLE_EQ(CheckExpression(l.line, l.Token(), c.scope), c.result) << c.rule;
  }
}

TEST(VbChecks, FileExist) {
  velmora::test::TempRoot root;
  // Set before the first path is used, so that the D: paths below land under the temporary root.
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  platform::fs::CreateDirectories("D:\\KS\\0001\\VB1");
  velmora::test::WriteFile(*platform::fs::ToNative("D:\\KS\\0001\\VB1\\Project1.exe"), "MZ");
  struct Case {
    const char* rule;
    double result;
  };
  // Form1.frx does not exist and Other is not a file argument, yet both count in the divisor,
  // hence 0.5 twice. The padded name shows that blanks around a value are trimmed.
  const Case cases[] = {
      {"FileExist(FileName1=Project1.exe, FileName2=Form1.frx)", 0.5},
      {"FileExist(FileName1=project1.EXE)", 1.0},
      {"FileExist(FileName3=*.exe, Other=Project1.exe)", 0.5},
      {"检测文件(文件名2=\" Project1.exe \")", 1.0},
      {"FileExist(FileName1=*.frm)", 0.0},
      {"FileExist", 1.0},
  };
  for (const Case& c : cases) {
    Line l(c.rule);
    EXPECT_DOUBLE_EQ(CheckFileExist(l.line, l.Token(), "D:\\KS\\0001\\VB1"), c.result) << c.rule;
  }
  // Cleared so that later tests in this process do not see a root that belonged to this one.
  unsetenv("VELMORA_ROOT");
}

}  // namespace
}  // namespace calvone
