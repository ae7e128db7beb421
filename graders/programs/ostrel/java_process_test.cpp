// The security-manager policy with the real JDK: the folder is granted by
// real paths, so a link in it to a file outside opens nothing there, while a
// link that stays inside works as the file.
#include "graders/programs/ostrel/java_process.h"

#include <gtest/gtest.h>

#include "tests/testkit/temp_root.h"

namespace ostrel {
namespace {

using velmora::test::ReadFile;
using velmora::test::WriteFile;

TEST(PolicyFile, GrantsTheFolderByRealPaths) {
  velmora::test::TempRoot root;
  const std::filesystem::path folder = root.root() / "answer", outside = root.root() / "outside.txt";
  WriteFile(outside, "secret text");
  WriteFile(folder / "Probe.java",
            "import java.nio.file.*;\npublic class Probe { public static void main(String[] a) {\n"
            "  try {\n"
            "    if (a[0].equals(\"read\")) System.out.print(Files.readString(Path.of(a[1])));\n"
            "    else { Files.writeString(Path.of(a[1]), \"changed\"); System.out.print(\"written\"); }\n"
            "  } catch (SecurityException e) { System.out.print(\"refused\"); }\n"
            "  catch (Exception e) { System.out.print(e); } } }\n");
  ASSERT_EQ(velmora::test::Run({"javac", "-d", folder.string(), (folder / "Probe.java").string()}), 0);
  std::filesystem::create_symlink(outside, folder / "link.txt");
  std::filesystem::create_directory_symlink(root.root(), folder / "up");
  std::filesystem::create_symlink("Probe.java", folder / "alias.java");
  WriteFile(folder / "plain.txt", "plain");

  PolicyFile policy(folder);
  ASSERT_FALSE(policy.Path().empty());
  const struct {
    const char* action;
    const char* file;
    const char* printed;
  } cases[] = {
      {"read", "link.txt", "refused"},    {"write", "link.txt", "refused"}, {"read", "up/outside.txt", "refused"},
      {"write", "up/outside.txt", "refused"}, {"read", "plain.txt", "plain"},  {"write", "plain.txt", "written"},
      {"read", "alias.java", "import"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"java"};
    for (std::string& o : JvmOptions(false)) argv.push_back(std::move(o));
    for (std::string& o : SecurityManagerOptions(policy)) argv.push_back(std::move(o));
    for (const std::string& o : {std::string("-cp"), folder.string(), std::string("Probe"), std::string(c.action),
                                 (folder / c.file).string()})
      argv.push_back(o);
    std::string printed;
    EXPECT_EQ(velmora::test::Run(argv, &printed), 0) << c.action << " " << c.file;
    EXPECT_TRUE(printed.starts_with(c.printed)) << c.action << " " << c.file << ": " << printed;
  }
  EXPECT_EQ(ReadFile(outside), "secret text");
}

}  // namespace
}  // namespace ostrel
