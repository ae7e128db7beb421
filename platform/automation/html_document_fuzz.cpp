// Fuzz target: the browser's page reader and every view of the document
// the web-page checks read. The input is the page file.
#include <cstdint>
#include <string>

#include "platform/automation/html_document.h"
#include "platform/automation/internet_explorer_server.h"
#include "tests/fuzz/fuzz_kit.h"

namespace html = platform::automation::html;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view page = velmora::fuzz::AsText(data, size);
  std::optional<html::HtmlDocumentModel> doc = html::LoadHtml(page);
  if (!doc) return 0;
  if (doc->Body() == html::kNoNode || doc->Head() == html::kNoNode) __builtin_trap();  // always there
  doc->Title();
  doc->InnerText(doc->root);
  doc->OuterHtml(doc->root);
  for (html::NodeId id : doc->AllElements()) {
    if (doc->DocumentIndex(id) < 0 || doc->node(id).kind != html::NodeKind::kElement) __builtin_trap();
    const std::string& tag = doc->node(id).tag;
    if (tag == "TABLE")
      for (html::NodeId row : doc->TableRows(id)) doc->RowCells(row);
    if (tag == "FORM") doc->FormElements(id);
    if (tag == "SELECT") doc->SelectOptions(id);
  }
  platform::automation::internet_explorer::MimeTypeOf("page.htm", page);
  return 0;
}
