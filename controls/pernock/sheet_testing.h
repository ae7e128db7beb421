// Test helpers of the answer-area control: the sample sheet as the exam
// screen creates it, and the independent Python reader and writer of
// tests/peers/answersheet.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/xml/answer_sheet_format.h"
#include "foundation/xml/xml_mask.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace pernock::test {

// The questions of the sample paper (GBK section D texts).
inline std::vector<foundation::answersheet::SheetQuestion> SampleQuestions() {
  std::string twelve = "<控件驱动 试题标记=\"0\" 小题数=\"12\" 类型=\"HLFill\">";
  for (int n = 1; n <= 12; ++n)
    twelve += "<控件行驱动 序号=\"" + std::to_string(n) + "\" 类型=\"HLFill\" 行高度=\"" + std::to_string(20 + n) +
              "\" 前=\"(" + std::to_string(n) + ")\" 后=\"分\" 选项数=\"" + std::to_string(n % 5) + "\"/>";
  twelve += "</控件驱动>";
  return {
      {1, 0, "Q-ONE",
       "  <控件驱动 试题标记=\"1\" 小题数=\"3\" 类型=\"HLSelect\" 选项数=\"4\" 行高度=\"30\" 单多选区分标志=\"1\">"
       "<题目显示> strip.bmp </题目显示><控件行驱动 序号=\"1.\" 内容=\"\"/><控件行驱动 序号=\"2\"/>"
       "<控件行驱动 序号=\"3 第三题[AA]下一行\"/></控件驱动>\r\n"},
      {2, 0, "Q-TWO", twelve},
      {3, 0, "Q-three", "<控件驱动 试题标记=\"1\" 小题数=\"0\" 类型=\"HLEdit\"></控件驱动>"},
      {4, 1, "Q4",
       "<控件驱动 试题标记=\"1\" 小题数=\"2\" 类型=\"HLSelect\" 选项数=\"3\" 行高度=\"25\" 单多选区分标志=\"0\">"
       "<题目显示>strip.bmp</题目显示><控件行驱动 序号=\"1\"/><控件行驱动 序号=\"2\"/></控件驱动>"},
      {5, 0, "NOAREA", "<other/>"},
  };
}

inline std::string SampleSheetText() {
  return foundation::answersheet::BuildSheetText({"2026001", "1", "QS9"}, SampleQuestions());
}

inline std::string Masked(std::string text) {
  for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ foundation::kXmlFileMask);
  return text;
}

// "key attribute" -> JSON value, as hla_reader.py prints the sheet, in GBK;
// empty when the reader refuses the file.
inline std::map<std::string, std::string> ReadWithPython(const std::filesystem::path& sheet) {
  std::string out;
  const std::string reader = (velmora::test::SourceDir() / "tests/peers/answersheet/hla_reader.py").string();
  std::map<std::string, std::string> items;
  if (velmora::test::Run({velmora::test::Python(), reader, sheet.string(), std::to_string(foundation::kXmlFileMask)},
                         &out) != 0)
    return items;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = platform::text::Utf8ToGbkLossy(out.substr(start, end - start));
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second != std::string::npos)
      items[line.substr(0, first) + " " + line.substr(first + 1, second - first - 1)] = line.substr(second + 1);
    start = end + 1;
  }
  return items;
}

// A GBK text as hla_reader.py prints it (json.dumps, ensure_ascii off).
inline std::string Json(const std::string& gbk) {
  std::string out = "\"";
  for (char c : gbk) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

}  // namespace pernock::test
