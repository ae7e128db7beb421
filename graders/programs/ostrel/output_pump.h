// A program's standard output or error read from a pipe and written to its
// file by the grader: the program's writes to the pipe need no answer at the
// write gate (write_watch.h), and what reaches the file is charged there as
// it is written. The file keeps at most a file's bound; what comes after is
// read and dropped, so that the program never waits on a full pipe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace ostrel {

class OutputPump {
 public:
  // charge(length, bytes): whether bytes more may be written to the file,
  // now this long; once it says no, nothing more is.
  using Charge = std::function<bool(uint64_t length, uint64_t bytes)>;

  // Makes the file anew at path (never written through what stood there)
  // and the pipe; Valid() false when either could not be made.
  OutputPump(const std::string& path, uint64_t most);
  ~OutputPump();
  OutputPump(const OutputPump&) = delete;
  OutputPump& operator=(const OutputPump&) = delete;

  bool Valid() const { return m_File >= 0 && m_Write >= 0; }
  // The pipe's end the program writes to; the caller's copy is closed by
  // Start once the program has its own.
  int ProgramEnd() const { return m_Write; }
  // Writes text to the file itself, for a program that did not start.
  void Say(const char* text);
  // Starts reading, on a thread of its own, once the program has started;
  // closes this process's copy of the program's end.
  void Start(Charge charge);
  // Reads on until every writer is gone or until by; then stops.
  void Finish(std::chrono::steady_clock::time_point by);

 private:
  void Pump();

  int m_File = -1;
  int m_Read = -1;
  int m_Write = -1;
  uint64_t m_Most = 0;
  Charge m_Charge;
  std::atomic<int64_t> m_By{INT64_MAX};  // steady clock ticks
  std::thread m_Thread;
};

}  // namespace ostrel
