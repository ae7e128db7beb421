// Fuzz target: Authorware's exported piece file as the grader finds it
// beside the candidate's piece. The input is rewritten around the export's
// marker, loaded and graded by rule lines that use every scope word and
// check.
#include <cstdint>
#include <string>
#include <string_view>

#include "graders/media/nuvrek/aw_grader.h"
#include "graders/media/nuvrek/export_rewrite.h"
#include "tests/fuzz/fuzz_kit.h"

// Writes the input raw, both as the XML export and as a text object's RTF, so the same bytes reach
// the XML path and the RTF match. The grader is built anew for each input, so no scope or failure
// code carries over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = velmora::fuzz::AsText(data, size);
  std::string rewritten;
  // The result is not used. This call hands the rewriter the whole input, zero bytes included,
  // while OpenFile passes it only the text before the first one.
  nuvrek::RewriteExportedXml(text, nuvrek::kExportMarker, rewritten);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "AW1" / "aw.xml", text);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "AW1" / "aw (Internal Media)" / "t1.rtf", text);
  // OpenFile comes first because the later lines need its loaded root; its base name "aw" leads to
  // the aw.xml written above.
  static const char* const kRules =
      "&&D&&\r\n"
      "OpenFile aw.a7p\r\n"
      "&1 RANGE::DOCUMENT MarkDocument(背景色=白色, 显示标题栏=是, 显示菜单栏=否)\r\n"
      "&1 RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=a) MarkIcon(特效分类=b, 特效=c, 位置=onPath, 基点X=1, "
      "基点Y=2, 初点X=3, 初点Y=4, 终点X=5, 终点Y=6, 快捷键=a, 响应范围永久=是, 时限==5)\r\n"
      "&1 RANGE::DOCUMENT->RANGE::CALCULATIONICON(icontitle=a) MarkCDATA(Front=a, Behind=b, Data=c)\r\n"
      "&1 RANGE::DOCUMENT->RANGE::INTERACTIONICON(icontitle=a)->RANGE::BUTTONICON(icontype=6, icontitle=b) "
      "MarkIcon(目标对象=a, 定时=time, 定时时限==3)\r\n"
      "&1 RANGE::DOCUMENT->RANGE::MOTIONICON(icontitle=a) MarkIcon(移动类型=directToLine, 方向=左, 拖动对象=a)\r\n"
      "&1 RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=a)->RANGE::SUBICON(type=rect) "
      "MarkSubIcon(画笔颜色=红色, 填充颜色=黄色, 模式=a, 线型粗细=2, 线型箭头=0)\r\n"
      "&1 RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=a)->RANGE::SUBICON(Text=a) "
      "MarkSubIcon(字体=a, 字号=12, 颜色=橙色)\r\n"
      "&1 RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=a)->RANGE::SUBICON(type=bitmap) "
      "MarkImage(插入图片名称=aw.xml, 模式=a)\r\n";
  nuvrek::CAuthwareGrader grader;
  // Reports success without starting Authorware, so OpenFile goes on to the prepared file.
  grader.SetExportRunner([](const std::string&, const std::string&) { return true; });
  grader.Score(kRules, "D:\\KS\\AW1", grading::CallerKey());
  return 0;
}
