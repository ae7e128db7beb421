// The media container against an independent Python reader and writer
// (tests/peers/media/hl05_container.py), written from the layout.
#include "controls/sambric/media_container.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include "tests/testkit/temp_root.h"

namespace {

using sambric::CMediaContainer;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

std::string Peer() { return (velmora::test::SourceDir() / "tests/peers/media/hl05_container.py").string(); }

// The seed fixes the bytes, so a failing size fails the same way on the next run.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// GoogleTest builds a new fixture for each test, so neither the files under root_ nor the header
// kept in container_ carry over.
class MediaContainer : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (root_.drive('d') / name).string(); }
  velmora::test::TempRoot root_;
  CMediaContainer container_;
};

// The padding is a space, not a zero. It matters beyond the header, because these six characters
// are also the key of the body.
TEST_F(MediaContainer, TimeTextIsThreeRightAlignedPairs) {
  EXPECT_EQ(CMediaContainer::MakeTimeText(9, 5, 7), " 9 5 7");
  EXPECT_EQ(CMediaContainer::MakeTimeText(23, 59, 10), "235910");
  EXPECT_EQ(CMediaContainer::MakeTimeText(0, 0, 0), " 0 0 0");
}

TEST_F(MediaContainer, OurContainersReadByThePythonReader) {
  // Sizes around the 1024-byte pieces.
  for (size_t size : {0u, 1u, 6u, 1023u, 1024u, 1030u, 2048u, 5000u}) {
    // Size 0 gives a bare header of 270 bytes; 1030 is one full piece and one whole turn of the
    // six-character key.
    SCOPED_TRACE(size);
    const std::string media = Noise(size, static_cast<unsigned>(size));
    WriteFile(Path("lesson.mp3"), media);
    ASSERT_TRUE(container_.Write(Path("lesson.mp3"), Path("lesson.hl"), 9, 5, 7));
    EXPECT_EQ(std::filesystem::file_size(Path("lesson.hl")), 270 + size);
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "read", Path("lesson.hl"), Path("back.mp3")}), 0);
    EXPECT_EQ(ReadFile(Path("back.mp3")), media);
    std::string header;
    velmora::test::Run({velmora::test::Python(), Peer(), "header", Path("lesson.hl")}, &header);
    // The last printed field is the header's closing 16-bit 0.
    EXPECT_EQ(header, "HL05\n 9 5 7\n" + Path("lesson.mp3") + "\n0\n");
  }
}

TEST_F(MediaContainer, PythonContainersReadByOurs) {
  // 70000 bytes make 68 full pieces and a last one of 368.
  for (size_t size : {0u, 1030u, 4096u, 70000u}) {
    SCOPED_TRACE(size);
    const std::string media = Noise(size, 7u + static_cast<unsigned>(size));
    WriteFile(Path("clip.wav"), media);
    // The path stored here differs from the output path below: Read writes where its argument
    // says, not where the header says.
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "write", Path("clip.wav"), Path("clip.hl"), "23",
                                  "59", "10", "C:\\media\\clip.wav"}),
              0);
    ASSERT_TRUE(container_.Read(Path("clip.hl"), Path("out.wav")));
    EXPECT_EQ(ReadFile(Path("out.wav")), media);
    EXPECT_EQ(container_.TimeText(), "235910");
  }
}

TEST_F(MediaContainer, EveryPieceStartsAgainAtTheFirstTimeCharacter) {
  // Zero bytes show the key stream itself: " 9 5 7" repeated, starting over
  // at 1024 (1024 is not a multiple of 6).
  WriteFile(Path("zero.wav"), std::string(2048, '\0'));
  ASSERT_TRUE(container_.Write(Path("zero.wav"), Path("zero.hl"), 9, 5, 7));
  const std::string body = ReadFile(Path("zero.hl")).substr(270);
  ASSERT_EQ(body.size(), 2048u);
  // Byte 1025 tells the two readings apart: with the restart it is '9' (index 1), without it '7'
  // (index 5).
  for (size_t b = 0; b < body.size(); ++b) ASSERT_EQ(body[b], " 9 5 7"[(b % 1024) % 6]) << b;
}

