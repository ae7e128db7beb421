// Carrowin: a thin front over the outside zip library ("wz3270.dll", loaded
// by name from the program folder for each call); loaded by name
// ("Carrowin.dll").
//
// dozip(source, archive, level): puts the source file into the archive
//   (created when missing; a member of the same name is replaced) at the
//   deflate level (0 stores; outside 0..9 the library's default). True when
//   the library's zip reported success.
// dounzip(archive, destination, junkPaths): unpacks every member into the
//   destination folder (created when missing; existing files are replaced);
//   junkPaths nonzero drops the members' folders. An archive holding a
//   member name with a ".." component, an absolute path or a drive is
//   refused whole. True when the library's unzip reported success.
// Every failure (library or entry missing, refused initialisation, a source
// path of 256 bytes or more) is false; nothing is shown or logged. The
// values after the source are carried into the library's option records
// unread (wz_options.h). Calls must not overlap within a process.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) bool dozip(const char* source, const char* archive, int32_t level);
__attribute__((visibility("default"))) bool dounzip(const char* archive, const char* destination, int32_t junkPaths);
}

using DozipFunction = bool (*)(const char* source, const char* archive, int32_t level);
using DounzipFunction = bool (*)(const char* archive, const char* destination, int32_t junkPaths);
