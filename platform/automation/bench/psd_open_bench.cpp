// Memory of opening a large PSD file in the image editor (run by hand, not a
// test). The peer writer (tests/peers/imageeditor/psd_writer.py) makes a
// file of one SIDE × SIDE layer with raw channel data and a raw merged image
// (SIDE 5400: 204 MB). Each way of reading runs in a forked child, which
// reports how far it raised its peak resident size (tests/testkit/
// peak_memory.h), beside the file's size as the same-run reference:
//   whole   the file read whole into memory, then parsed (as Open did)
//   pieces  the editor's Open: the file read in pieces by offset
//
//   psd_open_bench [SIDE]
//
// With "layers", a plausible document of COUNT layers SIDE × SIDE (RLE
// data, every channel in runs of 128 samples, the transparency opaque in a
// band of each row: 20 layers of 10,000 give 128 MB) is read by the
// editor's loader, beside "cat file > /dev/null" of the same file as the
// same-run reference:
//
//   psd_open_bench layers [COUNT [SIDE]]
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/automation/photoshop.h"
#include "platform/automation/photoshop_model.h"
#include "platform/automation/photoshop_psd_loader.h"
#include "platform/automation/photoshop_psd_source.h"
#include "platform/fs/fs.h"
#include "tests/testkit/peak_memory.h"
#include "tests/testkit/temp_root.h"

namespace ps = platform::automation::photoshop;

