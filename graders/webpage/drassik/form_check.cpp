// The form check "表单": a form chosen by the range, then its push buttons,
// radio buttons, checkboxes and drop-down lists. Radio buttons, checkboxes
// and lists have no label in the object model, so they are found by the
// page text around them: the INPUT or SELECT tags that stand before the
// label text in the form's markup.
#include <string>

#include "base/lextorn/mark_rule_text_line.h"
#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

// A form is chosen once 90 percent of the range items hold, so a range of up to nine items must
// hold in full: 8 of 9 stays below the limit.
constexpr int kFormThreshold = 90;

using platform::automation::ObjectPtr;
using platform::automation::Variant;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The control counted k among the form's controls of one tag, or null.
ObjectPtr NthControl(const ObjectPtr& form, int count, const char* tag, int k) {
  // Only controls with the wanted tag advance this counter, and it is compared before it grows, so
  // k = 0 gives the first of them.
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    ObjectPtr control = drassik::ItemAt(form, i);
    if (CWebPageMarker::ReadText(control, "tagName") != tag) continue;
    if (seen++ == k) return control;
  }
  return nullptr;
}

}  // namespace

// Gives the zero-based number of the last occurrence, or -1 for none. Occurrences do not overlap:
// "aa" in "aaa" gives 0. The empty pattern is refused first because the search would never move
// past it.
int CWebPageMarker::LastOccurrenceIndex(std::string text, std::string pattern) {
  if (pattern.empty()) return -1;
  int found = -1;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + pattern.size())) ++found;
  return found;
}

// Runs TestFormElement twice: with the range items to pick the first fitting form, then with the
// function's arguments on that form for the result. If no form fits, every argument counts as a
// miss.
CQbxMarkCollect CWebPageMarker::MarkForm(const char* rangeText, CQbxStringLinkQueue& args) {
  CQbxMarkCollect counter;
  try {
    m_AllElements = ReadObject(m_Document, "all");
    m_TagElements = TagCollection("FORM");
    if (!m_TagElements) {
      counter.AddLost(1);
      m_AllElements.reset();
      return counter;
    }
    const int count = ReadLong(m_TagElements, "length");
    CQbxStringLinkQueue rangeArgs;
    CQbxMarkRuleTextLine::SpliteArgument(rangeArgs, rangeText);
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i)
      if (TestFormElement(i, rangeArgs, true).GetCompletePercent() >= kFormThreshold) found = i;
    if (found < 0)
      counter.AddTotal(args.GetCount());
    else
      counter = TestFormElement(found, args, false);
  } catch (const std::exception&) {
  }
  m_TagElements.reset();
  m_AllElements.reset();
  return counter;
}

