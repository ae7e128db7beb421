/*
 * Works on RTF and GBK text as plain bytes, with no parser and no state kept between calls.
 * Joining relies on brace positions alone, so the second text must have its font table as its
 * first inner group. Gap marks are counted in two passes, first bringing brackets and spaces to
 * one form, then matching. A new table is put together row by row from fixed control words.
 */
#include "controls/feltran/rtf_text.h"

#include "platform/text/text.h"

namespace feltran {

std::string AppendRtf(std::string_view drtf, std::string_view srtf) {
  if (drtf.empty()) return std::string(srtf);
  const size_t close = drtf.rfind('}');
  // Without any closing brace the first text is dropped whole.
  std::string result = close == std::string_view::npos ? std::string() : std::string(drtf.substr(0, close));
  if (srtf.size() > 60) {
    const size_t open = srtf.find('{', 1);
    if (open != std::string_view::npos) result += srtf.substr(open);
  }
  return result;
}

int CountBlank(std::string_view plainGbk) {
  // Full-width space, "（" and "）" become their half-width forms; every
  // space then goes. Double-byte characters are stepped over whole so that
  // a trail byte is never read as "(" or a letter.
  std::string text;
  text.reserve(plainGbk.size());
  for (size_t i = 0; i < plainGbk.size(); ++i) {
    const unsigned char c = plainGbk[i];
    // A lead byte at the very end has no partner and is copied alone.
    if (platform::text::IsLeadByte(c) && i + 1 < plainGbk.size()) {
      const unsigned char d = plainGbk[i + 1];
      if (c == 0xA1 && d == 0xA1) {
        // two spaces: removed below
      } else if (c == 0xA3 && d == 0xA8) {
        text += '(';
      } else if (c == 0xA3 && d == 0xA9) {
        text += ')';
      } else {
        text.push_back(char(c));
        text.push_back(char(d));
      }
      ++i;
    } else if (c != ' ') {
      text.push_back(char(c));
    }
  }
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (platform::text::IsLeadByte(c)) {
      ++i;
      continue;
    }
    // The length check keeps a cut-off "(A" from being read past its end. "( B )" arrives here as
    // "(B)" and counts.
    if (c == '(' && i + 2 < text.size() && text[i + 1] >= 'A' && text[i + 1] <= 'Z' && text[i + 2] == ')') {
      ++count;
      ++i;  // on after the letter
    }
  }
  return count;
}

std::string TableRtf(int columns, int rows, int width) {
  // columns must not be 0. The remainder is lost: 8748 / 7 = 1249, so the last edge is 8743.
  const int w = width / columns;
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
      "{\\f1\\fswiss\\fcharset0 Arial;}}{\\*\\generator Msftedit 5.41.15.1503;}\\viewkind4\\uc1";
  for (int r = 0; r < rows; ++r) {
    rtf += "\\trowd\\trgaph108\\trleft8\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "
           "\\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3";
    for (int j = 1; j <= columns; ++j)
      rtf += "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
             "\\cellx" + std::to_string(j * w);
    rtf += "\\pard\\intbl";
    for (int j = 0; j < columns; ++j) rtf += "\\cell";
    rtf += "\\row";
  }
  rtf += "\\par}";
  return rtf;
}

}  // namespace feltran
