// Orlimb: the picture checks of the picture questions, loaded by name
// ("Orlimb.dll"). Paths are GBK; pictures are any format Qt reads.
//
// getanswerpoint(first, second, pointFile): writes the pixels in which the
//   two pictures differ (picture_compare.h); nothing is written when a
//   picture cannot be loaded.
// comparepic(first, second, pointFile): matching points / listed points.
// checklin(picture, pointFile, red, green, blue): the pixels with the red,
//   the green or the blue (low bytes) lie on one straight line.
// identifyletter(picture): the letters read by the OCR library; the text
//   belongs to that library and stays valid until its next call.
// ExtractFiles(pack, folder): unpacks a file-list pack into the folder
//   (extract_files.h); true when every member was unpacked.
// Calls must not overlap within a process.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) void getanswerpoint(const char* first, const char* second,
                                                           const char* pointFile);
__attribute__((visibility("default"))) double comparepic(const char* first, const char* second, const char* pointFile);
__attribute__((visibility("default"))) bool checklin(const char* picture, const char* pointFile, int32_t red,
                                                     int32_t green, int32_t blue);
__attribute__((visibility("default"))) const char* identifyletter(const char* picture);
__attribute__((visibility("default"))) bool ExtractFiles(const char* pack, const char* folder);
}

using GetAnswerPointFunction = void (*)(const char* first, const char* second, const char* pointFile);
using ComparePicFunction = double (*)(const char* first, const char* second, const char* pointFile);
using CheckLinFunction = bool (*)(const char* picture, const char* pointFile, int32_t red, int32_t green, int32_t blue);
using IdentifyLetterFunction = const char* (*)(const char* picture);
using ExtractFilesFunction = bool (*)(const char* pack, const char* folder);
