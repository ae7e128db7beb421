// GBK conversions through glibc's iconv, and ASCII-only case handling that
// steps over double-byte characters.
#include "platform/text/text.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace platform::text {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// One converter per direction and thread: iconv_open is slow and a
// descriptor must not be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts in whole; on a bad or incomplete sequence calls onBad with the
  // remaining input and how many bytes to skip, or stops when it returns
  // false. Returns false when conversion stopped early.
  template <typename OnBad>
  bool Run(const char* in, size_t inLeft, std::string& out, OnBad onBad) {
    if (!ok()) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[1024];
    while (inLeft > 0) {
      char* src = const_cast<char*>(in);
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      size_t r = iconv(cd_, &src, &inLeft, &dst, &dstLeft);
      int err = errno;
      out.append(buf, static_cast<size_t>(dst - buf));
      in = src;
      if (r != static_cast<size_t>(-1) || err == E2BIG) continue;
      // EILSEQ or EINVAL: a sequence that does not convert.
      size_t skip = 0;
      if (!onBad(in, inLeft, out, skip)) return false;
      if (skip == 0 || skip > inLeft) skip = inLeft;
      in += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for these codes, but cheap).
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& GbkToUtf8Cd() {
  thread_local Converter c("UTF-8", "GBK");
  return c;
}
Converter& Utf8ToGbkCd() {
  thread_local Converter c("GBK", "UTF-8");
  return c;
}
Converter& GbkToUtf16Cd() {
  thread_local Converter c(kUtf16, "GBK");
  return c;
}
Converter& Utf16ToGbkCd() {
  thread_local Converter c("GBK", kUtf16);
  return c;
}
Converter& Utf32ToGbkCd() {
  thread_local Converter c("GBK", kUtf32);
  return c;
}

auto Strict() {
  return [](const char*, size_t, std::string&, size_t&) { return false; };
}

// Length of the GBK character that starts at p (1 for a stray byte).
size_t GbkCharLength(const char* p, size_t left) {
  auto c = static_cast<unsigned char>(p[0]);
  if (IsLeadByte(c) && left >= 2) {
    auto t = static_cast<unsigned char>(p[1]);
    if (t >= 0x40 && t <= 0xFE && t != 0x7F) return 2;
  }
  return 1;
}

// Length of the UTF-8 sequence that starts at p (1 for a stray byte).
size_t Utf8CharLength(const char* p, size_t left) {
  auto c = static_cast<unsigned char>(p[0]);
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
  if (n > left) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
  return n;
}

// glibc's converters drop the Unicode tag characters U+E0000..U+E007F
// without a word; they have no GBK form, so they count as unconvertible.
// In UTF-8 they start F3 A0 80 or F3 A0 81 (F3 is always a lead byte).
size_t FindTagUtf8(std::string_view s, size_t from) {
  for (size_t i = s.find('\xF3', from); i != std::string_view::npos; i = s.find('\xF3', i + 1))
    if (i + 3 < s.size() && s[i + 1] == '\xA0' && (s[i + 2] == '\x80' || s[i + 2] == '\x81')) return i;
  return std::string_view::npos;
}

bool HasTagUtf16(std::u16string_view s) {
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == 0xDB40 && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDC7F) return true;
  return false;
}

unsigned char FoldLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

template <typename Fold>
std::string MapAscii(std::string_view s, Fold fold) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(c)) {
      ++i;  // the trail byte stays as it is
      continue;
    }
    out[i] = static_cast<char>(fold(c));
  }
  return out;
}

unsigned char FoldUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
  std::string out;
  if (!GbkToUtf8Cd().Run(gbk.data(), gbk.size(), out, Strict())) return std::nullopt;
  return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  if (FindTagUtf8(utf8, 0) != std::string_view::npos) return std::nullopt;
  std::string out;
  if (!Utf8ToGbkCd().Run(utf8.data(), utf8.size(), out, Strict())) return std::nullopt;
  return out;
}

