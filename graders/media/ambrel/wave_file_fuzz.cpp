// Fuzz target: a wave file as a candidate leaves it. The input is the file;
// it is read by the reader and, placed in an answer folder, graded by every
// check as source, clip and result.
#include <cstdint>
#include <string>

#include "graders/media/ambrel/wave_file.h"
#include "graders/media/ambrel/wave_grader.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ambrel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WaveRecord record;
  ReadWaveFile(record, bytes);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "CE1" / "a.wav", bytes);
  CWaveGrader grader;
  grader.Run(
      "&&D&&\r\n"
      "&1 WaveSeting(SrcFile=a.wav, DescFile=a.wav, Channel=1, BitNumPerSample=8, SamplesPerSec=8000)\r\n"
      "&1 WaveDelete(SrcFile=a.wav, DescFile=a.wav, Location=, WaveCnt=10, Delete=2)\r\n"
      "&1 WaveAdd(SrcFile=a.wav, AddSrcFile=a.wav, DescFile=a.wav, Mode=1, Location=)\r\n"
      "&1 WaveEffect(SrcFile=a.wav, DescFile=a.wav, Mode=1, Location=, EffectName=, ParaBg=0, ParaEd=100)\r\n",
      "D:\\KS\\CE1", grading::CallerKey());
  return 0;
}
