// The interpreter on sample programs whose output is known by hand, its
// bad-input results, and the output check with the interpreter, a fake
// engine and no engine.
#include "graders/programs/calvone/vb_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/calvone/script_host.h"
#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"

namespace calvone {
namespace {

// One sample and what it is expected to give. ExpectOutputs reads the second field as the printed
// text, ExpectErrors reads it as the source line that must be named in the error.
struct Program {
  const char* code;
  const char* output;
};

// Each program runs without error and prints its output.
template <size_t N>
void ExpectOutputs(const Program (&programs)[N]) {
  for (const Program& p : programs) {
    // A new host for each program, so m_Output holds what this program alone printed.
    VBScriptObject host;
    std::string error;
    EXPECT_TRUE(RunVbScript(p.code, host, error)) << p.code << "\nerror line: " << error;
    EXPECT_EQ(host.m_Output, p.output) << p.code;
  }
}

// Each program fails, printing nothing, with its failing line (output)
// named.
template <size_t N>
void ExpectErrors(const Program (&programs)[N]) {
  for (const Program& p : programs) {
    VBScriptObject host;
    std::string error;
    EXPECT_FALSE(RunVbScript(p.code, host, error)) << p.code;
    EXPECT_EQ(error, p.output) << p.code;
    // Some programs in the failing tables have a good PRINT ahead of the bad line, such as
    // "MyObject.PRINT 1" before an unclosed text. Empty output there means the whole text is
    // checked before its first statement runs.
    EXPECT_EQ(host.m_Output, "") << p.code;
  }
}

TEST(VbScript, SamplePrograms) {
  // Worked values: ^ binds tighter than the minus sign, so -2 ^ 2 is -4, and it groups from the
  // left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64. Halves round to the even neighbour: 2.5 prints 2, 3.5 prints
  // 4. Int goes down and Fix goes towards zero, so the sum is -3 - 20 + 300 + 4000 = 4277. MsgBox
  // adds nothing to the output and gives 1 as its value.
  const Program programs[] = {
      {"For i = 1 To 3\r\n  MyObject.PRINT i\r\nNext i\r\n", "1\r\n2\r\n3\r\n"},
      {"Dim s As Integer, i\r\ns = 0\r\nFor i = 1 To 100\r\n s = s + i\r\nNext\r\nMyObject.PRINT s", "5050\r\n"},
      {"For i = 10 To 1 Step -3: MyObject.Print(i): Next", "10\r\n7\r\n4\r\n1\r\n"},
      {"n = 0\r\nDo While n < 3\r\n n = n + 1\r\nLoop\r\nMyObject.PRINT n", "3\r\n"},
      {"n = 5\r\nDo\r\n n = n - 2\r\nLoop Until n < 0\r\nMyObject.PRINT n", "-1\r\n"},
      {"n = 1\r\nWhile n < 100\r\n n = n * 3\r\nWend\r\nMyObject.PRINT n", "243\r\n"},
      {"x = 7\r\nIf x Mod 2 = 0 Then\r\n MyObject.PRINT 0\r\nElseIf x > 5 Then\r\n MyObject.PRINT 1\r\nElse\r\n"
       " MyObject.PRINT 2\r\nEnd If",
       "1\r\n"},
      {"If 1 > 2 Then MyObject.PRINT 1 Else MyObject.PRINT 2: MyObject.PRINT 3", "2\r\n3\r\n"},
      {"MyObject.PRINT 17 \\ 5: MyObject.PRINT 17 Mod 5: MyObject.PRINT -2 ^ 2: MyObject.PRINT 2 ^ 3 ^ 2",
       "3\r\n2\r\n-4\r\n64\r\n"},
      {"MyObject.PRINT 2.5: MyObject.PRINT 3.5: MyObject.PRINT CInt(-2.5)", "2\r\n4\r\n-2\r\n"},
      {"s = \"ab\" & 12 & \"\"\"\"\r\nMyObject.PRINT Len(s): MyObject.PRINT Asc(Mid(s, 2, 1))", "5\r\n98\r\n"},
      {"MyObject.PRINT Int(-2.5) + Fix(-2.5) * 10 + Abs(-3) * 100 + Sqr(16) * 1000", "4277\r\n"},
      {"MyObject.PRINT Len(UCase(\"abc\") & LCase(\"D\") & Trim(\"  x \") & Left(\"hello\", 2) & Right(\"hello\", 3))",
       "10\r\n"},
      {"For i = 1 To 10\r\n If i = 4 Then Exit For\r\n MyObject.PRINT i\r\nNext", "1\r\n2\r\n3\r\n"},
      {"Do\r\n k = k + 1\r\n If k >= 2 Then Exit Do\r\nLoop\r\nMyObject.PRINT k", "2\r\n"},
      {"MsgBox \"hello\"\r\nx = MsgBox(\"a\", 4)\r\nMyObject.MsgBox \"b\"\r\nMyObject.PRINT x", "1\r\n"},
      {"' a comment\r\nRem another\r\nOption Explicit\r\nConst N = 4\r\nMyObject.PRINT N _\r\n  * 2 ' eight",
       "8\r\n"},
      {"MyObject.PRINT (1 < 2) And (3 > 2)\r\nMyObject.PRINT Not 0\r\nMyObject.PRINT 6 Or 3 Xor 1", "-1\r\n-1\r\n6\r\n"},
      {"Call MsgBox(\"x\")\r\nMyObject.PRINT CLng(\"12\") + CDbl(\"0.5\") * 2 + Len(CStr(1.5))", "16\r\n"},
      {"", ""},
  };
  ExpectOutputs(programs);
}

TEST(VbScript, ErrorsNameTheLine) {
  // A block left open is reported at its opening line (the For without a Next), a closing word
  // that doesn't fit at its own line (the Next inside an If). 3000000000 is past the 32-bit range
  // and 40000 past the 16-bit range of CInt, so both overflow.
  const Program programs[] = {
      {"x = 1\r\ny = x / 0\r\nMyObject.PRINT y", "y = x / 0"},
      {"x = 1\r\ny = x \\ 0", "y = x \\ 0"},
      {"MyObject.PRINT 1\r\ns = \"open", "s = \"open"},
      {"x = \"abc\" * 2", "x = \"abc\" * 2"},
      {"MyObject.PRINT 3000000000", "MyObject.PRINT 3000000000"},
      {"x = CInt(40000)", "x = CInt(40000)"},
      {"For i = 1 To 3\r\nMyObject.PRINT i", "For i = 1 To 3"},
      {"If x Then\r\nx = 1\r\nNext", "Next"},
      {"Set o = CreateObject(\"WScript.Shell\")", "Set o = CreateObject(\"WScript.Shell\")"},
      {"x = CreateObject(\"WScript.Shell\")", "x = CreateObject(\"WScript.Shell\")"},
      {"Print 1", "Print 1"},
      {"x = 1 +", "x = 1 +"},
      {"x = Sqr(-1)", "x = Sqr(-1)"},
      {"x = 1 _", "x = 1 _"},
      {"Loop", "Loop"},
  };
  ExpectErrors(programs);
}

TEST(VbScript, EndlessLoopsAndDeepNestingStop) {
  // Short, because each endless program below uses up its whole limit before it stops.
  const std::chrono::milliseconds shortLimit(200);
  // The bodies range from empty to a statement that fails on each pass, so the limit has to hold
  // even where a loop has nothing to execute. On Error Resume Next may skip the division by zero
  // but must not swallow the time limit.
  const char* endless[] = {"Do\r\nLoop", "While 1\r\nWend", "For i = 1 To 2 Step 0\r\nNext",
                           "Do While True\r\n x = x + 1\r\nLoop",
                           "On Error Resume Next\r\nDo\r\n x = 1 / 0\r\nLoop"};
  for (const char* code : endless) {
    VBScriptObject host;
    std::string error;
    int number = 0;
    EXPECT_FALSE(RunVbScript(code, host, error, shortLimit, &number)) << code;
    EXPECT_FALSE(error.empty()) << code;
    // The number tells a stop by the clock from an ordinary script error, which would also return
    // false with a line named.
    EXPECT_EQ(number, kTimeLimitNumber) << code;
  }
  // Loops that print for ever stop too, with what they printed so far.
  VBScriptObject host;
  std::string error;
  EXPECT_FALSE(RunVbScript("Do\r\nMyObject.PRINT 1\r\nLoop", host, error, shortLimit));
  // Time may run out at either statement of the loop, so both lines are right answers.
  EXPECT_TRUE(error == "Do" || error == "MyObject.PRINT 1") << error;
  // Each pass prints three characters, "1\r\n", so six characters are the first two passes.
  EXPECT_EQ(host.m_Output.substr(0, 6), "1\r\n1\r\n");

  // The brackets balance, so the text is well formed and only its depth can be the reason to
  // refuse it. The run has to come back with false instead of exhausting the stack of the test
  // process.
  const std::string deep = "x = " + std::string(20000, '(') + "1" + std::string(20000, ')');
  EXPECT_FALSE(RunVbScript(deep, host, error));
  std::string chain = "x = 1";
  // A flat sum has no brackets, yet 20000 terms in one expression must be refused as well.
  for (int i = 0; i < 20000; ++i) chain += " + 1";
  EXPECT_FALSE(RunVbScript(chain, host, error));
  std::string blocks;
  for (int i = 0; i < 5000; ++i) blocks += "If 1 Then\r\n";
  for (int i = 0; i < 5000; ++i) blocks += "End If\r\n";
  EXPECT_FALSE(RunVbScript(blocks, host, error));
  EXPECT_FALSE(RunVbScript(std::string(20000, '-') + "1", host, error));
}

// Where VBScript's own rules decide (what cscript prints on a Chinese
// system): Empty against "", Xor below Or, characters rather than bytes,
// numbers in texts and &H / &O literals, and Exit outside its loop.
TEST(VbScript, FollowsVBScript) {
  // Or is taken before Xor, so 1 Xor 1 Or 1 is 1 Xor 1 = 0, where plain left-to-right order would
  // give 1. Asc of 文 is its two-byte GBK code CEC4 read as a signed 16-bit number: 52932 - 65536 =
  // -12604. &HFFFF is likewise 16-bit and gives -1, while the trailing & makes it a Long, 65535.
  // In the last program Exit Do leaves the inner loop at i = 1, then Exit For leaves both at i =
  // 2, so only 1 is printed.
  const Program programs[] = {
      {"Dim s\r\nMyObject.PRINT s = \"\"\r\ns = \"\"\r\nMyObject.PRINT s = \"\"", "-1\r\n-1\r\n"},
      {"MyObject.PRINT x = \"\": MyObject.PRINT \"\" <> x: MyObject.PRINT x = 0", "-1\r\n0\r\n-1\r\n"},
      {"MyObject.PRINT 1 Xor 1 Or 1: MyObject.PRINT 1 Or 1 Xor 1: MyObject.PRINT 3 Xor 1 And 2", "0\r\n0\r\n3\r\n"},
      {"s = \"中文ab\"\r\nMyObject.PRINT Len(s)\r\nMyObject.PRINT Len(Mid(s, 2, 2))\r\n"
       "MyObject.PRINT Asc(Mid(s, 2, 1))\r\nMyObject.PRINT Asc(Right(s, 1))\r\nMyObject.PRINT Len(Left(s, 3))\r\n"
       "MyObject.PRINT Len(Mid(s, 9))",
       "4\r\n2\r\n-12604\r\n98\r\n3\r\n0\r\n"},
      {"MyObject.PRINT Mid(\"中文ab\", 2, 2) = \"文a\": MyObject.PRINT Left(\"中文\", 1) = \"中\"", "-1\r\n-1\r\n"},
      {"MyObject.PRINT &H10 + &O17 + &h1: MyObject.PRINT &HFFFF: MyObject.PRINT &HFFFF&: MyObject.PRINT &H7FFFFFFF",
       "32\r\n-1\r\n65535\r\n2147483647\r\n"},
      {"MyObject.PRINT \" 12 \" + 1: MyObject.PRINT \"&H10\" + 0: MyObject.PRINT \"1.5E1\" * 2: MyObject.PRINT \"-.5\" * 4",
       "13\r\n16\r\n30\r\n-2\r\n"},
      {"Do\r\n While 1\r\n  Exit Do\r\n Wend\r\nLoop\r\nMyObject.PRINT 7", "7\r\n"},
      {"For i = 1 To 3\r\n Do\r\n  If i = 2 Then Exit For\r\n  Exit Do\r\n Loop\r\n MyObject.PRINT i\r\nNext", "1\r\n"},
  };
  ExpectOutputs(programs);
  // An Empty variable equals 0, but the text "" is no number and fails in a sum. &H1FFFFFFFF needs
  // 33 bits. While ... Wend doesn't count as a loop for Exit Do, and a misplaced Exit is found
  // before anything prints. The named line keeps its leading space.
  const Program failing[] = {
      {"x = \"0x10\" + 0", "x = \"0x10\" + 0"},
      {"x = \"inf\" * 1", "x = \"inf\" * 1"},
      {"x = \"1e\" * 1", "x = \"1e\" * 1"},
      {"x = \"\" + 1", "x = \"\" + 1"},
      {"x = &H1FFFFFFFF", "x = &H1FFFFFFFF"},
      {"MyObject.PRINT 1\r\nExit For", "Exit For"},
      {"MyObject.PRINT 1\r\nIf 1 Then Exit Do", "If 1 Then Exit Do"},
      {"For i = 1 To 2\r\n Exit Do\r\nNext", " Exit Do"},
      {"While 1\r\n Exit Do\r\nWend", " Exit Do"},
  };
  ExpectErrors(failing);
}

// Text grows by doubling: 22 doublings of one character reach the bound of
// one string exactly, the 23rd is refused at once ("Out of string space"),
// as is any later one.
TEST(VbScript, StringsAndVariablesAreBounded) {
  // The counts 22 and 23 and the length 4194304 below are worked out from this bound and have to
  // change with it.
  static_assert(kMaxStringBytes == size_t{1} << 22);
  // Builds a program that doubles s the given number of times and prints its length only after the
  // loop, so a refused doubling leaves the output empty.
  const auto doubling = [](int times, const char* join) {
    return "s = \"x\"\r\nFor i = 1 To " + std::to_string(times) + "\r\n  s = s " + join +
           " s\r\nNext\r\nMyObject.PRINT Len(s)\r\n";
  };
  VBScriptObject host;
  std::string error;
  EXPECT_TRUE(RunVbScript(doubling(22, "&"), host, error)) << error;
  EXPECT_EQ(host.m_Output, "4194304\r\n");
  for (const int times : {23, 40, 1000}) {
    // Between two texts + joins just as & does, so it must meet the same bound.
    for (const char* join : {"&", "+"}) {
      VBScriptObject failing;
      EXPECT_FALSE(RunVbScript(doubling(times, join), failing, error)) << times << join;
      EXPECT_EQ(error, std::string("  s = s ") + join + " s");
      EXPECT_EQ(failing.m_Output, "");
    }
  }
  // Fourteen more texts of the longest length fill the budget of all texts
  // together (64 MiB with s and the output); the fifteenth is "Out of
  // memory" (7), and a text let go makes room again.
  std::string many = doubling(22, "&");
  // Each copy is 4 MiB: s and fourteen copies make 15 * 4 = 60 MiB, and one more would reach 64
  // MiB before the output is counted.
  for (int i = 1; i <= 14; ++i) many += "a" + std::to_string(i) + " = s & \"\"\r\n";
  VBScriptObject full;
  int number = 0;
  EXPECT_TRUE(RunVbScript(many + "MyObject.PRINT Len(a14)", full, error)) << error;
  // The first length comes from the PRINT that ends the doubling program, the second from a14.
  EXPECT_EQ(full.m_Output, "4194304\r\n4194304\r\n");
  EXPECT_FALSE(RunVbScript(many + "a15 = s & \"\"\r\nMyObject.PRINT 1", full, error, kRunTime, &number));
  EXPECT_EQ(error, "a15 = s & \"\"");
  EXPECT_EQ(number, 7);
  // Emptying a1 gives back its 4 MiB, which is what a15 then needs.
  EXPECT_TRUE(RunVbScript(many + "a1 = \"\"\r\na15 = s & \"\"\r\n", full, error)) << error;
}

// Stands in for the interpreter: it keeps the code it was given, replays the numbers in prints,
// and then succeeds or fails as told. It prints even when it fails, so a test can show that output
// from a failed run earns nothing.
class FakeEngine : public ScriptEngine {
 public:
  bool Available() const override { return available; }
  bool Run(const std::string& code, VBScriptObject& host, std::string& errorLine) override {
    ran = code;
    for (int v : prints) host.Print(v);
    // The checks below expect only the printed numbers, so a message box must leave the compared
    // output alone.
    host.MsgBox("ignored");
    if (fail) errorLine = "bad line";
    return !fail;
  }
  bool available = true;
  bool fail = false;
  std::vector<int> prints;
  std::string ran;
};

// Parses one rule and grades the code by its first item, using whichever engine is set at that
// moment. The rule has to yield at least one item, since GetItem(0) is dereferenced unchecked.
double Check(const char* rule, const std::string& code) {
  foundation::CRuleScriptLine line;
  line.Parse(rule, 1);
  return CheckResult(line, *line.GetItem(0), code);
}

TEST(VbScriptHost, OutputCheckWithAFakeEngine) {
  FakeEngine fake;
  // The engine is shared by the whole process and fake lives on this stack, so the previous one
  // has to be put back before the test ends.
  ScriptEngine* previous = SetScriptEngine(&fake);
  fake.prints = {1, 2, 3};
  EXPECT_EQ(Check("CheckResult(result=1[HL]2[HL]3, CircleCount=3)", "code"), 1.0);
  EXPECT_EQ(fake.ran, "code");
  // Result and CircleCount are worth half each: here the text lacks the 3 but the count of three
  // fits, and in the next check the text fits, its outer spaces ignored, while the count of 2 does
  // not.
  EXPECT_EQ(Check("CheckResult(result=1[HL]2, CircleCount=3)", "code"), 0.5);
  EXPECT_EQ(Check("检测结果(结果=\" 1[HL]2[HL]3 \", 循环次数=2)", "code"), 0.5);
  EXPECT_EQ(Check("CheckResult", "code"), 1.0);
  // Empty code scores 0 even though the fake engine would have printed the expected text.
  EXPECT_EQ(Check("CheckResult(result=1[HL]2[HL]3)", ""), 0.0);
  fake.prints = {};
  // Empty output still satisfies a CircleCount of 1.
  EXPECT_EQ(Check("CheckResult(CircleCount=1, result=)", "code"), 1.0);
  fake.prints = {-5};
  EXPECT_EQ(Check("CheckResult(result=-5, CircleCount=1)", "code"), 1.0);

  std::string output, error;
  fake.fail = true;
  EXPECT_FALSE(RunScript("code", output, error));
  EXPECT_EQ(error, "Line:bad line");
  // The fake still prints its single -5, which would meet CircleCount=1, so the 0 comes from the
  // failed run.
  EXPECT_EQ(Check("CheckResult(CircleCount=1)", "code"), 0.0);

  fake.available = false;
  EXPECT_FALSE(RunScript("code", output, error));
  // fail is still set, so this text shows that a missing engine is reported ahead of any script
  // error.
  EXPECT_EQ(error, "Call Ole Error!");
  EXPECT_EQ(Check("CheckResult", "code"), 0.0);
  EXPECT_EQ(SetScriptEngine(previous), &fake);
}

TEST(VbScriptHost, OutputCheckWithTheInterpreter) {
  const std::string code = "\n    For i = 1 To 3\r\n        MyObject.PRINT i\r\n    Next i\r\n    MsgBox \"done\"\r\n";
  EXPECT_EQ(Check("CheckResult(result=1[HL]2[HL]3, CircleCount=3)", code), 1.0);
  // Both halves miss: the last value is 3 and there are three lines, not four.
  EXPECT_EQ(Check("CheckResult(result=1[HL]2[HL]4, CircleCount=4)", code), 0.0);
  std::string output, error;
  EXPECT_TRUE(RunScript(code, output, error));
  EXPECT_EQ(output, "1\r\n2\r\n3\r\n");
}

// The grader settings' "VBScriptRunSeconds" is the time limit of a run:
// ten seconds without it, one second when it says one.
TEST(VbScriptHost, TheTimeLimitIsASetting) {
  namespace reg = platform::registry;
  velmora::test::TempRoot root;
  // The root must be in place before the registry is reset, so that the settings are looked up
  // under the empty temporary folder.
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  reg::ResetForTests();
  EXPECT_EQ(ScriptRunTime(), std::chrono::seconds(10));
  reg::HKEY key = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "Software\\Velmora\\Graders", 0, reg::KEY_ALL_ACCESS, &key),
            reg::kOk);
  // Stops the test on failure, as the endless run below would otherwise last the default ten
  // seconds.
  ASSERT_EQ(reg::SetDword(key, "VBScriptRunSeconds", 1), reg::kOk);
  reg::CloseKey(key);

  using Clock = std::chrono::steady_clock;
  std::string output, error;
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(RunScript("Do\r\nLoop\r\n", output, error));
  const Clock::duration took = Clock::now() - start;
  EXPECT_EQ(error, "Line:Do");
  // At least one second shows the run wasn't cut short, and the upper bound below rules out the
  // ten-second default.
  EXPECT_GE(took, std::chrono::seconds(1));
  // What a stopped run may take past its limit on a loaded machine under
  // the sanitizers (milliseconds on an exam PC).
  EXPECT_LT(took, std::chrono::seconds(3));
  // Cleared before the reset, so later tests in this process don't pick up the temporary root.
  unsetenv("VELMORA_ROOT");
  reg::ResetForTests();
}

}  // namespace
}  // namespace calvone
