// The write layer a confined program's writes in its working folder go to
// (platform/process, StartOptions::writeLayerBytes): whether it is full, and
// putting what it holds into the folder once the program has ended, so that
// the folder ends as the program left it. Native paths.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/process/process.h"

namespace ostrel {

// Bytes of the bound taken outside the layer ("taken" below): the output
// files a program's standard streams were opened on in the folder itself,
// made before the layer is.

// True when the layer (its upper folder's descriptor) has no free block or
// no free entry left (a write of the program failed, or the next would), or
// when its files' lengths (holes counted: a file with a length but no data
// costs the layer nothing, the folder its length) and taken come to more
// than the layer's size. Files below a folder the program took its owner's
// rights off are not seen while it runs; MergeLayer charges them.
bool LayerFull(int layer, uint64_t taken = 0);

// Puts what the layer holds into the folder, entry by entry, never through
// a link in the folder: a deletion (whiteout) removes the entry there (a
// folder whole); a folder made anew over one that was there (opaque) loses
// the folder's entries it does not hold; a regular file is written beside
// the folder's entry and renamed over it (a link or a file with another
// name at the name is replaced, never written through), its mode, last
// write time and holes kept; a folder is made where none was and takes the
// layer's mode, and so does the folder itself when the program changed its
// rights. Links, pipes, sockets and devices (a program under the policy
// makes none) are left out. Entries the program took its owner's rights off
// are given them back in the layer to be read. Every file is charged its
// length against the layer's size less taken: a file that would take the
// files put past it is left out. What was put is flushed to disk once, at
// the end. False when something could not be put in the folder, was left
// out, or the deadline came first (the rest, or what came before it, is
// put); folders nested over 128 deep are not.
bool MergeLayer(int layer, const std::filesystem::path& folder, std::chrono::steady_clock::time_point deadline,
                uint64_t taken = 0);

// A started program's layer over the folder, with its output files there
// (the options' stdoutPath and stderrPath that lie in the folder) taken.
class LayerWatch {
 public:
  LayerWatch(int layer, const std::filesystem::path& folder, const platform::process::StartOptions& options);
  // LayerFull looked at while the program runs, as often as asked: the
  // free blocks and entries every time, the lengths (a walk of the layer)
  // only as often as walking takes a tenth of the time, however many
  // entries the program made.
  bool Full();
  // MergeLayer once it has ended.
  bool Merge(const std::filesystem::path& folder, std::chrono::steady_clock::time_point deadline) const;

 private:
  uint64_t Taken() const;

  int m_Layer;
  std::vector<std::filesystem::path> m_Outputs;
  std::chrono::steady_clock::time_point m_NextWalk{};
};

}  // namespace ostrel
