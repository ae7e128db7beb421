// The VBScript language through the grader's output check: programs whose
// output is what VBScript's language reference documents (statements,
// operators and their precedence, Variant subtypes, the function library,
// run-time error numbers), each marked by CheckResult with its expected
// output; run-time and syntax errors score 0. Then the bound on a script's
// memory, measured in a child process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/calvone/script_host.h"
#include "graders/programs/calvone/vb_script.h"

namespace calvone {
namespace {

// One program and the rows it prints ("|" between rows).
struct Case {
  const char* what;
  const char* code;
  const char* rows;
};

double Check(const std::string& code, const std::string& rows) {
  std::string expected = rows;
  for (size_t p = expected.find('|'); p != std::string::npos; p = expected.find('|', p)) expected.replace(p, 1, "[HL]");
  foundation::CRuleScriptLine line;
  const std::string rule = "CheckResult(result=" + expected + ")";
  line.Parse(rule.c_str(), 1);
  return CheckResult(line, *line.GetItem(0), code);
}

template <size_t N>
void ExpectMarked(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    std::string output, error;
    const bool ran = RunScript(c.code, output, error);
    EXPECT_TRUE(ran) << c.what << ": " << error;
    EXPECT_EQ(Check(c.code, c.rows), 1.0) << c.what << "\nprinted:\n" << output;
  }
}

// What VBScript changes against what the interpreter did: Dim declares
// once, Option Explicit refuses undeclared names, a Const cannot be
// assigned, and If converts a text.
TEST(VbScriptLanguage, DeclarationsAndConditions) {
  const Case cases[] = {
      {"Dim inside a loop declares once", "For i = 1 To 3\r\n  Dim s\r\n  s = s & i\r\nNext\r\nMyObject.PRINT s", "123"},
      {"Option Explicit: error 500",
       "Option Explicit\r\nDim a\r\nOn Error Resume Next\r\nb = 1\r\nMyObject.PRINT Err.Number\r\na = 2\r\n"
       "MyObject.PRINT a",
       "500|2"},
      {"If converts a text", "If \"True\" Then MyObject.PRINT 1\r\nIf \"False\" Then MyObject.PRINT 2 Else MyObject.PRINT 3",
       "1|3"},
      {"VB6 declarations are read", "Dim i As Integer, t As String\r\nFor i = 1 To 2\r\n t = t & i\r\nNext i\r\nMyObject.PRINT t",
       "12"},
  };
  ExpectMarked(cases);

  struct Failing {
    const char* code;
    const char* errorLine;
  };
  const Failing failing[] = {
      {"Option Explicit\r\nDim a\r\na = 1\r\nb = 2\r\nMyObject.PRINT a", "b = 2"},
      {"Option Explicit\r\nMyObject.PRINT c", "MyObject.PRINT c"},
      {"Const N = 1\r\nN = 2\r\nMyObject.PRINT N", "N = 2"},
      {"Const N = 1\r\nFor N = 1 To 2\r\nNext", "For N = 1 To 2"},
      {"If \"abc\" Then MyObject.PRINT 1", "If \"abc\" Then MyObject.PRINT 1"},
      {"MyObject.PRINT 1\r\nDim s\r\nDim s", "Dim s"},
      {"MyObject.PRINT 1\r\nOption Explicit", "Option Explicit"},
  };
  for (const Failing& f : failing) {
    std::string output, error;
    EXPECT_FALSE(RunScript(f.code, output, error)) << f.code;
    EXPECT_EQ(error, std::string("Line:") + f.errorLine) << f.code;
    EXPECT_EQ(Check(f.code, "1"), 0.0) << f.code;
    EXPECT_EQ(Check(f.code, "2"), 0.0) << f.code;
  }
}

TEST(VbScriptLanguage, ArraysAndLoops) {
  const Case cases[] = {
      {"fixed array", "Dim a(3)\r\nFor i = 0 To 3\r\n  a(i) = i * i\r\nNext\r\nMyObject.PRINT UBound(a)\r\nMyObject.PRINT a(3)",
       "3|9"},
      {"ReDim Preserve",
       "ReDim a(2)\r\na(2) = 7\r\nReDim Preserve a(5)\r\nMyObject.PRINT a(2)\r\nMyObject.PRINT UBound(a)\r\n"
       "ReDim a(1)\r\nMyObject.PRINT IsEmpty(a(0))",
       "7|5|-1"},
      {"Array, For Each, LBound",
       "a = Array(3, 1, 4, 1, 5)\r\nFor Each x In a\r\n  s = s + x\r\nNext\r\nMyObject.PRINT s\r\n"
       "MyObject.PRINT LBound(a)\r\nMyObject.PRINT UBound(a)",
       "14|0|4"},
      {"two dimensions", "Dim m(2, 3)\r\nm(2, 3) = 5\r\nMyObject.PRINT UBound(m, 1) * 10 + UBound(m, 2)\r\nMyObject.PRINT m(2, 3)",
       "23|5"},
      {"Erase", "Dim f(2)\r\nf(1) = 4\r\nErase f\r\nMyObject.PRINT IsEmpty(f(1))\r\nMyObject.PRINT UBound(f)\r\n"
                "ReDim d(3)\r\nErase d\r\nOn Error Resume Next\r\nx = UBound(d)\r\nMyObject.PRINT Err.Number",
       "-1|2|9"},
      {"assignment copies an array", "a = Array(1, 2)\r\nb = a\r\nb(0) = 9\r\nMyObject.PRINT a(0)\r\nMyObject.PRINT b(0)",
       "1|9"},
      {"a copy of a fixed array is dynamic", "Dim f(2)\r\ng = f\r\nReDim g(5)\r\nMyObject.PRINT UBound(g)\r\n"
                                             "MyObject.PRINT UBound(f)",
       "5|2"},
      {"arrays inside arrays", "a = Array(Array(1, 2), Array(3))\r\nb = a(0)\r\nb(1) = 7\r\nc = a(0)\r\n"
                               "MyObject.PRINT c(1) + UBound(a(1))",
       "2"},
      {"Split, Join, Filter",
       "p = Split(\"a,b,,c\", \",\")\r\nMyObject.PRINT UBound(p)\r\nMyObject.PRINT Len(Join(p, \"--\"))\r\n"
       "f = Filter(Array(\"apple\", \"pear\", \"grape\"), \"ap\")\r\nMyObject.PRINT UBound(f)\r\n"
       "MyObject.PRINT UBound(Split(\"\"))",
       "3|9|1|-1"},
      {"Select Case with lists, ranges and Is",
       "For Each n In Array(1, 5, 7, 12, 20)\r\n  Select Case n\r\n    Case 1, 2\r\n      r = 1\r\n    Case 3 To 6\r\n"
       "      r = 2\r\n    Case Is > 15\r\n      r = 4\r\n    Case 7, 8 To 10\r\n      r = 3\r\n    Case Else\r\n"
       "      r = 9\r\n  End Select\r\n  MyObject.PRINT r\r\nNext",
       "1|2|3|9|4"},
      {"Select Case on texts", "Select Case \"b\"\r\nCase \"a\": MyObject.PRINT 1\r\nCase \"b\": MyObject.PRINT 2\r\nEnd Select",
       "2"},
      {"Do Until and Loop While",
       "i = 0\r\nDo Until i >= 3\r\n  i = i + 1\r\nLoop\r\nMyObject.PRINT i\r\nDo\r\n  i = i - 1\r\nLoop While i > 0\r\n"
       "MyObject.PRINT i",
       "3|0"},
      {"For counter after the loop", "For i = 1 To 10 Step 4\r\nNext\r\nMyObject.PRINT i", "13"},
  };
  ExpectMarked(cases);
}

TEST(VbScriptLanguage, Procedures) {
  const Case cases[] = {
      {"Exit Function",
       "MyObject.PRINT FirstOver(50)\r\nFunction FirstOver(limit)\r\n  Dim k\r\n  For k = 1 To 100\r\n"
       "    If k * k > limit Then\r\n      FirstOver = k\r\n      Exit Function\r\n    End If\r\n  Next\r\n"
       "  FirstOver = -1\r\nEnd Function",
       "8"},
      {"ByRef and ByVal",
       "Sub Twice(ByRef x, ByVal y)\r\n  x = x * 2\r\n  y = y * 2\r\nEnd Sub\r\na = 3: b = 4\r\nTwice a, b\r\n"
       "MyObject.PRINT a\r\nMyObject.PRINT b\r\nTwice (a), b\r\nMyObject.PRINT a\r\nCall Twice(a, b)\r\nMyObject.PRINT a",
       "6|4|6|12"},
      {"ByRef by default", "Sub Inc(n)\r\n  n = n + 1\r\nEnd Sub\r\nc = 1\r\nInc c\r\nMyObject.PRINT c", "2"},
      {"recursion",
       "Function Fact(n)\r\n  If n <= 1 Then\r\n    Fact = 1\r\n  Else\r\n    Fact = n * Fact(n - 1)\r\n  End If\r\n"
       "End Function\r\nMyObject.PRINT Fact(10)",
       "3628800"},
      {"local variables", "Function F()\r\n  Dim v\r\n  v = 5\r\n  F = v\r\nEnd Function\r\nv = 1\r\nx = F()\r\n"
                          "MyObject.PRINT v\r\nMyObject.PRINT x",
       "1|5"},
      {"Exit Sub", "Sub S(n)\r\n  If n > 1 Then Exit Sub\r\n  MyObject.PRINT n\r\nEnd Sub\r\nS 1\r\nS 2\r\nS 0", "1|0"},
  };
  ExpectMarked(cases);
}

TEST(VbScriptLanguage, OperatorsAndSubtypes) {
  const Case cases[] = {
      {"precedence of arithmetic", "MyObject.PRINT 2 + 3 * 4 ^ 2 / 8\r\nMyObject.PRINT 7 \\ 2 * 3\r\n"
                                   "MyObject.PRINT 10 Mod 4 + 1\r\nMyObject.PRINT 10 Mod 3 * 2\r\nMyObject.PRINT -2 ^ 2",
       "8|1|3|4|-4"},
      {"texts and +, &", "MyObject.PRINT \"1\" + 2\r\nMyObject.PRINT \"1\" + \"2\"\r\nMyObject.PRINT 1 & 2 + 3", "3|12|15"},
      {"Eqv and Imp",
       "MyObject.PRINT True Eqv False\r\nMyObject.PRINT False Imp True\r\nMyObject.PRINT True Imp False\r\n"
       "MyObject.PRINT 5 Eqv 3\r\nMyObject.PRINT 6 Imp 3\r\nMyObject.PRINT True Imp False Or True",
       "0|-1|0|-7|-5|-1"},
      {"overflow promotes Integer to Long to Double",
       "MyObject.PRINT VarType(32767 + 1)\r\nMyObject.PRINT VarType(2147483647 + 1)\r\nMyObject.PRINT VarType(200 * 200)\r\n"
       "MyObject.PRINT VarType(1 / 1)\r\nMyObject.PRINT VarType(7 \\ 2)\r\nMyObject.PRINT True + True\r\n"
       "MyObject.PRINT VarType(True + True)\r\nMyObject.PRINT VarType(1)\r\nMyObject.PRINT VarType(40000)",
       "3|5|3|5|2|-2|2|2|3"},
      {"Null and Empty",
       "x = Null + 1\r\nMyObject.PRINT IsNull(x)\r\nMyObject.PRINT Len(Null & \"ab\")\r\nMyObject.PRINT IsNull(Null = 1)\r\n"
       "MyObject.PRINT VarType(Empty + 1)\r\nMyObject.PRINT Len(e & \"\")\r\nMyObject.PRINT IsEmpty(e)",
       "-1|2|-1|2|0|-1"},
      {"comparisons of numbers and texts",
       "a = 5: b = \"5\"\r\nMyObject.PRINT a = b\r\nMyObject.PRINT a < b\r\nMyObject.PRINT \"abc\" < \"abd\"\r\n"
       "MyObject.PRINT \"a\" < \"B\"\r\nMyObject.PRINT e = 0\r\nMyObject.PRINT e = \"\"",
       "0|-1|-1|0|-1|-1"},
      {"type names", "MyObject.PRINT TypeName(1) = \"Integer\"\r\nMyObject.PRINT TypeName(40000) = \"Long\"\r\n"
                     "MyObject.PRINT TypeName(1.5) = \"Double\"\r\nMyObject.PRINT TypeName(\"a\") = \"String\"\r\n"
                     "MyObject.PRINT TypeName(Empty) = \"Empty\"\r\nMyObject.PRINT TypeName(Null) = \"Null\"\r\n"
                     "MyObject.PRINT TypeName(True) = \"Boolean\"\r\nMyObject.PRINT TypeName(Array()) = \"Variant()\"\r\n"
                     "MyObject.PRINT VarType(\"a\")\r\nMyObject.PRINT VarType(Array(1))",
       "-1|-1|-1|-1|-1|-1|-1|-1|8|8204"},
  };
  ExpectMarked(cases);
}

TEST(VbScriptLanguage, FunctionLibrary) {
  const Case cases[] = {
      {"Round rounds half to even",
       "MyObject.PRINT Round(2.5)\r\nMyObject.PRINT Round(3.5)\r\nMyObject.PRINT Round(-2.5)\r\n"
       "MyObject.PRINT Round(2.567, 2) * 1000\r\nMyObject.PRINT CInt(2.5)\r\nMyObject.PRINT CInt(3.5)",
       "2|4|-2|2570|2|4"},
      {"InStr and InStrRev",
       "MyObject.PRINT InStr(\"Hello World\", \"o\")\r\nMyObject.PRINT InStr(6, \"Hello World\", \"o\")\r\n"
       "MyObject.PRINT InStr(1, \"ABC\", \"b\", 1)\r\nMyObject.PRINT InStr(\"ABC\", \"b\")\r\n"
       "MyObject.PRINT InStrRev(\"a.b.c\", \".\")\r\nMyObject.PRINT InStr(\"abc\", \"\")",
       "5|8|2|0|4|1"},
      {"Sgn, Abs, Int, Fix, Sqr, Exp, Log, trigonometry",
       "MyObject.PRINT Sgn(-3.2)\r\nMyObject.PRINT Sgn(0)\r\nMyObject.PRINT Sgn(7)\r\nMyObject.PRINT Int(-2.5)\r\n"
       "MyObject.PRINT Fix(-2.5)\r\nMyObject.PRINT Abs(-4)\r\nMyObject.PRINT Sqr(16)\r\nMyObject.PRINT Exp(0)\r\n"
       "MyObject.PRINT Log(1)\r\nMyObject.PRINT Cos(0) + Sin(0) + Tan(0)\r\nMyObject.PRINT Int(Atn(1) * 4 * 1000)",
       "-1|0|1|-3|-2|4|4|1|0|1|3141"},
      {"Replace",
       "MyObject.PRINT Len(Replace(\"aaa\", \"a\", \"bb\"))\r\nMyObject.PRINT Replace(\"abcabc\", \"b\", \"\") = \"acac\"\r\n"
       "MyObject.PRINT Replace(\"XXpXXPXXp\", \"p\", \"Y\") = \"XXYXXPXXY\"\r\n"
       "MyObject.PRINT Replace(\"XXpXXPXXp\", \"p\", \"Y\", 3, -1, 1) = \"YXXYXXY\"",
       "6|-1|-1|-1"},
      {"Space, String, StrReverse, trimming",
       "MyObject.PRINT Len(Space(3))\r\nMyObject.PRINT String(4, \"*\") = \"****\"\r\nMyObject.PRINT String(2, 65) = \"AA\"\r\n"
       "MyObject.PRINT StrReverse(\"abc\") = \"cba\"\r\nMyObject.PRINT Len(LTrim(\"  ab  \"))\r\n"
       "MyObject.PRINT Len(RTrim(\"  ab  \"))\r\nMyObject.PRINT Len(Trim(\"  ab  \"))",
       "3|-1|-1|-1|4|4|2"},
      {"Hex and Oct", "MyObject.PRINT Hex(255) = \"FF\"\r\nMyObject.PRINT Hex(-1) = \"FFFF\"\r\n"
                      "MyObject.PRINT Oct(8) = \"10\"\r\nMyObject.PRINT Hex(65536) = \"10000\"",
       "-1|-1|-1|-1"},
      {"type tests", "MyObject.PRINT IsNumeric(\"12.5\")\r\nMyObject.PRINT IsNumeric(\"abc\")\r\nMyObject.PRINT IsEmpty(x)\r\n"
                     "MyObject.PRINT IsNull(Null)\r\nMyObject.PRINT IsArray(Array())\r\nMyObject.PRINT IsArray(1)",
       "-1|0|-1|-1|-1|0"},
      {"characters and cases",
       "MyObject.PRINT Asc(\"A\")\r\nMyObject.PRINT Chr(66) = \"B\"\r\nMyObject.PRINT AscW(\"A\")\r\n"
       "MyObject.PRINT ChrW(67) = \"C\"\r\nMyObject.PRINT UCase(\"ab\") = \"AB\"\r\nMyObject.PRINT LCase(\"AB\") = \"ab\"\r\n"
       "MyObject.PRINT Mid(\"abcdef\", 2, 3) = \"bcd\"",
       "65|-1|65|-1|-1|-1|-1"},
      {"conversions", "MyObject.PRINT CLng(\"123\")\r\nMyObject.PRINT CDbl(\"1.5\") * 2\r\nMyObject.PRINT CBool(\"False\")\r\n"
                      "MyObject.PRINT CByte(255)\r\nMyObject.PRINT Len(CStr(12.5))\r\nMyObject.PRINT CSng(2) / 4 * 8",
       "123|3|0|255|4|4"},
      {"StrComp", "MyObject.PRINT StrComp(\"a\", \"B\")\r\nMyObject.PRINT StrComp(\"a\", \"B\", 1)\r\n"
                  "MyObject.PRINT StrComp(\"abc\", \"ABC\", vbTextCompare)",
       "1|-1|0"},
      {"Rnd without Randomize", "MyObject.PRINT Int(Rnd * 1000)\r\nMyObject.PRINT Int(Rnd * 1000)", "705|533"},
      {"dates",
       "MyObject.PRINT Year(DateSerial(2024, 2, 29))\r\nMyObject.PRINT Day(DateSerial(2024, 3, 0))\r\n"
       "MyObject.PRINT Month(DateSerial(2023, 13, 1))\r\nMyObject.PRINT Weekday(DateSerial(2024, 1, 1))\r\n"
       "MyObject.PRINT DateDiff(\"d\", #1/1/2024#, #3/1/2024#)\r\nMyObject.PRINT Day(DateAdd(\"m\", 1, #1/31/2024#))\r\n"
       "MyObject.PRINT DateDiff(\"m\", #12/31/2023#, #1/1/2024#)\r\nMyObject.PRINT DateDiff(\"yyyy\", #12/31/2023#, #1/1/2024#)\r\n"
       "MyObject.PRINT Hour(#1:45:10 PM#) * 10000 + Minute(#1:45:10 PM#) * 100 + Second(#1:45:10 PM#)\r\n"
       "MyObject.PRINT Year(Now) >= 2024",
       "2024|29|1|2|60|29|1|1|134510|-1"},
      {"formats", "MyObject.PRINT FormatNumber(1234.567, 2) = \"1,234.57\"\r\n"
                  "MyObject.PRINT FormatPercent(0.256) = \"25.60%\"\r\nMyObject.PRINT FormatNumber(-5, 0) = \"-5\"",
       "-1|-1|-1"},
  };
  ExpectMarked(cases);
}

// Run-time error numbers, read through Err under On Error Resume Next.
TEST(VbScriptLanguage, ErrorNumbers) {
  const Case cases[] = {
      {"errors",
       "On Error Resume Next\r\nx = 1 / 0\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = 5 Mod 0\r\nMyObject.PRINT Err\r\n"
       "Err.Clear\r\nx = \"abc\" * 2\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = CInt(40000)\r\n"
       "MyObject.PRINT Err.Number\r\nErr.Clear\r\nx = Mid(\"abc\", 0)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\n"
       "Dim a(2)\r\na(3) = 1\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = Len(\"a\", \"b\")\r\n"
       "MyObject.PRINT Err.Number\r\nErr.Clear\r\nx = NoSuchFunction(1)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\n"
       "x = Sqr(-1)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nMyObject.PRINT Err.Number",
       "11|11|13|6|5|9|450|13|5|0"},
      {"Err.Raise, Description, On Error GoTo 0",
       "On Error Resume Next\r\nx = 1 / 0\r\nMyObject.PRINT Len(Err.Description)\r\nErr.Raise 1000\r\n"
       "MyObject.PRINT Err.Number\r\nOn Error GoTo 0\r\nMyObject.PRINT Err.Number",
       "16|1000|0"},
      {"an error inside a function returns to the caller's next statement",
       "Function Bad()\r\n  Bad = 1\r\n  x = 1 / 0\r\n  Bad = 2\r\nEnd Function\r\nOn Error Resume Next\r\ny = Bad()\r\n"
       "MyObject.PRINT Err.Number\r\nMyObject.PRINT IsEmpty(y)",
       "11|-1"},
      {"arrays nested without end are out of stack space",
       "a = Array(1)\r\nOn Error Resume Next\r\nFor i = 1 To 200000\r\n  a = Array(a)\r\n"
       "  If Err.Number <> 0 Then Exit For\r\nNext\r\nMyObject.PRINT Err.Number",
       "28"},
      {"deep recursion is out of stack space",
       "Function R(n)\r\n  R = R(n + 1)\r\nEnd Function\r\nOn Error Resume Next\r\nx = R(1)\r\nMyObject.PRINT Err.Number",
       "28"},
  };
  ExpectMarked(cases);

  // An error not trapped ends the run: what was printed stays, the check
  // gives 0.
  const std::string code = "MyObject.PRINT 1\r\nx = 1 / 0\r\nMyObject.PRINT 2";
  std::string output, error;
  EXPECT_FALSE(RunScript(code, output, error));
  EXPECT_EQ(output, "1\r\n");
  EXPECT_EQ(error, "Line:x = 1 / 0");
  EXPECT_EQ(Check(code, "1"), 0.0);
  // A syntax error: nothing runs.
  EXPECT_FALSE(RunScript("MyObject.PRINT 1\r\nSelect Case 1\r\nx = 1\r\nEnd Select", output, error));
  EXPECT_EQ(output, "");
}

// A script's texts, arrays and output together stay within the budget: the
// script fails with error 7, "Out of memory", instead of growing. Run in a
// child whose peak resident size is read back.
struct ChildRun {
  int errorNumber;   // the script's error number, -1 when it ran through, -2 when it died
  long peakKBytes;   // the child's peak resident size
};

ChildRun RunInChild(const std::string& code) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {-3, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    VBScriptObject host;
    std::string errorLine;
    int number = 0;
    if (RunVbScript(code, host, errorLine, kMaxSteps, &number)) number = -1;
    const ssize_t written = write(pipeFds[1], &number, sizeof number);
    _exit(written == sizeof number ? 0 : 1);
  }
  close(pipeFds[1]);
  int number = -2;
  if (read(pipeFds[0], &number, sizeof number) != sizeof number) number = -2;
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return {number, usage.ru_maxrss};
}

