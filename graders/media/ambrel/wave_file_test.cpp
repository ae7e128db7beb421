// The wave file reader against files made by sox, read back by soxi,
// "sox stat" and Python's wave module, and against byte fixtures.
#include "graders/media/ambrel/wave_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "graders/media/ambrel/wave_testkit.h"

namespace ambrel {
namespace {

using test::Chunk;
using test::WaveBytes;
using test::WaveExam;

// Python's reading: "channels rate bits frames" then the left channel's
// sample values (8-bit as b − 128, 16-bit signed).
constexpr const char* kPythonReader =
    "import wave,sys,struct\n"
    "w=wave.open(sys.argv[1]);c=w.getnchannels();b=w.getsampwidth();n=w.getnframes();d=w.readframes(n)\n"
    "print(c,w.getframerate(),b*8,n)\n"
    "print(' '.join(str(d[i*c*b]-128 if b==1 else struct.unpack_from('<h',d,i*c*b)[0]) for i in range(n)))\n";

// The runs are executed in order and the last one must write the file called name. Earlier runs
// only make its sources, as src.wav does for trim.wav.
struct Made {
  const char* name;
  std::vector<std::vector<std::string>> sox;  // the sox runs that make it
};

class SoxFiles : public ::testing::TestWithParam<Made> {};

// Each file is read once by ReadWaveFile and then held against three independent readers: soxi for
// the header, sox's statistics for the peaks of the first channel, and Python for every left
// sample value.
TEST_P(SoxFiles, ReadAsSoxiSoxAndPythonReadThem) {
  WaveExam exam;
  // The order matters, because a later run may take as input a file that an earlier run wrote.
  for (const auto& run : GetParam().sox) WaveExam::Sox(run);
  const std::string path = WaveExam::Native(GetParam().name);
  WaveRecord r;
  ASSERT_TRUE(ReadWaveFile(r, WaveExam::Read(GetParam().name)));
  ASSERT_TRUE(r.loaded);

  // std::stol throws when the output does not begin with a number, so an error message from soxi
  // fails the test instead of counting as 0.
  auto soxi = [&](const char* flag) { return std::stol(WaveExam::Shell("soxi " + std::string(flag) + " " + path)); };
  EXPECT_EQ(r.channels, soxi("-c"));
  EXPECT_EQ(r.samplesPerSec, static_cast<uint32_t>(soxi("-r")));
  EXPECT_EQ(r.bitsPerSample, soxi("-b"));
  EXPECT_EQ(r.frames, soxi("-s"));
  EXPECT_NEAR(r.duration, std::stod(WaveExam::Shell("soxi -D " + path)), 1e-6);
  EXPECT_EQ(r.blockAlign, r.channels * r.bitsPerSample / 8);
  // For s8k16.wav, 0.2 s at 8000 Hz is 1600 frames of 4 bytes, so dataSize is 6400.
  EXPECT_EQ(r.dataSize, static_cast<uint32_t>(r.frames) * r.blockAlign);
  // One channel's share of the data: 1600 frames of 2 bytes give 3200 for s8k16.wav.
  EXPECT_EQ(r.channelBytes, r.frames * r.bitsPerSample / 8);

  // sox's statistics of the first channel: its sample count and peaks.
  std::string stat = WaveExam::Shell("sox " + path + " -n remix 1 stat");
  // Finds the label, then parses the number after the next colon; std::stod skips the blanks
  // between. A missing label is recorded as a failure with the whole report, and 0.0 keeps the
  // later comparisons running.
  auto statValue = [&](const std::string& label) {
    size_t at = stat.find(label);
    EXPECT_NE(at, std::string::npos) << stat;
    return at == std::string::npos ? 0.0 : std::stod(stat.substr(stat.find(':', at) + 1));
  };
  EXPECT_EQ(r.frames, static_cast<int32_t>(statValue("Samples read")));
  // sox reports amplitudes as fractions of full scale, so the integer peaks are divided by 128 or
  // 32768. One 16-bit step is about 0.00003, more than the 1e-5 tolerance, so a peak wrong by a
  // single step is still noticed.
  const double full = r.bitsPerSample == 8 ? 128.0 : 32768.0;
  const std::vector<double> values = r.left.Values();
  // Must stop the test here, since the peaks below dereference max_element and min_element, which
  // return end() for an empty vector.
  ASSERT_FALSE(values.empty());
  EXPECT_NEAR(*std::max_element(values.begin(), values.end()) / full, statValue("Maximum amplitude"), 1e-5);
  EXPECT_NEAR(*std::min_element(values.begin(), values.end()) / full, statValue("Minimum amplitude"), 1e-5);

  std::string py;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", kPythonReader, path}, &py), 0);
  std::istringstream in(py);
  // Taking all four header numbers off the stream leaves it at the first sample value for the loop
  // below.
  int channels = 0, rate = 0, bits = 0, frames = 0;
  in >> channels >> rate >> bits >> frames;
  EXPECT_EQ(channels, r.channels);
  EXPECT_EQ(frames, r.frames);
  std::vector<double> left;
  for (double v; in >> v;) left.push_back(v);
  // Exact comparison of doubles is fine because both sides hold small whole numbers; it also fails
  // when the counts differ.
  EXPECT_EQ(left, values);
  // With one channel, both byte views must show that same channel.
  if (r.channels == 1) {
    EXPECT_EQ(r.leftBytes.Values(), r.rightBytes.Values());
  }
  if (r.channels == 2) {
    EXPECT_EQ(r.right.size(), r.left.size());
  }
}

// The cases vary rate, sample size and channel count, then add files that sox made from other
// files by trimming, fading, joining and scaling.
INSTANTIATE_TEST_SUITE_P(
    Made, SoxFiles,
    ::testing::Values(
        Made{"m8k8.wav", {{"-n", "-r", "8000", "-b", "8", "-c", "1", "m8k8.wav", "synth", "0.3", "sine", "440"}}},
        Made{"s8k16.wav", {{"-n", "-r", "8000", "-b", "16", "-c", "2", "s8k16.wav", "synth", "0.2", "sine", "300",
                            "sine", "500"}}},
        Made{"m11k16.wav", {{"-n", "-r", "11025", "-b", "16", "-c", "1", "m11k16.wav", "synth", "0.2", "square", "200"}}},
        Made{"s22k8.wav", {{"-n", "-r", "22050", "-b", "8", "-c", "2", "s22k8.wav", "synth", "0.2", "sine", "440",
                            "sine", "880"}}},
        Made{"m44k16.wav", {{"-n", "-r", "44100", "-b", "16", "-c", "1", "m44k16.wav", "synth", "0.1", "sine", "1000"}}},
        Made{"s48k16.wav", {{"-n", "-r", "48000", "-b", "16", "-c", "2", "s48k16.wav", "synth", "0.1", "sine", "700",
                             "sine", "900"}}},
        Made{"trim.wav", {{"-n", "-r", "8000", "-b", "8", "-c", "1", "src.wav", "synth", "1", "sine", "440"},
                          {"src.wav", "trim.wav", "trim", "0.2", "0.5"}}},
        Made{"fade.wav", {{"-n", "-r", "8000", "-b", "8", "-c", "1", "src.wav", "synth", "1", "sine", "440"},
                          {"src.wav", "fade.wav", "fade", "t", "0.3", "0", "0.3"}}},
        Made{"cat.wav", {{"-n", "-r", "8000", "-b", "8", "-c", "1", "a.wav", "synth", "0.3", "sine", "440"},
                         {"-n", "-r", "8000", "-b", "8", "-c", "1", "b.wav", "synth", "0.2", "sine", "660"},
                         {"a.wav", "b.wav", "cat.wav"}}},
        Made{"vol.wav", {{"-n", "-r", "16000", "-b", "16", "-c", "2", "src.wav", "synth", "0.2", "sine", "440"},
                         {"-v", "0.4", "src.wav", "vol.wav"}}}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in a test name, so the name is cut at
      // its dot: "m8k8.wav" becomes "m8k8".
      std::string n = info.param.name;
      return n.substr(0, n.find('.'));
    });

TEST(WaveFile, MonoEightBitWithAThousandDataBytes) {
  std::string data;
  // The conversion to char keeps the low 8 bits, so the bytes wrap: i = 1 gives 7 and i = 37 gives
  // 259 − 256 = 3.
  for (int i = 0; i < 1000; ++i) data += char(i * 7);
  WaveRecord r;
  {
    // A copy reads on after the record it was taken from is gone.
    WaveRecord first;
    ASSERT_TRUE(ReadWaveFile(first, WaveBytes(1, 8000, 8, data)));
    r = first;
    // Reading another file into first, and then ending its scope, shows that r depends on neither
    // the contents nor the lifetime of the record it was copied from.
    ASSERT_TRUE(ReadWaveFile(first, WaveBytes(1, 8000, 8, "other")));
  }
  EXPECT_EQ(r.frames, 1000);
  EXPECT_EQ(r.dataSize, 1000u);
  EXPECT_EQ(r.leftBytes.Values(), std::vector<uint8_t>(data.begin(), data.end()));
  EXPECT_EQ(r.leftBytes.Values(), r.rightBytes.Values());
  EXPECT_EQ(r.channelBytes, 1000);
  ASSERT_EQ(r.left.size(), 1000u);
  // 8-bit samples are unsigned with their middle at 128, so byte 7 reads as −121.
  EXPECT_EQ(r.left[1], 7 - 128);
  EXPECT_TRUE(r.right.empty());  // one channel: no right sample array
  // 1000 frames at 8000 per second last 0.125 s.
  EXPECT_DOUBLE_EQ(r.duration, 0.125);
}

TEST(WaveFile, StereoSixteenBitTakesTheFirstSampleOfEachFrame) {
  // The length is passed because the data holds zero bytes, at which a plain C string would end.
  const std::string data("\xFF\xFF\x01\x00\x02\x00\x03\x00\x00\x80\xFF\x7F", 12);
  WaveRecord r;
  ASSERT_TRUE(ReadWaveFile(r, WaveBytes(2, 44100, 16, data)));
  EXPECT_EQ(r.frames, 3);
  // Each frame is 4 bytes, two for the left sample and two for the right, low byte first. The left
  // pair FF FF is −1 and 00 80 is −32768; the right pair FF 7F is 32767.
  EXPECT_EQ(r.leftBytes.Values(), (std::vector<uint8_t>{0xFF, 0xFF, 0x02, 0x00, 0x00, 0x80}));
  EXPECT_EQ(r.rightBytes.Values(), (std::vector<uint8_t>{0x01, 0x00, 0x03, 0x00, 0xFF, 0x7F}));
  EXPECT_EQ(r.left.Values(), (std::vector<double>{-1, 2, -32768}));
  EXPECT_EQ(r.right.Values(), (std::vector<double>{1, 3, 32767}));
}

TEST(WaveFile, FormatExtrasAndChunksBeforeTheData) {
  // One record takes all the reads in turn, so anything kept from an earlier file would show in a
  // later check. The empty left array at the end follows reads that had filled it.
  WaveRecord r;
  // An 18-byte format chunk: its two extra bytes are skipped.
  ASSERT_TRUE(ReadWaveFile(r, WaveBytes(1, 8000, 8, "abcd", "", 18)));
  EXPECT_EQ(r.frames, 4);
  EXPECT_EQ(r.left[0], 'a' - 128);
  // A "fact" chunk agreeing with the data; a "LIST" chunk is dropped.
  ASSERT_TRUE(ReadWaveFile(r, WaveBytes(1, 8000, 8, "abcd", Chunk("fact", std::string("\x04\0\0\0", 4)))));
  EXPECT_EQ(r.frames, 4);
  ASSERT_TRUE(ReadWaveFile(r, WaveBytes(1, 8000, 8, "abcd", Chunk("LIST", "INFOxxxxxx"))));
  EXPECT_EQ(r.frames, 4);
  EXPECT_EQ(r.raw, "abcd");
  // 24-bit samples: read, but no sample arrays.
  ASSERT_TRUE(ReadWaveFile(r, WaveBytes(1, 8000, 24, "abcdef")));
  // Six bytes at 3 bytes a frame make 2 frames.
  EXPECT_EQ(r.frames, 2);
  EXPECT_TRUE(r.left.empty());
}

// Odd-sized chunks before the data, each followed by its pad byte: read as
// Python's wave module and soxi read them.
TEST(WaveFile, PadBytesAfterOddChunks) {
  WaveExam exam;
  // The LIST contents are 15 bytes and the junk contents 1, so Chunk pads both. A reader that
  // skipped only the stated size would take the pad byte for the start of the next chunk id.
  const std::string bytes =
      WaveBytes(1, 8000, 8, "abcdefg", Chunk("LIST", std::string("INFOISFT\x03\0\0\0sox", 15)) + Chunk("junk", "x"));
  WaveExam::Write("odd.wav", bytes);
  WaveRecord r;
  ASSERT_TRUE(ReadWaveFile(r, bytes));
  std::string py;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", kPythonReader, WaveExam::Native("odd.wav")}, &py), 0);
  // One channel, 8000 Hz, 8 bits and 7 frames, then 'a' to 'g' (97 to 103) less 128.
  EXPECT_EQ(py, "1 8000 8 7\n-31 -30 -29 -28 -27 -26 -25\n");
  EXPECT_EQ(r.frames, 7);
  EXPECT_EQ(r.left.Values(), (std::vector<double>{-31, -30, -29, -28, -27, -26, -25}));
  EXPECT_EQ(std::stol(WaveExam::Shell("soxi -s " + WaveExam::Native("odd.wav"))), 7);
}

// Each case breaks one thing in an otherwise readable file. The 35-byte head is one byte short of
// the 36 that end the format chunk, and the first fact chunk claims 5 samples where the data holds
// 4.
TEST(WaveFile, BadInputLeavesTheRecordUnloaded) {
  // The edits below rely on this layout: the format size at byte 16, the next chunk's id at 36 and
  // its size at 40, with 4 data bytes from 44 to the end at 48.
  const std::string good = WaveBytes(1, 8000, 8, "abcd");
  std::string fourGigabytes = good;
  fourGigabytes.replace(40, 4, "\xFF\xFF\xFF\xFF");  // data size 4 GB − 1
  std::string pastTheEnd = WaveBytes(1, 8000, 8, "abcd", Chunk("LIST", "abc"));
  // Byte 40 is the low byte of the LIST size, changed from 3 to 64, while only 16 bytes follow the
  // size field.
  pastTheEnd[40] = '\x40';  // the LIST chunk claims 64 bytes
  std::string bigFormat = good;
  // Byte 18 is the third byte of the format size, so setting it to 1 adds 65536 to the 16 already
  // there.
  bigFormat[18] = '\x01';  // a format chunk of 65552 bytes
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"a head of 35 bytes", good.substr(0, 35)},
      {"no data chunk", good.substr(0, 36)},
      {"the data chunk cut short", good.substr(0, good.size() - 1)},
      {"a declared data size of 4 GB", fourGigabytes},
      {"a chunk size past the end", pastTheEnd},
      {"a format size past the end", bigFormat},
      {"no channels", WaveBytes(0, 8000, 8, "abcd")},
      {"4-bit samples", WaveBytes(1, 8000, 4, "abcd")},
      {"a fact chunk that disagrees", WaveBytes(1, 8000, 8, "abcd", Chunk("fact", std::string("\x05\0\0\0", 4)))},
      {"a short fact chunk", WaveBytes(1, 8000, 8, "abcd", Chunk("fact", "\x04"))},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so that loaded cannot be left over from the one before.
    WaveRecord r;
    EXPECT_FALSE(ReadWaveFile(r, c.bytes)) << c.what;
    EXPECT_FALSE(r.loaded) << c.what;
  }
}

}  // namespace
}  // namespace ambrel
