// Fuzz target: the answer-area control's holder of the answer sheet. The
// input is the sheet's document text, stored masked; every accessor runs
// for a few questions (by indexes and by QuizID) and rows, and the writers
// change it as a candidate would.
#include <cstdint>
#include <string>

#include "controls/pernock/answer_sheet_xml.h"
#include "foundation/xml/xml_mask.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string masked(velmora::fuzz::AsText(data, size));
  for (char& c : masked) c = static_cast<char>(c ^ foundation::kXmlFileMask);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "0001.HLA", masked);
  const struct {
    int t, s;
    const char* quizId;
  } questions[] = {{1, 0, ""}, {2, 0, ""}, {3, 0, ""}, {-1, -1, "Q-ONE"}, {-1, 0, "q4"}};
  for (const auto& q : questions) {
    pernock::CAnswerSheetXml sheet;
    sheet.SetQuestion("D:\\KS\\0001.HLA", q.t, q.s, q.quizId);
    const int rows = sheet.GetRowCount();
    sheet.GetXmlSimpleSign();
    sheet.GetQuestionVerticalCount();
    sheet.GetQuestionHeight();
    sheet.GetQuestionIsHLSingle();
    sheet.GetShowStyle();
    const std::string type = sheet.GetQuestionStyle();
    for (int i = 0; i < (rows > 4 ? 4 : rows); ++i) {
      sheet.GetObjectHeight(i);
      sheet.GetVerticalCount(i + 1);
      sheet.GetIsHLSingle(i + 1);
      sheet.GetRowQuestionStyle(i + 1);
      sheet.GetRowShowStyle(i + 1);
      sheet.GetFillRowPerContent(i + 1);
      sheet.GetFillRowBakContent(i + 1);
      sheet.GetOptionText(i, 0);
      sheet.SetSelectContent(i, i % 3, i % 2);
      sheet.GetSelectContent(i, i % 3);
      sheet.SetFillContent(i, "a&b<c\"]]>");
      sheet.GetFillContent(i);
    }
    if (sheet.SetFillContent(std::string("{\\rtf1 ]]> \r\n}")) && sheet.GetFillContent() != "{\\rtf1 ]]> \r\n}")
      __builtin_trap();  // a free-text answer written must read back whole
  }
  return 0;
}