namespace {

std::string U16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string U32(uint64_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A PackBits row of side samples: runs of 128 (the last shorter), each of
// value, or for the transparency 255 from a quarter to three quarters of
// the row and 0 elsewhere.
std::string PackedRow(uint32_t side, int value, bool band) {
  std::string row;
  for (uint32_t x = 0; x < side; x += 128) {
    const uint32_t n = std::min<uint32_t>(128, side - x);
    const bool opaque = x >= side / 4 && x < side * 3 / 4;
    row += char(257 - n);
    row += char(band ? (opaque ? 255 : 0) : value);
  }
  return row;
}

// Writes the document; false when it cannot.
bool WriteLayered(const std::string& path, int count, uint32_t side) {
  std::ofstream out(path, std::ios::binary);
  // Channel data of one layer: the compression word, the row counts, the rows.
  auto channel = [&](int value, bool band) {
    const std::string row = PackedRow(side, value, band);
    std::string counts;
    for (uint32_t y = 0; y < side; ++y) counts += U16(uint32_t(row.size()));
    return std::make_pair(U16(1) + counts, row);
  };
  const int16_t ids[] = {-1, 0, 1, 2};
  uint64_t channelBytes = 0;
  std::string records;
  for (int i = 0; i < count; ++i) {
    records += U32(0) + U32(0) + U32(side) + U32(side) + U16(4);
    for (int16_t id : ids) {
      auto [head, row] = channel(40 * i + id, id == -1);
      const uint64_t length = head.size() + uint64_t{row.size()} * side;
      records += U16(uint16_t(id)) + U32(length);
      channelBytes += length;
    }
    const std::string name = "layer " + std::to_string(i);
    std::string extra = U32(0) + U32(0) + char(name.size()) + name;
    while (extra.size() % 4 != 0) extra += '\0';
    records += std::string("8BIMnorm\xFF\0\0\0", 12) + U32(extra.size()) + extra;
  }
  const uint64_t info = 2 + records.size() + channelBytes;
  out << "8BPS" << U16(1) << std::string(6, '\0') << U16(3) << U32(side) << U32(side) << U16(8) << U16(3);
  out << U32(0) << U32(0) << U32(4 + info) << U32(info) << U16(uint32_t(count)) << records;
  for (int i = 0; i < count; ++i)
    for (int16_t id : ids) {
      auto [head, row] = channel(40 * i + id, id == -1);
      out << head;
      for (uint32_t y = 0; y < side; ++y) out << row;
    }
  // The merged image: RLE, three channels of zeros.
  const std::string row = PackedRow(side, 0, false);
  out << U16(1);
  for (uint32_t y = 0; y < 3 * side; ++y) out << U16(uint32_t(row.size()));
  for (uint32_t y = 0; y < 3 * side; ++y) out << row;
  return bool(out.flush());
}

int Layers(int count, uint32_t side) {
  velmora::test::TempRoot root;
  const std::string path = (root.root() / "layers.psd").string();
  if (!WriteLayered(path, count, side)) return 1;
  const double size = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  const auto start = std::chrono::steady_clock::now();
  if (velmora::test::Run({"/bin/sh", "-c", "cat \"$0\" > /dev/null", path}) != 0) return 1;
  const double catSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The opaque band as PackedRow writes it.
  double left = -1, right = 0;
  for (uint32_t x = 0; x < side; x += 128)
    if (x >= side / 4 && x < side * 3 / 4) {
      if (left < 0) left = x;
      right = std::min<uint32_t>(x + 128, side);
    }
  const std::array<double, 4> band{left, 0, right, double(side)};
  double loadSeconds = 0;
  const long peak = velmora::test::PeakRise(
      [&] {
        ps::PsdFileSource source;
        std::optional<ps::DocumentModel> doc = source.Open(path) ? ps::LoadPsd(source) : std::nullopt;
        return doc && doc->layers.size() == size_t(count) && doc->layers[0]->bounds == band;
      },
      &loadSeconds);
  std::printf("%-8s %9s %9s %8s\n", "read", "file MB", "peak MB", "seconds");
  std::printf("%-8s %9.1f %9s %8.2f\n", "cat", size, "-", catSeconds);
  std::printf("%-8s %9.1f %9.1f %8.2f\n", "load", size, peak / 1024.0, loadSeconds);
  return peak < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "layers")
    return Layers(argc > 2 ? std::atoi(argv[2]) : 20, argc > 3 ? uint32_t(std::atoi(argv[3])) : 10000);
  const std::string side = argc > 1 ? argv[1] : "5400";
  velmora::test::TempRoot root;
  platform::fs::CreateDirectories("D:\\KS");
  const std::string path = "D:\\KS\\big.psd";
  const std::string native = platform::fs::ToNative(path)->string();
  velmora::test::WriteFile(root.root() / "spec.json", "{\"width\": " + side + ", \"height\": " + side +
                                                         ", \"layers\": [{\"name\": \"big\", \"bounds\": [0, 0, " +
                                                         side + ", " + side + "]}]}");
  std::string output;
  if (velmora::test::Run({velmora::test::Python(),
                          (velmora::test::SourceDir() / "tests/peers/imageeditor/psd_writer.py").string(),
                          (root.root() / "spec.json").string(), native},
                         &output) != 0) {
    std::fprintf(stderr, "the peer writer failed: %s\n", output.c_str());
    return 1;
  }
  const double size = static_cast<double>(*platform::fs::FileSize(path)) / (1 << 20);
  double wholeSeconds = 0, piecesSeconds = 0;
  const long whole = velmora::test::PeakRise(
      [&] {
        std::string data;
        return platform::fs::ReadWholeFile(path, data) && ps::LoadPsd(data).has_value();
      },
      &wholeSeconds);
  const long pieces = velmora::test::PeakRise(
      [&] {
        ps::ResetRunningEditor();
        ps::Document doc = ps::Application::Create().Open(path);
        return doc.ArtLayers().Count() == 1;
      },
      &piecesSeconds);
  std::printf("%-8s %9s %9s %8s\n", "read", "file MB", "peak MB", "seconds");
  std::printf("%-8s %9.1f %9.1f %8.2f\n", "whole", size, whole / 1024.0, wholeSeconds);
  std::printf("%-8s %9.1f %9.1f %8.2f\n", "pieces", size, pieces / 1024.0, piecesSeconds);
  return whole < 0 || pieces < 0 ? 1 : 0;
}
