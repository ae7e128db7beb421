// Splitting a Windows command line into arguments, checked against Python's
// subprocess.list2cmdline (which quotes as the C run time parses): every
// argument list survives the round trip.
#include "graders/programs/ostrel/command_line.h"

#include <gtest/gtest.h>

#include "tests/testkit/temp_root.h"

namespace ostrel {
namespace {

TEST(CommandArguments, SplitsWhatPythonQuoted) {
  const std::vector<std::vector<std::string>> lists = {
      {"javac", "Hello.java"},
      {"java", "-cp", "D:\\KS\\0001", "Hello"},
      {"prog", "with blank", "", "tab\there"},
      {"prog", "say \"hi\"", "\\\"", "end\\", "a\\\\b", "c:\\dir with blank\\"},
      {"prog", "\\\\\"x\"\\\\", "&", "|", ">out.txt", "$(id)", "`id`"},
  };
  for (const auto& list : lists) {
    std::string script = "import subprocess,sys\nsys.stdout.write(subprocess.list2cmdline([";
    for (const std::string& a : list) {
      script += "'";
      for (char c : a) {
        if (c == '\\' || c == '\'') script += '\\';
        if (c == '\t') script += "\\t";
        else script += c;
      }
      script += "',";
    }
    script += "]))\n";
    std::string line;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", script}, &line), 0);
    EXPECT_EQ(CommandArguments(line), list) << line;
  }
}

TEST(CommandArguments, DropsTheCommandInterpreter) {
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"cmd /K  javac D:\\KS\\Hello.java", {"javac", "D:\\KS\\Hello.java"}},
      {"CMD.EXE /c java Hello & del x", {"java", "Hello", "&", "del", "x"}},
      {"cmd", {"cmd"}},
      {"cmd /Q java", {"cmd", "/Q", "java"}},
      {"", {}},
      {"   \t ", {}},
      // A GBK character whose second byte is "\" stays whole before a quote.
      {"echo \"\x95\\\"", {"echo", "\x95\\"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandArguments(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace ostrel
