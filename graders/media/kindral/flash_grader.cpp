/*
 * Grades rule lines against an XML description by moving a document cursor and a scope state
 * together. Score loads the file and hands the rules to the frame's Run; EvaluateLine then handles
 * one line, with ApplyScope taking its scope words in order and RunCheck the check word after
 * them. A nested scope word starts from where the one before it left the cursor, and m_Scope
 * records what kind of element that is, so a check can refuse the wrong place. m_Code and m_Object
 * carry the script found by RANGE::codeaction to the code check of the same line.
 */
#include "graders/media/kindral/flash_grader.h"

#include <cstdio>

#include "foundation/rules/scope_walk.h"
#include "graders/media/kindral/flash_checks.h"
#include "graders/media/kindral/flash_search.h"
#include "graders/media/kindral/flash_shape_checks.h"
#include "grading/support/caller_key.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace kindral {

using foundation::CRuleScriptToken;

CFlashGrader::CFlashGrader() : CGraderFrame(grading::GraderFrameOptions::Uncapped()) {}

double CFlashGrader::Score(const char* ruleText, const char* xmlPath, int debugFlag) {
  // The tests run left to right, so a null path never reaches Load, and a file that loads but is
  // not well-formed is refused before a rule is run.
  if (!xmlPath || !m_Doc.Load(xmlPath) || !m_Doc.IsWellFormed()) return 0.0;
  if (!ruleText || !*ruleText) return 0.0;
  // Set before Run, because EvaluateLine reads it. Only the low byte counts: 256 gives false, 1
  // gives true.
  m_Debug = (debugFlag & 0xFF) != 0;
  const double r = Run(ruleText, "", grading::CallerKey());
  // kCannotGrade is a marker and not a score, so callers get 0.0 in its place.
  return r == kCannotGrade ? 0.0 : r;
}

double CFlashGrader::EvaluateLine() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  const double weight = line.m_Weight;
  m_Doc.ResetMainPos();
  // The script text belongs to one line and is dropped here. m_Scope is kept, so a later line with
  // only a check word runs in the old state.
  m_Code.clear();
  m_Object.clear();

  double result = 0.0;
  const bool scopesHeld = foundation::WalkScopes(line, [this](const CRuleScriptToken* t) { return ApplyScope(t); });
  // A line that ends after its scope words scores 0.0, yet the state they set stays for the next
  // line.
  if (scopesHeld && !line.AtEnd()) result = RunCheck(line.Current());

  const double score = result * weight;
  if (m_Debug) {
    char text[128];
    std::snprintf(text, sizeof text, "MarkValue:%f=>Linemark:%f", weight, score);
    platform::ui::MessageBox(text, "", platform::ui::MB_OK);
  }
  return score;
}

