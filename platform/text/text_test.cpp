#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace {

using namespace platform::text;

using velmora::test::Hex;

std::string Bytes(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::u16string FromBytes(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    out += static_cast<char16_t>(static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8);
  return out;
}

struct Case {
  char op;
  std::string input;
};

// Runs every case through Python's codec; one answer line per case.
std::vector<std::string> Reference(const std::vector<Case>& cases) {
  auto file = std::filesystem::temp_directory_path() / ("gbk-cases-" + std::to_string(getpid()));
  {
    std::ofstream f(file);
    for (const Case& c : cases) f << c.op << ' ' << Hex(c.input) << '\n';
  }
  std::string out;
  int rc = velmora::test::Run(
      {velmora::test::Python(), (std::filesystem::path(__FILE__).parent_path() / "gbk_peer.py").string(), file.string()}, &out);
  std::filesystem::remove(file);
  EXPECT_EQ(rc, 0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Ours(const Case& c) {
  std::optional<std::string> r;
  switch (c.op) {
    case 'd': r = GbkToUtf8(c.input); break;
    case 'e': r = Utf8ToGbk(c.input); break;
    case 'w': {
      auto w = GbkToUtf16(c.input);
      if (w) r = Bytes(*w);
      break;
    }
    case 'u': r = Utf16ToGbk(FromBytes(c.input)); break;
  }
  return r ? Hex(*r) : "-";
}

void ExpectSameAsPython(const std::vector<Case>& cases) {
  auto ref = Reference(cases);
  ASSERT_EQ(ref.size(), cases.size());
  int mismatches = 0;
  for (size_t i = 0; i < cases.size() && mismatches < 10; ++i) {
    std::string ours = Ours(cases[i]);
    if (ours != ref[i]) {
      ++mismatches;
      ADD_FAILURE() << cases[i].op << " " << Hex(cases[i].input) << ": ours " << ours << ", python " << ref[i];
    }
  }
}

// Windows' code page 936 maps 0x80 to the euro sign; Python's "gbk" does not
// know it. That one byte is checked on its own below.
bool HasEuro(std::string_view s) { return s.find('\x80') != std::string_view::npos; }

TEST(GbkConversion, EveryTwoByteSequenceDecodesAsPythonGbk) {
  std::vector<Case> cases;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x00; trail <= 0xFF; ++trail) {
      std::string s{static_cast<char>(lead), static_cast<char>(trail)};
      if (HasEuro(s)) continue;
      cases.push_back({'d', s});
      cases.push_back({'w', s});
    }
  ExpectSameAsPython(cases);
}

TEST(GbkConversion, RandomTextsAndBrokenTextsMatchPythonGbk) {
  std::mt19937 rng(20260101);
  auto byte = [&](int lo, int hi) { return static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  std::vector<Case> cases;
  for (int n = 0; n < 400; ++n) {
    std::string s;
    int len = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int i = 0; i < len; ++i) {
      if (rng() % 3 == 0) {
        s += byte(0x20, 0x7E);
      } else {
        s += byte(0x81, 0xFE);
        s += byte(0x40, 0xFE);
      }
    }
    if (n % 4 == 1 && !s.empty()) s.pop_back();                     // a cut-off character
    if (n % 4 == 2) s.insert(s.size() / 2, 1, byte(0x81, 0xFE));   // a stray lead byte
    if (n % 4 == 3) s += '\xFF';                                    // never valid
    if (HasEuro(s)) continue;
    cases.push_back({'d', s});
    cases.push_back({'w', s});
  }
  ExpectSameAsPython(cases);
}

TEST(GbkConversion, EncodingEveryCodePointMatchesPythonGbk) {
  std::vector<Case> cases;
  auto utf8 = [](char32_t c) {
    std::string s;
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
  };
  for (char32_t c = 1; c < 0x10000; ++c) {
    if ((c >= 0xD800 && c < 0xE000) || c == 0x20AC) continue;
    cases.push_back({'e', "a" + utf8(c)});
  }
  // The tag characters, which glibc would drop silently, and a few planes.
  for (char32_t c = 0xE0000; c < 0xE0090; ++c) cases.push_back({'e', utf8(c)});
  for (char32_t c : {0x10000u, 0x1F600u, 0x20000u, 0x10FFFFu}) cases.push_back({'e', utf8(c)});
  // Broken UTF-8: stray continuation, overlong forms, surrogates, cut off.
  for (std::string bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xF4\x90\x80\x80", "\xFF"})
    cases.push_back({'e', "x" + bad + "y"});
  // UTF-16: text, a lone surrogate, a tag character as a pair.
  cases.push_back({'u', Bytes(u"汉字 abc")});
  cases.push_back({'u', Bytes(u"a\xD800" "b")});
  cases.push_back({'u', Bytes(u"\xDB40\xDC41")});
  ExpectSameAsPython(cases);
}

TEST(GbkConversion, EuroSignIsByte80AsInCodePage936) {
  EXPECT_EQ(GbkToUtf8("\x80"), std::string(reinterpret_cast<const char*>(u8"€")));
  EXPECT_EQ(Utf8ToGbk(reinterpret_cast<const char*>(u8"€")), std::optional<std::string>("\x80"));
}

TEST(GbkConversion, ChineseLiteralsRoundTrip) {
  // Narrow literals are GBK at run time, u8 literals stay UTF-8.
  const std::string gbk = "汉字输入题";
  const std::string utf8 = reinterpret_cast<const char*>(u8"汉字输入题");
  EXPECT_EQ(gbk.size(), 10u);
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
  EXPECT_EQ(GbkToUtf16(gbk), std::u16string(u"汉字输入题"));
  EXPECT_EQ(Utf16ToGbk(u"汉字输入题"), gbk);
  EXPECT_EQ(GbkToUtf8(""), std::string());
  EXPECT_EQ(GbkToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(GbkConversion, LossyConversionsKeepEverythingThatConverts) {
  struct {
    std::string in, out;
  } gbkCases[] = {
      {"ok", "ok"},
      {"\x81", "?"},                 // cut-off lead byte
      {"a\x81" "0b", "a?0b"},        // lead byte before an ASCII byte: the ASCII byte survives
      {"\xFF" "x", "?x"},
      {"汉\xA2\xA0字", reinterpret_cast<const char*>(u8"汉?字")},  // unmapped pair counts once
  };
  for (const auto& c : gbkCases) EXPECT_EQ(GbkToUtf8Lossy(c.in), c.out) << Hex(c.in);

  struct {
    std::string in, out;
  } utf8Cases[] = {
      {reinterpret_cast<const char*>(u8"a😀b"), "a?b"},
      {"a\xC3", "a?"},
      {"\xE4\xB8x", "??x"},
      {reinterpret_cast<const char*>(u8"表\U000E0041格"), "表?格"},
  };
  for (const auto& c : utf8Cases) EXPECT_EQ(Utf8ToGbkLossy(c.in), c.out) << Hex(c.in);

  // A character GBK lacks (U+4DAE, U+1F600) is one '?' in any charset, and
  // the characters after it stay in step (the bytes in: Python's codecs).
  struct {
    const char* charset;
    std::string in, out;
  } charsetCases[] = {
      {"UTF-16", std::string("\xFE\xFF\x52\x18\x4D\xAE\x62\x10\x7E\xE9\x00.", 12), "刘?成绩."},
      {"utf-16le", std::string("\x18\x52\xAE\x4D\x10\x62\x3D\xD8\x00\xDEx\x00", 12), "刘?成?x"},
      {"GB18030", "\xC1\xF5\xFE\x9F\xB3\xC9\xBC\xA8.doc", "刘?成绩.doc"},
      {"GB18030", "a\x94\x39\xFC\x36" "b", "a?b"},  // U+1F600 in four bytes
      {"BIG5", "\xA4\xA4\xA4\xE5", "中文"},
      {"gb2312", "\xD6\xD0\x95\x4E", "中\x95\x4E"},  // GBK beyond GB2312, labelled GB2312
      {"UTF-16BE", std::string("\xD8\x00\x00z", 4), "?z"},  // a lone surrogate: one '?' a unit
  };
  for (const auto& c : charsetCases) EXPECT_EQ(CharsetToGbkLossy(c.in, c.charset), c.out) << c.charset << " " << Hex(c.in);
  EXPECT_EQ(CharsetToGbkLossy("x", "NO-SUCH-CHARSET"), std::nullopt);
}

TEST(AsciiCase, TrailBytesThatLookLikeLettersAreLeftAlone) {
  // 0x81 0x61 and 0x81 0x41 are two different characters whose trail bytes
  // are 'a' and 'A'.
  struct {
    std::string in, upper, lower;
  } cases[] = {
      {"abc", "ABC", "abc"},
      {"a\x81\x61z", "A\x81\x61Z", "a\x81\x61z"},
      {"Q\x81\x41q", "Q\x81\x41Q", "q\x81\x41q"},
      {"x\x81", "X\x81", "x\x81"},  // lead byte at the end
      {"表a", "表A", "表a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperAscii(c.in), c.upper) << Hex(c.in);
    EXPECT_EQ(LowerAscii(c.in), c.lower) << Hex(c.in);
    std::string buf = c.in;
    UpperAsciiInPlace(buf.data());
    EXPECT_EQ(buf, c.upper) << Hex(c.in);
  }
}

TEST(AsciiCase, InPlaceStopsAtTheTerminatorAfterALeadByte) {
  char buf[] = {'a', '\x81', '\0', 'b', '\0'};
  UpperAsciiInPlace(buf);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(buf[3], 'b');  // beyond the terminator: untouched
  UpperAsciiInPlace(nullptr);
}

TEST(AsciiCase, ComparisonFoldsOnlyAsciiLetters) {
  struct {
    std::string a, b;
    int sign;
  } cases[] = {
      {"SysMenu.tts", "SYSMenu.TTS", 0},
      {"abc", "ABD", -1},
      {"b", "A", 1},
      {"ab", "AB_", -1},
      {"\x81\x61", "\x81\x41", 1},  // different characters, not different case
      {"表A", "表a", 0},
      {"_", "a", -1},  // folded to lower case, as _stricmp does
      {"\xB1\xED", "a", 1},
  };
  for (const auto& c : cases) {
    int r = CompareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << Hex(c.a) << " " << Hex(c.b);
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.sign == 0);
    int back = CompareNoCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0xFE));
  EXPECT_FALSE(IsLeadByte(0x80));
  EXPECT_FALSE(IsLeadByte(0xFF));
  EXPECT_FALSE(IsLeadByte('A'));
}

}  // namespace
