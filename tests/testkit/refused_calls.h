// Making this process and everything it starts find system calls refused,
// as a system that forbids them refuses them: a test forces a fallback this
// machine would not take by itself (user namespaces forbidden, a tmpfs that
// takes no user xattrs). A seccomp filter: it cannot be taken back, so it is
// set in a child of the test (AsOrdinaryUser's when the test runs as root;
// otherwise filters set one after another add up).
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velmora::test {

struct Refusal {
  long call;     // SYS_...
  int error;     // what the call returns
  uint32_t flags = 0;  // refused only when one of these bits is set in its first argument; 0: always
};

// False when the filter could not be set.
inline bool RefuseCalls(std::initializer_list<Refusal> refusals) {
  std::vector<sock_filter> steps;
  for (const Refusal& r : refusals) {
    steps.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    steps.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(r.call), 0,
                             static_cast<uint8_t>(r.flags ? 3 : 1)));
    if (r.flags) {
      // The low word of the first argument (little-endian).
      steps.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)));
      steps.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, r.flags, 0, 1));
    }
    steps.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(r.error) & SECCOMP_RET_DATA)));
  }
  steps.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program{static_cast<unsigned short>(steps.size()), steps.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A system that forbids user namespaces: making one is refused (clone3,
// whose flags a filter cannot read, is refused whole; the C library then
// uses clone).
inline bool RefuseUserNamespaces() {
  return RefuseCalls({{SYS_unshare, EPERM, CLONE_NEWUSER}, {SYS_clone, EPERM, CLONE_NEWUSER}, {SYS_clone3, ENOSYS}});
}

}  // namespace velmora::test
