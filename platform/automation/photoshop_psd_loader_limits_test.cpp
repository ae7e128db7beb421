// PSD files that declare hostile sizes (made small or sparse here): each is
// refused or read within a bound of memory and time, as the image editor
// reads a candidate's answer file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/photoshop_psd_loader.h"
#include "tests/testkit/peak_memory.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::photoshop {
namespace {

std::string U16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string U32(uint64_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A document of one layer: header, empty colour data and resources, the
// layer's record and where its one channel's data begins. Everything the
// file declares after the bytes written is a hole (the file is sparse).
struct OneLayer {
  uint32_t width = 100, height = 100;
  uint16_t depth = 8;
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  uint64_t channelLength = 0;      // the transparency channel's, compression word included; none when 0
  std::string blocks;              // additional layer information after the name
  uint64_t blocksHole = 0;         // bytes of a block's data left as a hole before blocks
  std::string blockBeforeHole;     // that block's own head

  // The file's bytes up to the channel data (whose offset is their size),
  // and its whole length.
  std::string Head(uint64_t& total) const {
    std::string extra = U32(0) + U32(0) + std::string("\x05hoste\0\0", 8) + blockBeforeHole;
    const uint64_t extraLength = extra.size() + blocksHole + blocks.size();
    std::string record = U32(uint32_t(top)) + U32(uint32_t(left)) + U32(uint32_t(bottom)) + U32(uint32_t(right));
    record += channelLength ? U16(1) + U16(0xFFFF) + U32(channelLength) : U16(0);
    record += std::string("8BIMnorm\xFF\0\0\0", 12) + U32(extraLength);
    const uint64_t info = 2 + record.size() + extraLength + channelLength;
    std::string head = "8BPS" + U16(1) + std::string(6, '\0') + U16(4) + U32(height) + U32(width) + U16(depth) + U16(3);
    head += U32(0) + U32(0) + U32(4 + info) + U32(info) + U16(1) + record + extra;
    total = head.size() + blocksHole + blocks.size() + channelLength;
    return head;
  }
};

// Writes head at 0, each patch at its offset, and sets the length.
void WriteSparse(const std::filesystem::path& path, const std::string& head, uint64_t length,
                 const std::vector<std::pair<uint64_t, std::string>>& patches = {}) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
  for (const auto& [offset, bytes] : patches)
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
  ASSERT_EQ(::ftruncate(fd, off_t(length)), 0);
  ::close(fd);
}

struct Reading {
  long peakKb = -1;
  double seconds = 0;
};

// Opens the file as the editor does, in a child held to a memory ceiling
// and a time limit so that a reader without bounds fails rather than
// burdening the machine; check gets the document.
Reading LoadInChild(const std::filesystem::path& path, const std::function<bool(const DocumentModel&)>& check) {
  Reading r;
  r.peakKb = velmora::test::PeakRise(
      [&] {
        std::FILE* f = std::fopen("/proc/self/status", "r");
        long dataKb = 0;
        char line[256];
        while (f && std::fgets(line, sizeof line, f))
          if (std::sscanf(line, "VmData: %ld", &dataKb) == 1) break;
        if (f) std::fclose(f);
        const rlim_t ceiling = rlim_t(dataKb + (1 << 20)) * 1024;  // 1 GiB more than now
        const rlimit data{ceiling, ceiling};
        setrlimit(RLIMIT_DATA, &data);
        alarm(120);
        PsdFileSource source;
        if (!source.Open(path.string())) return false;
        std::string error;
        std::optional<DocumentModel> doc = LoadPsd(source, &error);
        if (!doc) std::fprintf(stderr, "refused: %s\n", error.c_str());
        return doc && check(*doc);
      },
      &r.seconds);
  return r;
}

// Bounds asserted of every file: far below the gigabytes the sizes declare;
// the time generous for the sanitized build, far below what expanding the
// declared samples takes.
constexpr long kMaxPeakKb = 64 << 10;
constexpr double kMaxSeconds = 5;

bool HasBounds(const DocumentModel& doc, std::array<double, 4> bounds) {
  return doc.layers.size() == 1 && doc.layers[0]->bounds == bounds;
}

TEST(PsdLoaderLimits, HostileSizesAreReadWithinBounds) {
  velmora::test::TempRoot root;
  struct Case {
    const char* what;
    std::string head;
    uint64_t length;
    std::vector<std::pair<uint64_t, std::string>> patches;
    std::function<bool(const DocumentModel&)> check;
  };
  std::vector<Case> cases;
  uint64_t total = 0;
  {
    // One raw row 4,000,000,000 samples wide: beyond a side; the record's
    // rectangle stands.
    OneLayer l;
    l.left = -2'000'000'000, l.right = 2'000'000'000, l.bottom = 1, l.channelLength = 2 + 4'000'000'000ull;
    std::string head = l.Head(total);
    cases.push_back({"raw row 4e9 wide", head, total, {},
                     [](const DocumentModel& d) { return HasBounds(d, {-2e9, 0, 2e9, 1}); }});
  }
  {
    // An RLE layer 1 wide and 1.5 billion rows: its row counts alone 3 GB.
    OneLayer l;
    l.bottom = 1'500'000'000, l.right = 1, l.channelLength = 2 + 3'000'000'000ull;
    std::string head = l.Head(total);
    cases.push_back({"RLE 1.5e9 rows", head, total, {{head.size(), U16(1)}},
                     [](const DocumentModel& d) { return HasBounds(d, {0, 0, 1, 1.5e9}); }});
  }
  {
    // 300 MB of extra data in a layer record: a block of no interest, then
    // the Unicode name, which is still read.
    OneLayer l;
    l.bottom = 10, l.right = 10;
    l.blocksHole = 300'000'000;
    l.blockBeforeHole = "8BIMPatt" + U32(l.blocksHole);
    l.blocks = "8BIMluni" + U32(8) + U32(2) + std::string("\x4e\x2d\x65\x87", 4);  // 中文
    std::string head = l.Head(total);
    cases.push_back({"300 MB extra data", head, total, {{total - l.blocks.size(), l.blocks}},
                     [](const DocumentModel& d) { return d.layers.size() == 1 && d.layers[0]->name == "\xD6\xD0\xCE\xC4"; }});
  }
  {
    // RLE at 64:1, 30,000 × 30,000: 900 million samples in 14 MB; one run
    // of 128 opaque samples in row 23,456.
    OneLayer l;
    l.width = l.height = 30000;
    l.top = 5, l.left = 7, l.bottom = 30005, l.right = 30007;
    std::string zeros, counts;
    for (int i = 0; i < 234; ++i) zeros += std::string("\x81\x00", 2);
    zeros += std::string("\xD1\x00", 2);  // the last 48
    for (int y = 0; y < 30000; ++y) counts += U16(uint32_t(zeros.size()));
    std::string rows;
    rows.reserve(zeros.size() * 30000);
    for (int y = 0; y < 30000; ++y) rows += zeros;
    rows[23456 * zeros.size() + 2 * 100 + 1] = '\x01';
    l.channelLength = 2 + counts.size() + rows.size();
    std::string head = l.Head(total);
    cases.push_back({"RLE 64:1", head, total, {{head.size(), U16(1) + counts + rows}},
                     [](const DocumentModel& d) { return HasBounds(d, {7 + 12800, 5 + 23456, 7 + 12928, 5 + 23457}); }});
  }
  {
    // A raw 30,000 × 30,000 channel of 32 bits a sample (3.6 GB, sparse) with
    // one opaque sample.
    OneLayer l;
    l.width = l.height = 30000, l.depth = 32;
    l.bottom = 30000, l.right = 30000, l.channelLength = 2 + 3'600'000'000ull;
    std::string head = l.Head(total);
    const uint64_t sample = head.size() + 2 + (uint64_t{17000} * 30000 + 29999) * 4;
    cases.push_back({"raw 32-bit 30000 square", head, total, {{head.size(), U16(0)}, {sample + 3, "\x01"}},
                     [](const DocumentModel& d) { return HasBounds(d, {29999, 17000, 30000, 17001}); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = root.root() / "hostile.psd";
    WriteSparse(path, c.head, c.length, c.patches);
    const Reading r = LoadInChild(path, c.check);
    std::printf("%-26s %8.1f MB file, peak %7.1f MB, %6.2f s\n", c.what, c.length / 1e6, r.peakKb / 1024.0, r.seconds);
    EXPECT_GE(r.peakKb, 0) << "not read as expected";
    EXPECT_LT(r.peakKb, kMaxPeakKb);
    EXPECT_LT(r.seconds, kMaxSeconds);
  }
}

// Image resources of 4 GB that are a hole (zero bytes, nothing on disk)
// are no resource blocks: refused at their first bytes, not walked.
TEST(PsdLoaderLimits, ResourcesThatAreAHoleAreRefused) {
  velmora::test::TempRoot root;
  const uint32_t resources = 0xFFFFFFF0u;
  const std::string head =
      "8BPS" + U16(1) + std::string(6, '\0') + U16(3) + U32(100) + U32(100) + U16(8) + U16(3) + U32(0) + U32(resources);
  const auto path = root.root() / "hole.psd";
  WriteSparse(path, head, head.size() + resources);
  PsdFileSource source;
  ASSERT_TRUE(source.Open(path.string()));
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_FALSE(LoadPsd(source, &error));
  EXPECT_EQ(error, "bad image resource signature");
  std::printf("4 GB of resources as a hole refused in %.3f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// What the format does not allow is refused before anything is read.
TEST(PsdLoaderLimits, RefusesWhatTheFormatDoesNotAllow) {
  auto header = [](uint16_t channels, uint32_t height, uint32_t width, uint16_t depth) {
    return "8BPS" + U16(1) + std::string(6, '\0') + U16(channels) + U32(height) + U32(width) + U16(depth) + U16(3) +
           U32(0) + U32(0) + U32(0);
  };
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {header(3, 30001, 10, 8), "bad image size"},   {header(3, 10, 30001, 8), "bad image size"},
      {header(3, 0, 10, 8), "bad image size"},       {header(0, 10, 10, 8), "bad channel count"},
      {header(57, 10, 10, 8), "bad channel count"},  {header(3, 10, 10, 7), "bad bit depth"},
      {header(3, 10, 10, 24), "bad bit depth"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadPsd(c.bytes, &error));
    EXPECT_EQ(error, c.why);
  }
  // The limits themselves are allowed.
  for (const std::string& bytes : {header(56, 30000, 30000, 32), header(1, 1, 1, 1)}) {
    std::string error;
    EXPECT_TRUE(LoadPsd(bytes, &error)) << error;
  }
  // A layer record of more channels than a document may have.
  OneLayer l;
  uint64_t total = 0;
  std::string bytes = l.Head(total);
  const size_t channels = 26 + 8 + 4 + 4 + 2 + 16;  // the record's channel count
  bytes.replace(channels, 2, U16(57));
  std::string error;
  EXPECT_FALSE(LoadPsd(bytes, &error));
  EXPECT_EQ(error, "bad layer channel count");
}

// An RLE row longer than any row of its width packs to is not decoded: the
// record's rectangle stands.
TEST(PsdLoaderLimits, AnRleRowLongerThanItsWidthPacksToIsNotDecoded) {
  for (const bool padded : {false, true}) {
    OneLayer l;
    l.bottom = 1, l.right = 2;
    // Two literal bytes, or the same with a no-op count byte after them.
    const std::string row = padded ? std::string("\x01\x00\xFF\x80", 4) : std::string("\x01\x00\xFF", 3);
    l.channelLength = 2 + 2 + row.size();
    uint64_t total = 0;
    const std::string bytes = l.Head(total) + U16(1) + U16(uint32_t(row.size())) + row;
    ASSERT_EQ(bytes.size(), total);
    std::optional<DocumentModel> doc = LoadPsd(bytes);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->layers[0]->bounds, (std::array<double, 4>{padded ? 0.0 : 1.0, 0, 2, 1})) << padded;
  }
}

}  // namespace
}  // namespace platform::automation::photoshop