std::optional<std::u16string> GbkToUtf16(std::string_view gbk) {
  std::string bytes;
  if (!GbkToUtf16Cd().Run(gbk.data(), gbk.size(), bytes, Strict())) return std::nullopt;
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::optional<std::string> Utf16ToGbk(std::u16string_view utf16) {
  if (HasTagUtf16(utf16)) return std::nullopt;
  std::string out;
  if (!Utf16ToGbkCd().Run(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, out, Strict()))
    return std::nullopt;
  return out;
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
  std::string out;
  GbkToUtf8Cd().Run(gbk.data(), gbk.size(), out, [](const char* p, size_t left, std::string& o, size_t& skip) {
    o += '?';
    skip = GbkCharLength(p, left);
    return true;
  });
  return out;
}

std::string Utf8ToGbkLossy(std::string_view utf8) {
  std::string out;
  auto onBad = [](const char* p, size_t left, std::string& o, size_t& skip) {
    o += '?';
    skip = Utf8CharLength(p, left);
    return true;
  };
  size_t start = 0;
  for (;;) {
    size_t tag = FindTagUtf8(utf8, start);
    size_t end = tag == std::string_view::npos ? utf8.size() : tag;
    Utf8ToGbkCd().Run(utf8.data() + start, end - start, out, onBad);
    if (tag == std::string_view::npos) break;
    out += '?';
    start = tag + 4;
  }
  return out;
}

std::optional<std::string> CharsetToGbkLossy(std::string_view bytes, std::string_view charset) {
  std::string name = UpperAscii(charset);
  if (name == "UTF-8" || name == "UTF8") return Utf8ToGbkLossy(bytes);
  // Text labelled GB2312 is often GBK, its superset: read as GBK, GB2312's
  // characters are the same.
  if (name == "GB2312" || name == "EUC-CN" || name == "X-GBK" || name == "CP936") name = "GBK";
  // Through code points first, so that a character GBK lacks is one '?'
  // whatever its width in the charset, and the characters after it stay
  // in step; a sequence that is not valid in the charset is one '?' a code
  // unit.
  Converter cd(kUtf32, name.c_str());
  if (!cd.ok()) return std::nullopt;
  const size_t unit = name.starts_with("UTF-16") || name.starts_with("UCS-2")   ? 2
                      : name.starts_with("UTF-32") || name.starts_with("UCS-4") ? 4
                                                                                : 1;
  std::u32string points;
  {
    std::string units;
    cd.Run(bytes.data(), bytes.size(), units, [&](const char*, size_t, std::string& o, size_t& skip) {
      const char32_t bad = U'?';
      o.append(reinterpret_cast<const char*>(&bad), sizeof bad);
      skip = unit;
      return true;
    });
    points.resize(units.size() / 4);
    std::memcpy(points.data(), units.data(), points.size() * 4);
  }
  // glibc drops the tag characters without a word (see FindTagUtf8).
  for (char32_t& c : points)
    if (c >= 0xE0000 && c <= 0xE007F) c = U'?';
  std::string out;
  Utf32ToGbkCd().Run(reinterpret_cast<const char*>(points.data()), points.size() * 4, out,
                     [](const char*, size_t, std::string& o, size_t& skip) {
                       o += '?';
                       skip = 4;
                       return true;
                     });
  return out;
}

std::string UpperAscii(std::string_view gbk) { return MapAscii(gbk, FoldUpper); }
std::string LowerAscii(std::string_view gbk) { return MapAscii(gbk, FoldLower); }

void UpperAsciiInPlace(char* gbk) {
  if (!gbk) return;
  for (char* p = gbk; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (IsLeadByte(c)) {
      if (!p[1]) break;  // a lead byte cut off by the terminator
      ++p;
      continue;
    }
    *p = static_cast<char>(FoldUpper(c));
  }
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  bool trail = false;  // both strings agree up to i, so they share this state
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (!trail) {
      ca = FoldLower(ca);
      cb = FoldLower(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    trail = !trail && IsLeadByte(ca);
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

}  // namespace platform::text
