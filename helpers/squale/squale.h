// Squale: compressed archives of a file or folder tree, loaded by name
// ("Squale.dll").
//
// An archive is a file-list pack (file_list_archive.h) coded as a whole with
// LZARI (lzari_coder.h): the pack's length as uint32 little-endian, then the
// code. The pack exists only during a call, as a file ending in ".cmb".
// Calls must not overlap within a process.
//
// HlCompress(source, archive, deleteSources): packs the file or folder into
//   the archive (an existing archive is deleted first; the new one is coded
//   beside it and renamed into place, so that a killed call leaves no cut
//   archive under its name). deleteSources 1
//   removes the packed files and sub-folders from the source once the
//   archive is written. True when the archive was written.
// HlUnCompress(archive, destination, mode): unpacks into the destination
//   folder. Modes: 1 the pack's first folder must bear the archive's name
//   (without its extension) and its contents land in the destination;
//   100 the same check, folders kept, members that cannot be created are
//   skipped; 101 and 102 no check, contents of the first folder into the
//   destination, skipping; 201 and others the check, folders kept. The
//   archive is deleted after a successful unpack, except in modes 102 and
//   201; never after a failure. True when every member was unpacked.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) bool HlCompress(const char* source, const char* archive,
                                                       int32_t deleteSources);
__attribute__((visibility("default"))) bool HlUnCompress(const char* archive, const char* destination, int32_t mode);
}

using HlCompressFunction = bool (*)(const char* source, const char* archive, int32_t deleteSources);
using HlUnCompressFunction = bool (*)(const char* archive, const char* destination, int32_t mode);
