// The Flash button check "Flash按钮D" (an EMBED and the texts inside its
// Flash file) and the layer check "层D" (a DIV placed by its inline style).
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/automation/internet_explorer_server.h"

namespace {

using drassik::Held;
using drassik::VariantText;
using ItemResult = CWebPageMarker::ItemResult;

constexpr int kThreshold = 90;

// The source the last "文件;src" item saw; it holds for the life of the
// library, so a later line may search the file an earlier one named.
std::string& FlashSource() {
  static std::string source;
  return source;
}

}  // namespace

namespace drassik {

std::string FlashFilePath(const CWebPageMarker& engine, const std::string& source) {
  // The browser gives the source as an address made absolute against the
  // page; a relative one as written is taken from the page's top folder.
  if (source.compare(0, 5, "file:") == 0) return platform::automation::internet_explorer::PathOfAddress(source);
  return engine.PageTopFolderFile(source);
}

}  // namespace drassik

CQbxMarkCollect CWebPageMarker::MarkFlashButton(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("EMBED", kThreshold, rangeText, args, &CWebPageMarker::TestFlashButtonElement);
}

CQbxMarkCollect CWebPageMarker::MarkLayer(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("DIV", kThreshold, rangeText, args, &CWebPageMarker::TestLayerElement);
}

CQbxMarkCollect CWebPageMarker::TestFlashButtonElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [this](CQbxMarkRuleItemValue& item, const ObjectPtr& embed) -> ItemResult {
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "文件;src")) {
      FlashSource() = ReadText(embed, "src");
      if (item.CodeIsEQL()) item.SetCompareCode(CompareCodeTail);
      if (FlashSource().empty()) return ItemResult::kFailed;
      return Held(item.Compare(FlashSource().c_str()));
    }
    if (NameIsOneOf(name, "按钮文本") || NameIsOneOf(name, "连接文件")) {
      return Held(drassik::FileContainsNoCase(drassik::FlashFilePath(*this, FlashSource()), item.GetValueString(),
                                              *this));
    }
    return ItemResult::kUnknownName;
  };
  ElementRows rows;
  rows.unknownAddsLost = false;
  return TestElement("EMBED", index, args, rangeMode, rows, own);
}

CQbxMarkCollect CWebPageMarker::TestLayerElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [](CQbxMarkRuleItemValue& item, const ObjectPtr& div) -> ItemResult {
    const char* name = item.GetNameString();
    struct Number {
      const char* names;
      const char* member;
    };
    constexpr Number kNumbers[] = {{"宽度;Width", "clientWidth"},
                                   {"高度;Height", "clientHeight"},
                                   {"左;Left", "offsetLeft"},
                                   {"上;Top", "offsetTop"}};
    for (const Number& n : kNumbers)
      if (NameIsOneOf(name, n.names)) return Held(item.Compare(ReadLong(div, n.member)));
    if (NameIsOneOf(name, "ID")) return Held(item.Compare(ReadText(div, "id").c_str()));
    ObjectPtr style = ReadObject(div, "style");
    if (NameIsOneOf(name, "背景颜色"))
      return Held(item.Compare(VariantText(ReadValue(style, "backgroundColor")).c_str()));
    if (NameIsOneOf(name, "背景图像")) {
      std::string image = ReadText(style, "backgroundImage");
      return Held(item.Compare(image.c_str()) || ContainsIgnoringQuotes(image, item.GetRealValueString()));
    }
    if (NameIsOneOf(name, "可见性;Visibility")) return Held(item.Compare(ReadText(style, "visibility").c_str()));
    constexpr const char* kHandlers[] = {"onClick", "onDblClick", "onMouseOver", "onMouseOut"};
    for (const char* handler : kHandlers)
      if (NameIsOneOf(name, handler)) return Held(item.Compare(VariantText(ReadValue(div, handler)).c_str()));
    return ItemResult::kUnknownName;
  };
  ElementRows rows;
  rows.unknownAddsLost = false;
  return TestElement("DIV", index, args, rangeMode, rows, own);
}
