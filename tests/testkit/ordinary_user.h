// Running a check as an ordinary user, as a candidate's PC runs the system
// (root reads and writes past any rights, and may make namespaces without a
// user namespace): when the test runs as root, the check runs in a forked
// child as "nobody", with a folder of the test's handed to it.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace velmora::test {

inline constexpr uid_t kNobody = 65534;

// check's text ("" when all held, else what did not): as "nobody" when this
// process is root, with folder and everything in it made nobody's and the
// folders above it opened for passing through; else here as this user.
inline std::string AsOrdinaryUser(const std::filesystem::path& folder, const std::function<std::string()>& check) {
  if (geteuid() != 0) return check();
  namespace sfs = std::filesystem;
  for (sfs::path up = folder; up != up.parent_path(); up = up.parent_path())
    sfs::permissions(up, sfs::perms::others_exec, sfs::perm_options::add);
  if (chown(folder.c_str(), kNobody, kNobody) != 0) return "the folder could not be handed over";
  for (const auto& entry : sfs::recursive_directory_iterator(folder))
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "the folder could not be handed over";
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    const bool ordinary = setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
                          setresuid(kNobody, kNobody, kNobody) == 0;
    const std::string text = ordinary ? check() : "not the ordinary user";
    (void)!write(result[1], text.data(), text.size());
    _exit(0);
  }
  close(result[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + text;
  return text;
}

}  // namespace velmora::test
