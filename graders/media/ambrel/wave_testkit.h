// Test support for the wave grader: an answer folder on a fresh system
// root, wave files made there by sox or written byte by byte, and grading
// runs of rule lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graders/media/ambrel/wave_grader.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace ambrel::test {

class WaveExam {
 public:
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\CE1";

  WaveExam() { platform::fs::CreateDirectories(kAnswerFolder); }

  // The native path of a file in the answer folder.
  static std::string Native(const std::string& name) {
    return platform::fs::ToNative(std::string(kAnswerFolder) + "\\" + name)->string();
  }
  // Runs sox with the arguments; names ending in ".wav" are files of the
  // answer folder.
  static void Sox(std::vector<std::string> args) {
    std::vector<std::string> argv{"sox", "-q"};
    for (auto& a : args) argv.push_back(a.size() > 4 && a.substr(a.size() - 4) == ".wav" ? Native(a) : a);
    ASSERT_EQ(velmora::test::Run(argv), 0) << argv[2];
  }
  // Output (standard output and error) of a shell command line.
  static std::string Shell(const std::string& command) {
    std::string out;
    velmora::test::Run({"sh", "-c", command + " 2>&1"}, &out);
    return out;
  }
  static void Write(const std::string& name, const std::string& bytes) {
    velmora::test::WriteFile(Native(name), bytes);
  }
  static std::string Read(const std::string& name) { return velmora::test::ReadFile(Native(name)); }

  // The fraction of the marks for the lines of section D.
  double Grade(const std::string& section) {
    CWaveGrader grader;
    std::string rule = "&&D&&\r\n" + section;
    return grader.Run(rule.c_str(), kAnswerFolder, grading::CallerKey());
  }
  // The points of one check line (weight 10, so the fraction is the points).
  double Points(const std::string& line) { return Grade("&10 " + line + "\r\n"); }

 private:
  velmora::test::TempRoot root_;
};

// A PCM wave file: a 16-byte format chunk (or formatSize with zero bytes
// after the 16), optional chunks before "data", then the data.
inline std::string WaveBytes(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                             const std::string& extraChunks = "", uint32_t formatSize = 16) {
  auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(uint16_t(v & 0xFFFF)) + u16(uint16_t(v >> 16)); };
  uint16_t align = uint16_t(channels * (bits / 8));
  std::string fmt = u16(1) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
  fmt += std::string(formatSize - 16, '\0');
  std::string body = "WAVEfmt " + u32(formatSize) + fmt + extraChunks + "data" + u32(uint32_t(data.size())) + data;
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

// A RIFF chunk; an odd-sized one is followed by its pad byte.
inline std::string Chunk(const std::string& id, const std::string& contents) {
  uint32_t n = uint32_t(contents.size());
  return id + std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)} + contents +
         std::string(n % 2, '\0');
}

// An 8-bit mono file of the given sample values (−128 … 127).
inline std::string EightBit(const std::vector<int>& samples, uint32_t rate = 8000) {
  std::string data;
  for (int v : samples) data += char(uint8_t(v + 128));
  return WaveBytes(1, rate, 8, data);
}

}  // namespace ambrel::test
