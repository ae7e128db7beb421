/*
 * Gives a test its own system root and the helpers to find programs, run them and handle files.
 * TempRoot redirects process-wide platform state to its folder, so two of them alive at once would
 * disturb each other. The path helpers prefer an environment variable to the default built in.
 */
#include "tests/testkit/temp_root.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"

namespace velmora::test {

namespace fsys = std::filesystem;

TempRoot::TempRoot() {
  std::string tmpl = (fsys::temp_directory_path() / "velmora-root-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in place, so the name is taken only now.
  root_ = tmpl;
  platform::fs::SetSystemRoot(root_);
  platform::fs::EnsureSystemLayout();
  platform::fs::SetProgramFolder(BinDir());
  platform::registry::ResetForTests();
}

TempRoot::~TempRoot() {
  platform::registry::ResetForTests();
  std::error_code ec;
  // Read-only files and folders must not stop the clean-up.
  for (auto it = fsys::recursive_directory_iterator(root_, ec); !ec && it != fsys::recursive_directory_iterator(); it.increment(ec))
    fsys::permissions(it->path(), fsys::perms::owner_all, fsys::perm_options::add, ec);
  fsys::remove_all(root_, ec);
}

fsys::path TempRoot::drive(char letter) const {
  std::string d = "drive_";
  // Setting bit 0x20 makes an ASCII letter lower case: 'C' (0x43) becomes 'c' (0x63), giving
  // "drive_c".
  d += static_cast<char>(letter | 0x20);
  return root_ / d;
}

fsys::path SourceDir() {
  const char* s = std::getenv("VELMORA_SOURCE_DIR");
  return s ? fsys::path(s) : fsys::path(VELMORA_SOURCE_DIR_DEFAULT);
}

fsys::path BinDir() {
  const char* s = std::getenv("VELMORA_BIN_DIR");
  return s ? fsys::path(s) : fsys::path(VELMORA_BIN_DIR_DEFAULT);
}

std::string Python() {
  const char* s = std::getenv("VELMORA_PYTHON");
  return s ? s : VELMORA_PYTHON_DEFAULT;
}

int Run(const std::vector<std::string>& argv, std::string* output) {
  // Built before the fork: the child of a process with running threads (a
  // test's servers) must not allocate, as another thread may have held the
  // allocator's lock at the fork.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipefd[0]);
    close(pipefd[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(pipefd[1], 1);  // the copy on 1 stays open across exec
    execvp(args[0], args.data());
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held this end open, the read below would never meet the end of the output.
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  // Waits only after reading to the end: a child with more output than the pipe holds would
  // otherwise block forever. A child ended by a signal gives -1.
  waitpid(pid, &status, 0);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteFile(const fsys::path& path, std::string_view data) {
  fsys::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string ReadFile(const fsys::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace velmora::test