bool CFlashGrader::ApplyScope(const CRuleScriptToken* word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  const int n = line.GetArgumentCount(word);
  auto arg = [&](int i) { return line.GetArgument(word, i); };
  // Goes down into the element just found and looks for a child there. The child becomes the
  // current child and is not entered, so its attributes can still be read with GetChildAttrib.
  auto into = [&](const char* tag) { return m_Doc.IntoElem() && m_Doc.FindChildElem(tag); };
  // Returns true so that it can end an && chain: the state changes only after the search before it
  // has succeeded.
  auto set = [&](FlashScope scope) {
    m_Scope = scope;
    return true;
  };
  const FlashScope s = m_Scope;
  using F = FlashScope;

  if (word->IsOneOf("RANGE::Document")) {
    return FindDocument(m_Doc) && set(F::kDocument);
  }
  if (word->IsOneOf("RANGE::Library")) {
    m_Doc.ResetPos();
    return m_Doc.FindChildElem("Library") && set(F::kLibrary);
  }
  if (word->IsOneOf("RANGE::codeaction")) {
    if (s != F::kDocument || n != 1 || !arg(1)->IsNameOneOf("Object")) return false;
    // The search goes on from the Document element through the siblings after it, up to the layer
    // named "Actions". Below that layer only the first KeyFrame is looked at.
    bool actions = false;
    while (!actions && m_Doc.FindChildElem("Layer")) actions = m_Doc.GetChildAttrib("layername") == "Actions";
    if (!actions || !into("KeyFrames") || !into("KeyFrame") || !m_Doc.IntoElem()) return false;
    if (!m_Doc.FindChildElem("actionScript")) {
      m_Doc.OutOfElem();
      return false;
    }
    m_Doc.IntoElem();
    m_Object = arg(1)->GetValue();
    m_Code = ExtractObjectCode(m_Doc.GetData(), m_Object);
    return !m_Code.empty() && set(F::kCodeAction);
  }
  if (word->IsOneOf("RANGE::Cell")) {
    if (s != F::kDocument || n != 1 || !arg(1)->IsNameOneOf("cellname")) return false;
    // Library may stand before or after Document, so the search has to start again at the top
    // instead of going on from Document.
    m_Doc.ResetMainPos();
    if (!m_Doc.FindChildElem("Library") || !m_Doc.IntoElem()) return false;
    while (m_Doc.FindChildElem("Item")) {
      m_Doc.IntoElem();
      if (!m_Doc.FindChildElem("name")) {
        m_Doc.OutOfElem();
        continue;
      }
      m_Doc.IntoElem();
      const bool equal = m_Doc.GetData() == arg(1)->GetValue();
      m_Doc.OutOfElem();
      // On a match the cursor stays inside the Item, so a following RANGE::Layer searches this
      // item's own layers. Without a match one more OutOfElem returns to the Library level, where
      // the loop can find the next Item.
      if (equal) return set(F::kCell);
      m_Doc.OutOfElem();
    }
    return false;
  }
  if (word->IsOneOf("RANGE::Layer")) {
    if ((s != F::kDocument && s != F::kCell) || n < 1 || n > 2) return false;
    // Inside a library symbol only these two attributes may select a layer; under Document an
    // argument may name another attribute, such as type.
    if (s == F::kCell)
      for (int i = 1; i <= n; ++i)
        if (!arg(i)->IsNameOneOf("layername", "layerno")) return false;
    return FindChildWith(m_Doc, "Layer", arg(1), n == 2 ? arg(2) : nullptr) && set(F::kLayer);
  }
  if (word->IsOneOf("RANGE::KeyFrame")) {
    return s == F::kLayer && n == 1 && FindInGroup(m_Doc, "KeyFrames", "KeyFrame", arg(1)) && set(F::kKeyFrame);
  }
  if (word->IsOneOf("RANGE::Tween")) {
    return s == F::kLayer && n <= 1 && FindInGroup(m_Doc, "Tweens", "Tween", n == 1 ? arg(1) : nullptr) &&
           set(F::kTween);
  }
  if (word->IsOneOf("RANGE::GuidedPoint")) return s == F::kLayer && into("GuidedPoint") && set(F::kGuidedPoint);
  if (word->IsOneOf("RANGE::ShapePoint")) return s == F::kLayer && into("ShapePoint") && set(F::kShapePoint);
  if (word->IsOneOf("RANGE::Sound")) return s == F::kLayer && into("sound") && set(F::kSound);
  if (word->IsOneOf("RANGE::Element")) {
    return s == F::kLayer && n == 2 && FindInGroup(m_Doc, "Elements", "Element", arg(1), arg(2)) &&
           set(F::kElement);
  }
  if (word->IsOneOf("RANGE::ElementType")) {
    if (s != F::kElement) return false;
    // Read before going down, because the attribute belongs to the current child, which IntoElem
    // changes. Its value is the tag to enter: elementType="text" leads into the text child.
    const std::string type = m_Doc.GetChildAttrib("elementType");
    return into(type.c_str()) && set(F::kElementType);
  }
  if (word->IsOneOf("RANGE::Symbol")) {
    return s == F::kElement && m_Doc.GetChildAttrib("elementType") == "instance" && into("instance") &&
           into("symbol") && set(F::kSymbol);
  }
  if (word->IsOneOf("RANGE::TextAttr")) return s == F::kElementType && into("textAttr") && set(F::kTextAttr);
  if (word->IsOneOf("RANGE::Fill")) return s == F::kElementType && into("fill") && set(F::kFill);
  if (word->IsOneOf("RANGE::Stroke")) return s == F::kElementType && into("Stroke") && set(F::kStroke);
  if (word->IsOneOf("RANGE::Item")) {
    if (s != F::kLibrary || n != 1 || !m_Doc.IntoElem()) return false;
    const CRuleScriptToken* a = arg(1);
    // The argument's name is used as a child tag, so an item can be picked by itemType as well as
    // by name. The loop needs ReadChildText to leave the cursor on the Item it was reading.
    while (m_Doc.FindChildElem("Item")) {
      std::string text;
      if (ReadChildText(m_Doc, a->GetName().c_str(), text) && text == a->GetValue()) return set(F::kItem);
    }
    return false;
  }
  return true;  // an unknown scope word is passed over
}

double CFlashGrader::RunCheck(const CRuleScriptToken* word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  using F = FlashScope;
  const F s = m_Scope;
  auto in = [&](std::initializer_list<F> states) {
    for (F state : states)
      if (s == state) return true;
    return false;
  };
  auto properties = [&](std::initializer_list<F> states) {
    return in(states) ? CheckChildProperties(line, word, m_Doc) : 0.0;
  };
  if (word->IsOneOf("flashsetting")) return properties({F::kDocument});
  if (word->IsOneOf("code")) return s == F::kCodeAction ? CheckObjectCode(line, word, m_Code, m_Object) : 0.0;
  // The state picks the check here, not the word: textsetting on a layer compares layer attributes
  // just as exist does.
  if (word->IsOneOf("exist", "textsetting", "itemattr")) {
    if (s == F::kDocument) return CheckFileBesideDocument(line, word, m_Doc);
    if (s == F::kLayer) return CheckLayerAttributes(line, word, m_Doc);
    return properties({F::kElementType, F::kItem});
  }
  if (word->IsOneOf("TweenEffect")) return properties({F::kTween});
  if (word->IsOneOf("soundEffect")) return properties({F::kSound});
  // The words in such a list are interchangeable: fillsetting is also accepted on a Stroke
  // element.
  if (word->IsOneOf("textattr", "strokesetting", "fillsetting")) return properties({F::kTextAttr, F::kFill, F::kStroke});
  if (word->IsOneOf("elementattr", "symbolattr")) return properties({F::kElement, F::kSymbol});
  if (word->IsOneOf("guided")) return s == F::kGuidedPoint ? CheckMotionGuide(line, word, m_Doc) : 0.0;
  if (word->IsOneOf("shapetype")) return s == F::kShapePoint ? CheckShapeKind(line, word, m_Doc) : 0.0;
  if (word->IsOneOf("shapepath")) return s == F::kElement ? CheckShapePath(line, word, m_Doc) : 0.0;
  if (word->IsOneOf("centerloc")) return s == F::kElement ? CheckMatrixValues(line, word, m_Doc) : 0.0;
  if (word->IsOneOf("elementloc")) return s == F::kElement ? CheckElementLocation(line, word, m_Doc) : 0.0;
  if (word->IsOneOf("framesetting")) return properties({F::kKeyFrame});
  // An unknown check word scores nothing, whereas an unknown scope word is passed over.
  return 0.0;
}

}  // namespace kindral
