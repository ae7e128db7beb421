// The run's own thread and the stack measure.
#include "graders/programs/calvone/vb_stack.h"

#include <pthread.h>

#include <exception>

namespace calvone::vbs {

namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr thrown;
};

void* RunJob(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  try {
    (*job.work)();
  } catch (...) {
    job.thrown = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool RunOnOwnStack(size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  Job job{&work, nullptr};
  pthread_t thread;
  const bool made = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
                    pthread_create(&thread, &attributes, RunJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!made) return false;
  pthread_join(thread, nullptr);
  if (job.thrown) std::rethrow_exception(job.thrown);
  return true;
}

// Not inlined, so that its own frame lies just below its caller's.
[[gnu::noinline]] const char* StackHere() { return static_cast<const char*>(__builtin_frame_address(0)); }

}  // namespace calvone::vbs