std::string FourMiBText() { return "s = \"x\"\r\nFor i = 1 To 22\r\n  s = s & s\r\nNext\r\n"; }

std::string Repeated(const std::string& item, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? ", " : "") + item;
  return out;
}

TEST(VbScriptLanguage, MemoryIsBounded) {
  const long kBoundKBytes = 1024 * 1024;  // far below the 2.4 GB of 600 copies
  struct MemoryCase {
    const char* what;
    std::string code;
    int errorNumber;
  };
  const MemoryCase cases[] = {
      {"an unknown name is refused before its arguments are made",
       FourMiBText() + "x = NoSuch(" + Repeated("s & \"\"", 600) + ")", 13},
      {"a wrong argument count is refused before the arguments are made",
       FourMiBText() + "x = Len(" + Repeated("s & \"\"", 600) + ")", 450},
      {"texts held at once are bounded", FourMiBText() + "x = Array(" + Repeated("s & \"\"", 600) + ")", 7},
      {"arrays are bounded", "ReDim a(100000000)", 7},
      {"texts in an array are bounded",
       FourMiBText() + "ReDim a(600)\r\nFor i = 0 To 600\r\n  a(i) = s & \"\"\r\nNext", 7},
  };
  for (const MemoryCase& c : cases) {
    const ChildRun run = RunInChild(c.code);
    EXPECT_EQ(run.errorNumber, c.errorNumber) << c.what;
    EXPECT_LT(run.peakKBytes, kBoundKBytes) << c.what;
  }
}

}  // namespace
}  // namespace calvone
