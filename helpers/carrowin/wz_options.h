// The calls of the outside zip library (wz3270.dll) as the zip front makes
// them: two initialisers that take callbacks, and zip/unzip that take one
// option record each.
//
// The records keep the order and the values of the library's 32-bit
// records; on this 64-bit build the pointer slots are pointer-wide (and so
// the records are larger), since a pointer cannot travel in 32 bits. The
// fields are named after their place in the 32-bit record where the library
// gives them no meaning of its own here.
//
// Meaning of the passed-through values in this system (the front only
// carries them):
//   zip:   archive = the zip file to add to (created when missing; a member
//          of the same name is replaced), level = deflate level 0..9
//          (others: the library's default).
//   unzip: archive = the zip file, destination = the folder to unpack into
//          (created when missing), junkPaths = nonzero puts every member
//          straight into the destination without its folders.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wz {

using Callback = int (*)();

// The file-list block of zip: one source file.
struct ZipFileList {
  int32_t v0 = 0;
  char path[256] = {};
};

struct ZipOptions {
  int32_t v0 = 0, v4 = 0, v8 = 0, v12 = 0, v16 = 0;
  int32_t v20 = 0;  // 5
  int32_t v24 = 0;  // 1
  int32_t v28 = 0;
  const char* archive = nullptr;  // 32: second value of dozip
  int32_t v36 = 0;
  int32_t v40 = 0;  // 2448
  int32_t v44 = 0;
  const ZipFileList* files = nullptr;  // 48
  int32_t fileCount = 0;               // 52: 1
  int32_t v56 = 0, v60 = 0, v64 = 0, v68 = 0;
  int32_t v72 = 0;    // 1
  int32_t level = 0;  // 76: third value of dozip
  int32_t v80[16] = {};
};

struct UnzipOptions {
  int32_t v0 = 0;
  int32_t v4 = 0;  // 1
  int32_t v8 = 0;
  int32_t v12 = 0;  // 1
  int32_t v16 = 0;
  int32_t v20 = 0;  // 1
  int32_t v24 = 0, v28 = 0, v32 = 0;
  int32_t v36 = 0;  // 1
  int32_t v40 = 0, v44 = 0, v48 = 0, v52 = 0, v56 = 0, v60 = 0;
  int32_t v64 = 0;                        // 1
  int32_t junkPaths = 0;                  // 68: third value of dounzip
  int32_t v72 = 0;                        // 0
  const char* archive = nullptr;          // 76: first value of dounzip
  const char* destination = nullptr;      // 80: second value of dounzip
  const char* const* patterns = nullptr;  // 84: "*.*", then a null pointer
  int32_t v92 = 0;                        // 1
  int32_t v96 = 0, v100 = 0;
  int32_t v104 = 0;  // 484
  int32_t v108 = 0, v112 = 0;
  int32_t v116 = 0;  // 1
  int32_t v120 = 0;
  int32_t v124 = 0;  // 1
  int32_t v128 = 0, v132 = 0, v136 = 0;
};

static_assert(sizeof(ZipFileList) == 260);

// Entries of the library, looked up by these names.
using ZipInitFunction = int (*)(Callback, Callback, Callback, Callback, Callback, Callback, Callback, Callback,
                                Callback, Callback, Callback, Callback, Callback, Callback, Callback,
                                const char* message);
using ZipFunction = int (*)(ZipOptions* options);
using UnzipInitFunction = int (*)(Callback, Callback, Callback, Callback, Callback, Callback, Callback, Callback,
                                  Callback, Callback, Callback, Callback, const char* message);
using UnzipFunction = int (*)(UnzipOptions* options);

// The eleventh unzip callback answers whether an existing file may be
// replaced (nonzero: yes).
inline constexpr int kReplaceCallback = 10;

}  // namespace wz
