// This system's stand-in for the outside OCR library, over Tesseract with
// the English and simplified-Chinese models.
#include "helpers/orlimb/asprise_ocr.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <string>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace {

constexpr const char* kLanguages = "chi_sim+eng";

std::string& Result() {
  static std::string text;
  return text;
}

// Tesseract sets Chinese characters apart like words; a text of the system
// has no blank between two of them.
std::string JoinChineseCharacters(const std::string& gbk) {
  std::string out;
  bool lastWasDouble = false;
  for (size_t i = 0; i < gbk.size(); ++i) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    if (platform::text::IsLeadByte(c) && i + 1 < gbk.size()) {
      out.append(gbk, i, 2);
      ++i;
      lastWasDouble = true;
      continue;
    }
    if (c == ' ' && lastWasDouble && i + 1 < gbk.size() &&
        platform::text::IsLeadByte(static_cast<unsigned char>(gbk[i + 1])))
      continue;
    out += gbk[i];
    lastWasDouble = false;
  }
  return out;
}

std::string Recognise(const std::string& nativePath) {
  setMsgSeverity(L_SEVERITY_NONE);  // a file that is no picture is an answer (""), not a message
  Pix* pix = pixRead(nativePath.c_str());
  if (pix == nullptr) return {};
  std::string text;
  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, kLanguages) == 0) {
    api.SetVariable("debug_file", "/dev/null");
    api.SetImage(pix);
    std::unique_ptr<char[]> utf8(api.GetUTF8Text());
    if (utf8) text = JoinChineseCharacters(platform::text::Utf8ToGbkLossy(utf8.get()));
    api.End();
  }
  pixDestroy(&pix);
  return text;
}

}  // namespace

extern "C" const char* OCR(const char* file, int type) {
  (void)type;  // every format is recognised by its content
  std::string& result = Result();
  result.clear();
  if (file == nullptr || !platform::fs::Exists(file) || platform::fs::IsDirectory(file)) return result.c_str();
  if (auto native = platform::fs::ToNative(file)) result = Recognise(native->string());
  return result.c_str();
}
