/*
 * Cursor searches that pick elements by exact attribute values, going on from the current child
 * position.
 */
#include "graders/media/kindral/flash_search.h"

namespace kindral {
namespace {

// A null token sets no condition, which lets callers pass one, two or no selectors through the
// same loop.
bool Matches(foundation::CMarkup& doc, const foundation::CRuleScriptToken* t) {
  return !t || doc.GetChildAttrib(t->GetName().c_str()) == t->GetValue();
}

}  // namespace

bool FindChildWith(foundation::CMarkup& doc, const char* tag, const foundation::CRuleScriptToken* a,
                   const foundation::CRuleScriptToken* b) {
  while (doc.FindChildElem(tag))
    if (Matches(doc, a) && Matches(doc, b)) return true;
  return false;
}

bool FindDocument(foundation::CMarkup& doc) {
  doc.ResetPos();
  return doc.FindChildElem("Document");
}

bool FindInGroup(foundation::CMarkup& doc, const char* group, const char* tag, const foundation::CRuleScriptToken* a,
                 const foundation::CRuleScriptToken* b) {
  // Ends two levels below the starting element's parent, so two OutOfElem calls return to where it
  // began.
  return doc.IntoElem() && doc.FindChildElem(group) && doc.IntoElem() && FindChildWith(doc, tag, a, b);
}

}  // namespace kindral
