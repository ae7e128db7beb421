/*
 * Checks the mapping from Windows names to shared objects, and loading, lookup and release,
 * against real files. Each test gets a temporary program folder from SetUp, with one loadable
 * library and one impostor, and adds further files where it needs them. The program folder is a
 * setting outside the fixture, so TearDown points it back to the usual one.
 */
#include "platform/module/module.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace platform::module {
namespace {

namespace fsys = std::filesystem;
using velmora::test::TempRoot;
using velmora::test::WriteFile;

constexpr const char* kZlib = "/lib/x86_64-linux-gnu/libz.so.1";

// A program folder of its own holding a real shared object (zlib) as
// libFoo.so and a text file posing as libBad.so.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.root() / "bin";
    fsys::create_directories(folder_);
    fsys::copy_file(kZlib, folder_ / "libFoo.so");
    WriteFile(folder_ / "libBad.so", "this is not a shared object\n");
    fs::SetProgramFolder(folder_);
  }
  void TearDown() override { fs::SetProgramFolder(velmora::test::BinDir()); }

  TempRoot temp_;
  fsys::path folder_;
};

TEST_F(ModuleTest, LocatesWindowsNamesInTheProgramFolder) {
  // Case, a missing ending and the folders in front make no difference: each of these names comes
  // down to libFoo.so.
  for (const char* name : {"Foo.dll", "FOO.DLL", "foo", "C:\\Windows\\System32\\Foo.dll", "..\\elsewhere\\foo.dll"})
    EXPECT_EQ(Locate(name), folder_ / "libFoo.so") << name;
  // "libFoo.so" is taken as a library name too, so the file sought is "liblibFoo.so.so"; "Foo.ocx"
  // keeps its ending and leads to "libFoo.ocx.so".
  for (const char* name : {"", "Bar.dll", "libFoo.so", "Foo.ocx", "."}) EXPECT_FALSE(Locate(name)) << name;
}

TEST_F(ModuleTest, LoadsLooksUpAndFrees) {
  Library lib("foo.dll");
  ASSERT_TRUE(lib.IsLoaded()) << lib.error();
  EXPECT_EQ(lib.path(), folder_ / "libFoo.so");
  auto version = lib.Function<const char* (*)()>("zlibVersion");
  ASSERT_TRUE(version);
  // Python's zlib names the version of the same library at run time.
  std::string expected;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", "import zlib; print(zlib.ZLIB_RUNTIME_VERSION, end='')"},
                               &expected),
            0);
  EXPECT_EQ(version(), expected);

  // A failed lookup leaves the library loaded; the move below still hands over a working handle.
  EXPECT_EQ(lib.Symbol("NoSuchExport"), nullptr);
  EXPECT_NE(lib.error().find("NoSuchExport"), std::string::npos) << lib.error();

  Library moved = std::move(lib);
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_TRUE(moved.IsLoaded());
  EXPECT_TRUE(moved.Symbol("crc32"));
  moved.Free();
  EXPECT_FALSE(moved.IsLoaded());
  // With no handle Symbol answers by itself and never asks the loader, hence the fixed text.
  EXPECT_EQ(moved.Symbol("crc32"), nullptr);
  EXPECT_EQ(moved.error(), "not loaded");
}

TEST_F(ModuleTest, AFileThatIsNoLibraryIsNotLoaded) {
  Library lib;
  EXPECT_FALSE(lib.Load("Bad.dll"));
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_EQ(lib.error().rfind("not loaded: ", 0), 0u) << lib.error();
  EXPECT_NE(lib.error().find("libBad.so"), std::string::npos) << "the loader's message names the file: " << lib.error();
  EXPECT_EQ(lib.Symbol("anything"), nullptr);
}

TEST_F(ModuleTest, NeverLoadsFromTheCurrentFolder) {
  fsys::path here = temp_.root() / "answers";
  fsys::create_directories(here);
  // The copy is a real library, so a refusal can only come from where it lies, not from what it
  // holds.
  fsys::copy_file(kZlib, here / "libCandidate.so");
  fsys::path old = fsys::current_path();
  fsys::current_path(here);
  // The process's current folder and the one kept by fs are both switched, and both are put back
  // before the expectations, so a failing one cannot leave later tests in this folder.
  ASSERT_TRUE(fs::SetCurrentDirectory(here.string()));
  Library lib;
  bool loaded = lib.Load("Candidate.dll");
  fsys::current_path(old);
  fs::SetCurrentDirectory(old.string());
  EXPECT_FALSE(loaded);
  EXPECT_EQ(lib.error().rfind("not loaded: ", 0), 0u) << lib.error();
}

// Needs a file system that tells case apart, since libFoo.so and libfoo.so must exist side by
// side. "FOO.dll" asks for libFOO.so, which matches both without case and neither exactly.
TEST_F(ModuleTest, TwoNamesDifferingInCaseOnlyAreAmbiguous) {
  fsys::copy_file(kZlib, folder_ / "libfoo.so");
  EXPECT_EQ(Locate("Foo.dll"), folder_ / "libFoo.so") << "the exact spelling wins";
  EXPECT_EQ(Locate("foo.dll"), folder_ / "libfoo.so");
  EXPECT_FALSE(Locate("FOO.dll")) << "two candidates, no exact one";
}

}  // namespace
}  // namespace platform::module
