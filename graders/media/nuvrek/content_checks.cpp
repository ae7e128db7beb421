// "MarkDocument", "MarkCDATA", "MarkSubIcon", "MarkImage" and the match of a
// text object's RTF file.
#include <cstdlib>
#include <string_view>

#include "foundation/text/number_format.h"
#include "graders/media/nuvrek/aw_checks.h"
#include "graders/media/nuvrek/aw_item_values.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace nuvrek {
namespace {

using foundation::CRuleScriptToken;

int32_t Int(const std::string& s) { return static_cast<int32_t>(foundation::ParseLong(s)); }

// Cuts at the first dot, not the last: "aw.xml" gives "aw" and "a.b.xml" gives "a". A name without
// a dot gives "".
std::string BaseName(const std::string& exportFileName) {
  const size_t dot = exportFileName.find('.');
  return dot == std::string::npos ? std::string() : exportFileName.substr(0, dot);
}

// A file's text up to its first zero byte; false when it cannot be read.
bool ReadText(const std::string& path, std::string* text) {
  if (!platform::fs::Exists(path) || !platform::fs::ReadWholeFile(path, *text)) return false;
  // Text after a zero byte would otherwise take part in the searches and in the comparison of the
  // plain text.
  const size_t zero = text->find('\0');
  if (zero != std::string::npos) text->resize(zero);
  return true;
}

// The RTF table from the first occurrence of word (the start when none) up
// to the next "}" ("" when none).
std::string RtfTable(const std::string& rtf, const char* word) {
  size_t from = rtf.find(word);
  if (from == std::string::npos) from = 0;
  const size_t end = rtf.find('}', from);
  return end == std::string::npos ? std::string() : rtf.substr(from, end - from);
}

// Makes the icon's text independent of ASCII case, spaces and double quotes: score := "a" becomes
// SCORE:=A. Line breaks stay, so that MarkCdataText can still cut at them before it removes them.
std::string Normalised(const std::string& s) {
  return Without(Without(platform::text::UpperAscii(s), ' '), '"');
}

// Takes both letter cases; a character that is no hex digit counts as 0, so a malformed escape
// still gives a byte and no error.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A colour word with the three control words looked for in the RTF colour table. They are kept
// without the backslash because they are matched as substrings: "\red255\green0\blue0" holds all
// three of 红色.
struct RtfColour {
  const char* word;
  const char* red;
  const char* green;
  const char* blue;
};

// The components agree with the numbers of CColourNameItemValue, so a change to one table belongs
// in both: 蓝色 is 16737843 there, which is 0xFF6633, or blue 255, green 102, red 51. 橙色 has a row
// only here.
constexpr RtfColour kRtfColours[] = {
    {"黑色", "red0", "green0", "blue0"},         {"橙色", "red255", "green204", "blue0"},
    {"红色", "red255", "green0", "blue0"},       {"嫩绿色", "red204", "green255", "blue0"},
    {"紫色", "red153", "green51", "blue255"},    {"绿色", "red102", "green255", "blue102"},
    {"兰色", "red102", "green255", "blue255"},   {"咖啡色", "red102", "green0", "blue0"},
    {"蓝色", "red51", "green102", "blue255"},    {"黄色", "red255", "green255", "blue0"},
    {"白色", "red255", "green255", "blue255"},   {"青色", "red102", "green153", "blue0"},
};

// Runs check over the token's arguments: share of those that hold.
template <class Check>
double Share(const CheckContext& c, Check check) {
  const int n = c.line.GetArgumentCount(c.word);
  // A check without arguments asks for nothing, so it earns full marks; this also keeps the
  // division below from having a zero divisor.
  if (n < 1) return 1.0;
  int satisfied = 0;
  // Argument numbers start at 1. A missing argument, or one whose check throws, stays in the
  // divisor: one of five satisfied gives 0.2.
  for (int i = 1; i <= n; ++i) {
    try {
      const CRuleScriptToken* arg = c.line.GetArgument(c.word, i);
      if (arg && check(*arg)) ++satisfied;
    } catch (...) {
      // the argument is passed over
    }
  }
  return static_cast<double>(satisfied) / n;
}

}  // namespace

double MarkDocumentProperties(const CheckContext& c) {
  const CXmlNode file(c.root.SelectSingleNode("file"));
  return Share(c, [&](const CRuleScriptToken& arg) {
    CColourNameItemValue colour;
    CYesNoItemValue yesNo;
    // Both items are loaded with the same raw text, and the argument's name then picks the one to
    // compare, since each knows only its own words.
    colour.SetItem(arg.GetRawText().c_str());
    yesNo.SetItem(arg.GetRawText().c_str());
    auto compare = [&](CQbxMarkRuleItemValue& item, const char* attribute) {
      const std::string v = GetAttributeByName(file, attribute);
      // A missing attribute fails before it is turned into a number, because 0 is a real value
      // here (黑色 and 否).
      return !v.empty() && item.Compare(Int(v));
    };
    if (arg.IsNameOneOf("背景色")) return compare(colour, "AWBackgroundColor");
    if (arg.IsNameOneOf("显示标题栏")) return compare(yesNo, "AWTitleBar");
    if (arg.IsNameOneOf("显示菜单栏")) return compare(yesNo, "AWMenuBar");
    return false;
  });
}

