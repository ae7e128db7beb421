// Memory of the wave reader on large files (run by hand, not a test): sox
// makes two files of about 50 MB (8-bit mono, 16-bit stereo; each an hour
// or more of sound); each is read in a forked child, which reports how far
// reading raised its peak resident size. The reference, measured in the
// same run: the file's size, and Python's wave module reading all frames of
// the same file. Beside them, the peak rise of grading a fade and echo check
// that reads the file as both source and result.
//
//   ambrel_wave_read_bench [SECONDS]   (default 1200: two files of 53 MB)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graders/media/ambrel/wave_file.h"
#include "graders/media/ambrel/wave_grader.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "tests/testkit/peak_memory.h"
#include "tests/testkit/temp_root.h"

namespace {

using velmora::test::PeakRise;

// The same for Python's wave module reading every frame of the file.
long PythonPeakRise(const std::string& native) {
  std::string out;
  const int rc = velmora::test::Run(
      {velmora::test::Python(), "-c",
       "import sys,wave\n"
       "def peak(): return int(open('/proc/self/status').read().split('VmHWM:')[1].split()[0])\n"
       "b=peak();w=wave.open(sys.argv[1]);d=w.readframes(w.getnframes())\n"
       "print(peak()-b)\n",
       native},
      &out);
  return rc == 0 ? std::atol(out.c_str()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string seconds = argc > 1 ? argv[1] : "1200";
  velmora::test::TempRoot root;
  platform::fs::CreateDirectories("D:\\WAV");
  struct File {
    const char* name;
    std::vector<std::string> format;
  } files[] = {{"m8.wav", {"-r", "44100", "-b", "8", "-c", "1"}}, {"s16.wav", {"-r", "11025", "-b", "16", "-c", "2"}}};
  std::printf("%-8s %9s %10s %8s %10s %10s %8s %9s\n", "file", "size MB", "reader MB", "x size", "Python MB",
              "effect MB", "read s", "effect s");
  for (const File& f : files) {
    const std::string path = std::string("D:\\WAV\\") + f.name;
    const std::string native = platform::fs::ToNative(path)->string();
    std::vector<std::string> sox{"sox", "-q", "-n"};
    sox.insert(sox.end(), f.format.begin(), f.format.end());
    for (const char* a : {"synth", seconds.c_str(), "sine", "440"}) sox.push_back(a);
    sox.insert(sox.begin() + 3 + static_cast<long>(f.format.size()), native);
    if (velmora::test::Run(sox) != 0) {
      std::fprintf(stderr, "sox failed\n");
      return 1;
    }
    const double size = static_cast<double>(*platform::fs::FileSize(path)) / (1 << 20);
    double read = 0, graded = 0;
    const long reader = PeakRise(
        [&] {
          ambrel::WaveRecord record;
          return ambrel::ReadWaveFileAt(record, path) && record.frames > 0;
        },
        &read);
    const long python = PythonPeakRise(native);
    // The whole fade and echo check with the file as source and result (two
    // records and the check's own work; 8-bit sources only).
    const long effect = PeakRise(
        [&] {
          ambrel::CWaveGrader grader;
          grader.Run(("&&D&&\r\n&1 WaveEffect(SrcFile=" + std::string(f.name) + ", DescFile=" + f.name +
                      ", Mode=1, Location=, EffectName=, ParaBg=0, ParaEd=100)\r\n")
                         .c_str(),
                     "D:\\WAV", grading::CallerKey());
          return true;
        },
        &graded);
    std::printf("%-8s %9.1f %10.1f %8.2f %10.1f %10.1f %8.2f %9.2f\n", f.name, size, reader / 1024.0,
                reader / 1024.0 / size, python / 1024.0, effect / 1024.0, read, graded);
  }
  return 0;
}
