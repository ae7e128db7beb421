/*
 * Converts text between Windows code pages and Unicode for RTF. Decoding sends GBK to the
 * platform's text functions and 932, 949 and 950 to iconv; other pages, and bytes iconv refuses,
 * go through the Windows-1252 table. Encoding knows two ways, GBK for 936 and Windows-1252 for the
 * rest, with "?" for what does not fit.
 */
#include "controls/feltran/rtf_code_page.h"

#include <QString>

#include <iconv.h>

#include "platform/text/text.h"

namespace feltran::rtf {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the page has no character.
constexpr char16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Utf8Of(char32_t ch) {
  const QString s = QString::fromUcs4(&ch, 1);
  return s.toUtf8().toStdString();
}

// Bytes of Windows code page 932, 949 or 950 as UTF-8 (iconv); nullopt
// when they do not decode.
std::optional<std::string> EastAsianToUtf8(std::string_view bytes, int codePage) {
  const std::string from = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A UTF-8 character takes at most four bytes, so one iconv call has room for the whole result.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size(), outLeft = out.size();
  char* to = out.data();
  const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  // One invalid or cut-off sequence rejects the whole string, and DecodeBytes then reads all of it
  // as Windows-1252.
  if (done == size_t(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

int CodePageOfCharset(int charset, int ansiCodePage) {
  switch (charset) {
    case 134:
      return 936;
    case 128:
      return 932;
    case 129:
      return 949;
    case 136:
      return 950;
    case 2:
      return 1252;
    case 0:
    case 1:
      return ansiCodePage;
    default:
      return ansiCodePage;
  }
}

std::string DecodeBytes(std::string_view bytes, int codePage) {
  if (codePage == 936) return platform::text::GbkToUtf8Lossy(bytes);
  if (codePage == 932 || codePage == 949 || codePage == 950) {
    if (auto utf8 = EastAsianToUtf8(bytes, codePage)) return *utf8;
  }
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out.push_back(char(b));
    } else if (b < 0xA0) {
      const char16_t u = k1252High[b - 0x80];
      out += Utf8Of(u ? u : 0xFFFD);
    } else {
      // From 0xA0 up, the byte equals the code point: 0xE9 is U+00E9.
      out += Utf8Of(b);
    }
  }
  return out;
}

std::string EncodeUtf16Unit(int unit, int codePage) {
  // RTF writes units above 32767 as negative numbers: -28671 + 65536 = 36865.
  const char16_t u = char16_t(unit < 0 ? unit + 65536 : unit);
  if (u < 0x80) return std::string(1, char(u));
  if (codePage == 936) {
    if (auto gbk = GbkOf(u)) return *gbk;
    return "?";
  }
  if (u >= 0xA0 && u <= 0xFF) return std::string(1, char(u));
  // The zeros for unused bytes cannot match, because u is at least 0x80 here.
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == u) return std::string(1, char(0x80 + i));
  return "?";
}

std::optional<std::string> GbkOf(char32_t ch) {
  if (ch < 0x80) return std::string(1, char(ch));
  const QString s = QString::fromUcs4(&ch, 1);
  auto gbk = platform::text::Utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
  // A GBK character has at most two bytes, so a longer result counts as not encodable.
  if (!gbk || gbk->empty() || gbk->size() > 2) return std::nullopt;
  return gbk;
}

}  // namespace feltran::rtf
