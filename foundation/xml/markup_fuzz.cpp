// Fuzz target: the XML kit. The input is a document text (GBK); it is
// parsed, walked element by element with every reader of the cursor,
// written back and parsed again (the text must then stay the same), and
// read once more as a masked file.
#include <cstdint>
#include <string>

#include "foundation/xml/markup.h"
#include "foundation/xml/xml_mask.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

// Every element below the current level, depth first, at most depth levels.
void Walk(foundation::CMarkup& doc, int depth) {
  while (doc.FindElem()) {
    doc.GetTagName();
    doc.GetData();
    doc.GetAttrib("TopicIndex");
    doc.HasAttrib("分数");
    while (doc.FindChildElem()) {
      doc.GetChildTagName();
      doc.GetChildData();
      doc.GetChildAttrib("内容");
    }
    if (depth > 0 && doc.IntoElem()) {
      Walk(doc, depth - 1);
      doc.OutOfElem();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using foundation::CMarkup;
  const std::string_view text = velmora::fuzz::AsText(data, size);
  CMarkup doc(0);
  if (doc.SetDoc(text)) {
    doc.ResetPos();
    Walk(doc, 16);
    const std::string written = doc.GetDoc();
    CMarkup again(0);
    if (!again.SetDoc(written) || again.GetDoc() != written) __builtin_trap();  // the kit reads what it writes
    // A change in place, then the same check.
    again.ResetPos();
    if (again.FindElem() && again.SetAttrib("分数", "5") && again.AddChildElem("成绩分析", "a&b<c")) {
      const std::string changed = again.GetDoc();
      CMarkup third(0);
      if (!third.SetDoc(changed) || third.GetDoc() != changed) __builtin_trap();
    }
  }
  // The same bytes as a stored, masked file.
  std::string masked(text);
  for (char& c : masked) c = static_cast<char>(c ^ foundation::kXmlFileMask);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "SHEET.HLA", masked);
  CMarkup file;
  if (file.Load("D:\\SHEET.HLA")) {
    file.ResetPos();
    Walk(file, 16);
  }
  return 0;
}
