// The security-manager policy with the real JDK: the folder is granted by
// real paths, so a link in it to a file outside opens nothing there, while a
// link that stays inside works as the file. The confined JVM's memory: room
// for many threads, and bounds all the same.
#include "graders/programs/ostrel/java_process.h"

#include <gtest/gtest.h>

#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/temp_root.h"

namespace ostrel {
namespace {

using velmora::test::ReadFile;
using velmora::test::WriteFile;

// Probe catches every exception and prints a word for the outcome, so the JVM exits with 0 even
// when access is refused. The printed text tells the cases apart, and the exit code only shows
// that the JVM itself started and ended normally.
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
  // This link leads to the folder's parent, so up/outside.txt names the same outside file through
  // a linked directory instead of a linked file.
  std::filesystem::create_directory_symlink(root.root(), folder / "up");
  // The relative target is resolved from the link's own folder, so the real path is Probe.java
  // inside the granted folder.
  std::filesystem::create_symlink("Probe.java", folder / "alias.java");
  WriteFile(folder / "plain.txt", "plain");

  // The policy object must outlive the loop: its destructor deletes the file, and each JVM started
  // below reads it anew.
  PolicyFile policy(folder);
  ASSERT_FALSE(policy.Path().empty());
  // Order matters for plain.txt: it is read while it still holds "plain", and the write that
  // follows replaces that with "changed". The alias is expected to print "import", the first word
  // of Probe.java.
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
    // A prefix is compared because reading the alias prints the whole source. Any exception other
    // than a SecurityException prints its own text, so a missing file cannot pass for "refused".
    EXPECT_TRUE(printed.starts_with(c.printed)) << c.action << " " << c.file << ": " << printed;
  }
  // The refused writes must also have left the outside file as it was, whatever Probe printed.
  EXPECT_EQ(ReadFile(outside), "secret text");
}

// A program keeps 64 threads alive at once (each waits until all have
// started, sleeps 300 ms and is joined) on any machine, as an ordinary user;
// its heap stays bounded by the JVM's options and its native memory by the
// address space.
TEST(Confined, ManyThreadsLiveAndMemoryStaysBounded) {
  velmora::test::TempRoot root;
  const std::filesystem::path folder = root.root() / "answer";
  WriteFile(folder / "Probe.java",
            "import java.util.concurrent.CountDownLatch;\n"
            "public class Probe { public static void main(String[] a) throws Exception {\n"
            "  if (a[0].equals(\"threads\")) {\n"
            "    final int n = 64;\n"
            "    CountDownLatch started = new CountDownLatch(n);\n"
            "    Thread[] threads = new Thread[n];\n"
            "    for (int i = 0; i < n; ++i) {\n"
            "      threads[i] = new Thread(() -> { started.countDown();\n"
            "        try { started.await(); Thread.sleep(300); } catch (InterruptedException e) { } });\n"
            "      threads[i].start();\n"
            "    }\n"
            "    for (Thread t : threads) t.join();\n"
            "    System.out.print(\"joined \" + n);\n"
            "  } else if (a[0].equals(\"heap\")) {\n"
            "    try { byte[] b = new byte[300 << 20]; System.out.print(b.length); }\n"
            "    catch (OutOfMemoryError e) { System.out.print(\"heap bounded\"); }\n"
            "  } else {\n"
            "    java.lang.reflect.Field f = sun.misc.Unsafe.class.getDeclaredField(\"theUnsafe\");\n"
            "    f.setAccessible(true);\n"
            "    sun.misc.Unsafe u = (sun.misc.Unsafe) f.get(null);\n"
            "    try { u.allocateMemory(3L << 30); System.out.print(\"allocated\"); }\n"
            "    catch (OutOfMemoryError e) { System.out.print(\"address space bounded\"); }\n"
            "  } } }\n");
  ASSERT_EQ(velmora::test::Run({"javac", "-d", folder.string(), (folder / "Probe.java").string()}), 0);
  // Failures are gathered as text and handed back, so the single check at the end judges all three
  // cases, and an empty text means that each one passed.
  const auto runs = [&]() -> std::string {
    std::string failed;
    // The heap case asks for 300 << 20 = 314572800 bytes, more than the 268435456 that -Xmx256m
    // allows. The native case asks for 3L << 30 bytes, the whole address-space bound, of which the
    // running JVM already holds a part, so it cannot fit.
    const struct {
      const char* what;
      const char* printed;
    } cases[] = {{"threads", "joined 64"}, {"heap", "heap bounded"}, {"native", "address space bounded"}};
    for (const auto& c : cases) {
      std::vector<std::string> argv = {"java"};
      for (std::string& o : JvmOptions(false)) argv.push_back(std::move(o));
      // The class path "." works because Confined makes the folder the working folder. No
      // security-manager options are added here, since the policy would refuse the reflection by
      // which Probe reaches Unsafe.
      for (const char* o : {"-cp", ".", "Probe", c.what}) argv.emplace_back(o);
      platform::process::StartOptions options = Confined(folder.string());
      options.stdoutPath = (root.root() / "out.txt").string();
      // RunToEnd sets this only when the program ended by itself, so -1 in the failure text can
      // mean an overrun or a failed start.
      int exitCode = -1;
      const RunEnd end = RunToEnd(argv, options, 60, &exitCode);
      const std::string printed = ReadFile(root.root() / "out.txt");
      if (end != RunEnd::kEnded || exitCode != 0 || printed != c.printed)
        failed += std::string(c.what) + ": " + std::to_string(exitCode) + " " + printed + "; ";
    }
    return failed;
  };
  EXPECT_EQ(velmora::test::AsOrdinaryUser(root.root(), runs), "");
}

}  // namespace
}  // namespace ostrel
