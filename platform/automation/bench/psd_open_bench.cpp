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
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/automation/photoshop.h"
#include "platform/automation/photoshop_model.h"
#include "platform/automation/photoshop_psd_loader.h"
#include "platform/fs/fs.h"
#include "tests/testkit/peak_memory.h"
#include "tests/testkit/temp_root.h"

namespace ps = platform::automation::photoshop;

int main(int argc, char** argv) {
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