// All or nothing, unlike the shared marking of the other checks. The arguments work in rule order
// on one text: Front and Behind narrow it, and Data decides. With "score:=10", a line break and
// "answer:=yes", Front=score leaves ":=10" and the second line, where 答案=answer:=yes is then found
// and gives 1.
double MarkCdataText(const CheckContext& c, const CXmlNode& icon) {
  const int n = c.line.GetArgumentCount(c.word);
  if (n < 1) return 1.0;
  std::string text;
  for (media::XmlNodeRef child : icon.GetChildren()) {
    const CXmlNode node(child);
    // Only the first child that is not an element is read; when it is empty the check gives 0.
    if (node.GetNodeTypeString() != "element") {
      text = node.GetText();
      break;
    }
  }
  if (text.empty()) return 0.0;
  text = Normalised(text);
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* arg = c.line.GetArgument(c.word, i);
    if (!arg) continue;
    const std::string expected = Without(platform::text::UpperAscii(arg->GetValue()), ' ');
    // Drops everything up to and including the first match, so later arguments see only what
    // follows it.
    if (arg->IsNameOneOf("Front", "空前内容")) {
      const size_t at = text.find(expected);
      if (at == std::string::npos) return 0.0;
      text.erase(0, at + expected.size());
    } else if (arg->IsNameOneOf("Behind", "空后内容")) {
      // Keeps only what stands before the first match; the match itself goes too.
      const size_t at = text.find(expected);
      if (at == std::string::npos) return 0.0;
      text.resize(at);
    } else if (arg->IsNameOneOf("Data", "答案")) {
      // Without line breaks an expected text can match across lines. One matching Data argument is
      // enough, and one that fails leaves the next its chance.
      text = Without(text, '\n');
      if (text.find(expected) != std::string::npos) return 1.0;
    }
  }
  // Reached when no Data argument matched, so Front and Behind alone earn nothing.
  return 0.0;
}

double MarkSubIconShape(const CheckContext& c, const CXmlNode& subIcon) {
  return Share(c, [&](const CRuleScriptToken& arg) {
    CColourNameItemValue colour;
    CQbxMarkRuleItemValue plain;
    colour.SetItem(arg.GetRawText().c_str());
    plain.SetItem(arg.GetRawText().c_str());
    // Colours may be words or numbers in the rule but are numbers in the export, so they go
    // through the colour item; the other properties are compared as text.
    auto byColour = [&](const char* key) {
      const std::string v = GetStyleValue(subIcon, key);
      return !v.empty() && colour.Compare(Int(v));
    };
    auto byText = [&](const char* key) {
      const std::string v = GetStyleValue(subIcon, key);
      return !v.empty() && plain.Compare(v.c_str());
    };
    if (arg.IsNameOneOf("画笔颜色")) return byColour("frameForeColor");
    if (arg.IsNameOneOf("填充颜色")) return byColour("fillForeColor");
    if (arg.IsNameOneOf("模式")) return byText("drawMode");
    if (arg.IsNameOneOf("线型箭头")) return byText("arrow");
    if (arg.IsNameOneOf("线型粗细")) {
      // Width 0 is looked up as the frame switch, which must itself match 0. Another width must
      // match both frameWidth and frameHeight while the frame is switched on.
      if (arg.GetValue() == "0") return byText("frame");
      return byText("frameWidth") && byText("frameHeight") && GetStyleValue(subIcon, "frame") == "1";
    }
    return false;
  });
}

double MarkSubIconText(const CheckContext& c, const std::string& rtf) {
  return Share(c, [&](const CRuleScriptToken& arg) {
    const std::string value = arg.GetValue();
    if (arg.IsNameOneOf("字体")) return RtfTable(rtf, "fonttbl").find(value) != std::string::npos;
    // RTF gives font sizes in half points, so size 12 is looked for as "fs24". The wider type
    // keeps the doubling from overflowing.
    if (arg.IsNameOneOf("字号"))
      return rtf.find("fs" + std::to_string(2 * static_cast<long long>(Int(value)))) != std::string::npos;
    if (arg.IsNameOneOf("颜色")) {
      // Only the colour table is searched, not the runs of text that use it. A word without a row
      // in kRtfColours is not satisfied.
      const std::string table = RtfTable(rtf, "colortbl");
      for (const RtfColour& row : kRtfColours)
        if (platform::text::EqualsNoCase(value, row.word))
          return table.find(row.red) != std::string::npos && table.find(row.green) != std::string::npos &&
                 table.find(row.blue) != std::string::npos;
    }
    return false;
  });
}

