// The five exports; each runs on the caller's thread and keeps nothing.
#include "helpers/orlimb/orlimb.h"

#include "helpers/orlimb/asprise_ocr.h"
#include "helpers/orlimb/extract_files.h"
#include "helpers/orlimb/picture_compare.h"
#include "platform/time/clock.h"

namespace {
// The OCR library may still be settling its text when it returns.
constexpr uint32_t kOcrSettleMs = 50;
constexpr int kAnyPictureType = -1;
}  // namespace

extern "C" void getanswerpoint(const char* first, const char* second, const char* pointFile) {
  // A null must stop here, because the parameters behind are string views and building one from
  // null is undefined.
  if (first == nullptr || second == nullptr || pointFile == nullptr) return;
  orlimb::GetAnswerPoints(first, second, pointFile);
}

extern "C" double comparepic(const char* first, const char* second, const char* pointFile) {
  if (first == nullptr || second == nullptr || pointFile == nullptr) return 0.0;
  return orlimb::ComparePictures(first, second, pointFile);
}

extern "C" bool checklin(const char* picture, const char* pointFile, int32_t red, int32_t green, int32_t blue) {
  if (picture == nullptr || pointFile == nullptr) return false;
  // The casts keep the low byte of each value, so 456 and 200 ask for the same red.
  return orlimb::CheckLine(picture, pointFile, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                           static_cast<uint8_t>(blue));
}

extern "C" const char* identifyletter(const char* picture) {
  // A null picture needs no check here, since OCR answers it with "". The pointer leads to the
  // library's own string, so the pause copies nothing and the next call changes the text.
  const char* text = OCR(picture, kAnyPictureType);
  platform::time::Sleep(kOcrSettleMs);
  return text;
}

extern "C" bool ExtractFiles(const char* pack, const char* folder) {
  if (pack == nullptr || folder == nullptr) return false;
  orlimb::CExtractFiles files(pack);
  // An unreadable table ends the call before ExtractAll is reached.
  return files.ReadTable() && files.ExtractAll(folder);
}
