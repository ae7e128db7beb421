// The write layer a confined program's writes in its working folder go to
// (platform/process, StartOptions::writeLayerBytes): whether it is full, and
// putting what it holds into the folder once the program has ended, so that
// the folder ends as the program left it. Native paths.
#pragma once

#include <filesystem>

namespace ostrel {

// True when the layer (its upper folder's descriptor) has no free block or
// no free entry left: a write of the program failed, or the next would.
bool LayerFull(int layer);

// Puts what the layer holds into the folder, entry by entry, never through
// a link in the folder: a deletion (whiteout) removes the entry there (a
// folder whole); a folder made anew over one that was there (opaque) loses
// the folder's entries it does not hold; a regular file is written beside
// the folder's entry and renamed over it (a link or a file with another
// name at the name is replaced, never written through), its mode and last
// write time kept; a folder is made where none was and takes the layer's
// mode. Links, pipes, sockets and devices (a program under the policy makes
// none) are left out. Entries the program took its owner's rights off are
// given them back in the layer to be read. False when something could not
// be put in the folder (the rest is); folders nested over 128 deep are not.
bool MergeLayer(int layer, const std::filesystem::path& folder);

}  // namespace ostrel