TEST_F(MediaContainer, WritingOverALongerFileLeavesExactlyTheContainer) {
  WriteFile(Path("old.hl"), std::string(10000, 'x'));
  WriteFile(Path("a.wma"), "abc");
  ASSERT_TRUE(container_.Write(Path("a.wma"), Path("old.hl")));
  // 270 header bytes and the three of "abc"; a leftover tail of the old file would show in the
  // size.
  EXPECT_EQ(std::filesystem::file_size(Path("old.hl")), 273u);
  // Emptied first, so that "abc" can only come back out of the container.
  WriteFile(Path("a.wma"), "");
  ASSERT_TRUE(container_.Read(Path("old.hl"), Path("a.wma")));
  EXPECT_EQ(ReadFile(Path("a.wma")), "abc");
}

TEST_F(MediaContainer, BadInputIsRefusedAndWritesNothing) {
  // With 604 bytes this file is long enough for a header, so it is the magic that refuses it; the
  // next one is a single byte short of a header.
  WriteFile(Path("plain.wav"), std::string("RIFF") + Noise(600, 1));
  WriteFile(Path("short.hl"), std::string(269, 'a'));
  WriteFile(Path("empty.hl"), "");
  WriteFile(Path("media.wav"), Noise(300, 2));
  ASSERT_TRUE(container_.Write(Path("media.wav"), Path("good.hl")));
  // A container cut inside its header.
  WriteFile(Path("cut.hl"), ReadFile(Path("good.hl")).substr(0, 200));
  for (const char* name : {"plain.wav", "short.hl", "empty.hl", "cut.hl", "missing.hl"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(container_.Read(Path(name), Path("out.wav")));
    // Holds only while Read checks the header before it creates its destination.
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  }
  EXPECT_FALSE(container_.Write(Path("missing.wav"), Path("never.hl")));
  EXPECT_FALSE(std::filesystem::exists(Path("never.hl")));
  // A path that does not fit the header's field.
  const std::string longName = Path(std::string(250, 'n') + ".wav");
  EXPECT_FALSE(container_.Write(longName, Path("never.hl")));
  EXPECT_FALSE(std::filesystem::exists(Path("never.hl")));
}

TEST_F(MediaContainer, ContainerCutInItsBodyGivesThePartThatArrived) {
  const std::string media = Noise(3000, 3);
  WriteFile(Path("m.wav"), media);
  ASSERT_TRUE(container_.Write(Path("m.wav"), Path("m.hl")));
  // The cut leaves one full piece and 476 bytes of the second. Read still succeeds, as the
  // container stores no media length to compare with.
  WriteFile(Path("cut.hl"), ReadFile(Path("m.hl")).substr(0, 270 + 1500));
  EXPECT_TRUE(container_.Read(Path("cut.hl"), Path("out.wav")));
  EXPECT_EQ(ReadFile(Path("out.wav")), media.substr(0, 1500));
}

TEST_F(MediaContainer, ShortWriteOfTheBodyIsAFailure) {
  // A file-size limit stops the writes after 2000 bytes, as a full disk does.
  WriteFile(Path("big.wav"), Noise(5000, 4));
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with an
  // error instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  limited.rlim_cur = 2000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The header and first piece end at 1294 bytes and fit; the second piece would end at 2318, so
  // its write comes up short.
  const bool written = container_.Write(Path("big.wav"), Path("big.hl"));
  // Limit and signal handling belong to the whole process, so both go back before the checks and
  // before other tests run.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_LE(std::filesystem::file_size(Path("big.hl")), 2000u);
}

TEST_F(MediaContainer, WindowsPathsGoThroughTheFileLayer) {
  WriteFile(root_.drive('d') / "ks" / "a.mp3", "music");
  // The letter case differs from the file on disk and between the two calls, so the file layer
  // must match names without regard to case.
  ASSERT_TRUE(container_.Write("D:\\KS\\A.mp3", "D:\\ks\\a.hl"));
  ASSERT_TRUE(container_.Read("d:\\ks\\A.HL", "D:\\ks\\b.mp3"));
  EXPECT_EQ(ReadFile(root_.drive('d') / "ks" / "b.mp3"), "music");
  std::string media;
  ASSERT_TRUE(CMediaContainer::DecodeBytes(ReadFile(root_.drive('d') / "ks" / "a.hl"), media));
  EXPECT_EQ(media, "music");
}

}  // namespace