// Tests the items strictly in written order, because an item may use what earlier ones left
// behind: the narrowed segment, the current input or the current select.
CQbxMarkCollect CWebPageMarker::TestFormElement(int index, CQbxStringLinkQueue& args, bool rangePass) {
  CQbxMarkCollect counter;
  ObjectPtr forms = TagCollection("FORM");
  if (!forms) {
    counter.AddLost(1);
    return counter;
  }
  counter.AddTotal(args.GetCount());
  if (index < 0 || index >= ReadLong(forms, "length")) return counter;
  ObjectPtr form = drassik::ItemAt(forms, index);
  const std::string formHtml = ReadText(form, "innerHTML");
  const int controls = ReadLong(form, "length");
  // The controls in document order, listed once: the form's item would
  // gather them again for every control asked for.
  ObjectPtr elements = ReadObject(form, "elements");
  if (!elements) elements = form;
  // The locating items narrow this copy. The full formHtml is kept because tags must be counted
  // from the form's start to line up with the control list.
  std::string segment = formHtml;
  int remaining = args.GetCount();
  bool leadSet = false, trailSet = false;
  std::string trailText;
  ObjectPtr input, select;
  // Ends the test at once with one lost point. The OKs so far and the full total stay, so items
  // not reached count as misses.
  auto stop = [&counter]() {
    counter.AddLost(1);
    return counter;
  };
  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    const std::string v = item.GetValueString();
    const std::string rv = item.GetRealValueString();
    bool held = false;
    if (NameIsOneOf(name, "index;序号")) {
      // The index holds only while a form is being chosen; among the function's arguments it stays
      // in the total as a miss.
      held = rangePass && item.Compare(int32_t{index});
    } else if (NameIsOneOf(name, "前端字符")) {
      leadSet = true;
      size_t at = segment.find(v);
      if (at == std::string::npos) return stop();
      segment = segment.substr(at);
      // Locating items leave the total: two of them before a radio label and a Checked item bring
      // it from 4 to 2, so two OKs give 100%.
      counter.SetTotal(--remaining);
    } else if (NameIsOneOf(name, "后端字符")) {
      trailSet = true;
      trailText = v;
      // The last occurrence is taken and kept in the segment, so a label that is also the trailing
      // text can still be found there.
      size_t at = segment.rfind(v);
      if (at == std::string::npos) return stop();
      segment = segment.substr(0, at + v.size());
      counter.SetTotal(--remaining);
    } else if (NameIsOneOf(name, "按钮类型")) {
      if (controls < 1) return stop();
      bool met = false;
      for (int i = 0; i < controls && !met; ++i) {
        ObjectPtr control = drassik::ItemAt(elements, i);
        // The search ends on the matching control and leaves it in input, where a following 按钮名称
        // or Checked item reads it.
        if (ReadText(control, "tagName") == "INPUT") input = control;
        std::string type = input ? ReadText(input, "type") : std::string();
        if (type.empty() || !item.Compare(type.c_str())) continue;
        met = held = true;
        if ((leadSet || trailSet) &&
            !(Contains(segment, "<INPUT") && Contains(segment, platform::text::LowerAscii(v)))) {
          // The type matched but does not stand in the segment. The OK is added here because
          // returning skips the count at the loop's end; a lone type item thus ends with OK 1,
          // Total 1, Lost 1, or 50%.
          counter.AddOk(1);
          return stop();
        }
      }
      if (!met) return stop();
    } else if (NameIsOneOf(name, "按钮名称")) {
      std::string value = input ? ReadText(input, "value") : std::string();
      held = !value.empty() && item.Compare(value.c_str()) && Contains(segment, "<INPUT") && Contains(segment, v);
    } else if (NameIsOneOf(name, "单选按钮文字") || NameIsOneOf(name, "复选框文字")) {
      // Both locating items must come before the label item, and the trailing one must have the
      // same text.
      if (!leadSet || !trailSet || v != trailText) return stop();
      size_t at = formHtml.find(rv);
      if (at == std::string::npos) return stop();
      // The zero-based number of the last INPUT before the label is also its place among the
      // form's INPUT controls: three tags before the label give 2, the third control.
      int nth = LastOccurrenceIndex(formHtml.substr(0, at), "<INPUT");
      if (nth < 0 || nth > controls) return stop();
      input = NthControl(elements, controls, "INPUT", nth);
      if (!input) return stop();
      const char* kind = NameIsOneOf(name, "单选按钮文字") ? "radio" : "checkbox";
      held = ReadText(input, "type") == kind && Contains(segment, "<INPUT") && Contains(segment, kind);
    } else if (NameIsOneOf(name, "Checked")) {
      held = input && item.Compare(int32_t{ReadValue(input, "checked").ToBool() ? 1 : 0});
    } else if (NameIsOneOf(name, "下拉框关联文字")) {
      size_t at = formHtml.find(rv);
      if (at == std::string::npos) return stop();
      // Adding one to the last SELECT before the label gives the first one after it. With none
      // before, -1 becomes 0, the first list.
      int nth = LastOccurrenceIndex(formHtml.substr(0, at), "<SELECT") + 1;
      if (nth > controls) return stop();
      select = NthControl(elements, controls, "SELECT", nth);
      if (!select) return stop();
      // Counted here while held stays false, so the item is not counted again below. A segment
      // without a SELECT then still adds a lost point.
      counter.AddOk(1);
      if ((leadSet || trailSet) && !Contains(segment, "<SELECT")) return stop();
    } else if (NameIsOneOf(name, "下拉框高度")) {
      held = select && item.Compare(ReadLong(select, "size"));
    } else if (NameIsOneOf(name, "下拉框允许多重选项")) {
      held = select && item.Compare(int32_t{ReadValue(select, "multiple").ToBool() ? 1 : 0});
    } else if (NameIsOneOf(name, "下拉框内容")) {
      // One option with matching text is enough. If no list was chosen earlier, the item is a
      // miss.
      ObjectPtr options = ReadObject(select, "options");
      const int n = ReadLong(options, "length");
      for (int i = 0; i < n && !held; ++i) {
        std::string t = ReadText(drassik::ItemAt(options, i), "innerText");
        held = !t.empty() && item.Compare(t.c_str());
      }
    }
    if (held) counter.AddOk(1);
  }
  return counter;
}