// The picture argument is a gate and not a share: when it fails the result is 0, whatever the
// other arguments say, and when it holds it adds nothing to satisfied.
double MarkImageFile(const CheckContext& c, const CXmlNode& subIcon) {
  const int n = c.line.GetArgumentCount(c.word);
  if (n < 1) return 1.0;
  int satisfied = 0;
  bool pictureSeen = false;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* arg = c.line.GetArgument(c.word, i);
    if (!arg) continue;
    try {
      CQbxMarkRuleItemValue plain;
      plain.SetItem(arg->GetRawText().c_str());
      if (arg->IsNameOneOf("模式")) {
        const std::string v = GetStyleValue(subIcon, "drawMode");
        if (!v.empty() && plain.Compare(v.c_str())) ++satisfied;
      } else if (arg->IsNameOneOf("插入图片名称")) {
        pictureSeen = true;
        // The picture counts as the expected one when the file in the answer folder and the
        // exported copy have the same size; names and contents are not compared.
        const auto expected = platform::fs::FileSize(c.answerFolder + "\\" + arg->GetValue());
        const std::string name = GetAttributeByName(subIcon, "filename");
        const std::string media = InternalMediaFolder(c.answerFolder, c.exportFileName);
        if (!expected || name.empty() || media.empty()) return 0.0;
        const auto copy = platform::fs::FileSize(media + "\\" + name);
        if (!copy || *copy != *expected) return 0.0;
      }
    } catch (...) {
      // the argument is passed over
    }
  }
  if (!pictureSeen) return 0.0;
  // With the picture as the sole argument, the divisor below would be 0.
  if (n == 1) return 1.0;
  // The picture is left out of the divisor: with 模式 beside it, a matching mode gives 1/1 and a
  // wrong one 0/1.
  return static_cast<double>(satisfied) / (n - 1);
}

// For "aw.xml" this is the folder "aw (Internal Media)" in the answer folder. Callers take "" as
// failure.
std::string InternalMediaFolder(const std::string& answerFolder, const std::string& exportFileName) {
  if (exportFileName.find('.') == std::string::npos) return "";
  return answerFolder + "\\" + BaseName(exportFileName) + " (Internal Media)";
}

// Works in three passes: cut away what precedes the text, decode the escapes, then drop the line
// ends.
std::string ExtractRtfPlainText(const std::string& rtf) {
  std::string s;
  const size_t fi = rtf.find("fi0");
  if (fi != std::string::npos) s = rtf.substr(fi + 3);
  // When bold is switched on after "fi0", the text starts behind "\b "; otherwise only the blank
  // that ends the control word is removed.
  if (s.find("\\b ") != std::string::npos) {
    const size_t b = s.find("\\b");
    s = b + 3 <= s.size() ? s.substr(b + 3) : std::string();
  } else if (!s.empty() && s[0] == ' ') {
    s.erase(0, 1);
  }
  // Takes off the last character, which is the closing brace when the file ends with it.
  if (!s.empty()) s.pop_back();
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      out += s[i++];
      continue;
    }
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (next == '\\') {
      out += '\\';
      i += 2;
    } else if (next == '\'' && i + 2 < s.size() && s[i + 2] == '\\') {
      out += '\\';
      i += 2;
    } else if (next == '}' || next == '{') {
      // Skips just the backslash; the next round copies the brace as an ordinary character.
      i += 1;
    } else {
      if (i + 8 > s.size()) break;  // a cut escape ends the text
      // Two escapes of four characters each are read together as one double-byte character:
      // \'c4\'e3 gives the bytes C4 E3.
      out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
      out += static_cast<char>(HexDigit(s[i + 6]) * 16 + HexDigit(s[i + 7]));
      i += 8;
    }
  }
  std::string plain;
  for (size_t i = 0; i < out.size(); ++i) {
    // Line ends in RTF source are layout and not text, so CR LF pairs go; a lone CR or LF stays.
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
      ++i;
      continue;
    }
    plain += out[i];
  }
  return plain;
}

// The comparison is exact, case and spaces included. The file's RTF is left in rtf even when the
// text differs, in the form MarkSubIconText searches.
bool MatchRtfText(const std::string& expected, const std::string& answerFolder, const std::string& exportFileName,
                  const std::string& rtfName, std::string* rtf) {
  const std::string media = InternalMediaFolder(answerFolder, exportFileName);
  if (media.empty()) return false;
  if (!ReadText(media + "\\" + rtfName, rtf) || rtf->empty()) return false;
  return ExtractRtfPlainText(*rtf) == expected;
}

}  // namespace nuvrek
