// One rule line: the scope chain, then the command.
#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_history_log.h"
#include "graders/imageeditor/psd_messages.h"
#include "graders/imageeditor/psd_paths.h"
#include "graders/imageeditor/psd_text.h"
#include "platform/fs/fs.h"

namespace lumbrel {

// What one line found on its way; nothing of it outlives the line.
struct PsdGradingState::LineState {
  ps::ArtLayer layer;          // the layer RANGE::ArtLayer found
  bool hasLocator = false;     // the line has a RANGE::ArtLayer locator
  std::string locatorText;     // the locator token's text after its first "="
  std::string operationName;   // RANGE::Operation(name=...)
};

namespace {

// Compares the whole token without regard to ASCII case, so "ForeGroundColor" does not match
// "logForeGroundColor".
bool Is(const CRuleScriptToken& token, const char* word) { return EqualsNoCase(token.GetRawText(), word); }

template <class... Words>
bool IsOneOf(const CRuleScriptToken& token, Words... words) {
  return (Is(token, words) || ...);
}

}  // namespace

// Runs the current line and returns its score: the fraction RunCommand gives, times the line's
// weight. LineState starts fresh here, but m_Scope belongs to the grading state, so a line without
// scope words runs in the scope an earlier line left.
double PsdGradingState::DispatchPsdRule() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  LineState state;
  line.SetCursor(0);
  const CRuleScriptToken* token = line.Current();
  try {
    // Just the first seven characters are compared, in upper case, so "Range::OperateFile" enters
    // the loop too. A token without this prefix is taken as the command.
    while (token && Upper(std::string_view(token->GetRawText()).substr(0, 7)) == "RANGE::") {
      // The scope word has already noted its error or reported its message; the command is not run
      // and the line scores 0.
      if (ApplyScopeWord(*token, state) == Chain::kLineEnds) return 0;
      // With the arguments not skipped there is no command to reach, so the null token makes the
      // line score 0 below.
      if (!line.SkipArguments(token)) {
        token = nullptr;
        break;
      }
      token = line.Current();
      // A "->" leads on to the next scope word or the command. Anything else leaves the loop and
      // is itself run as the command.
      if (!token || token->GetRawText() != "->") break;
      token = line.Next();
    }
  } catch (...) {
    // A failure inside the chain ends it; the command runs in the scope
    // reached so far.
    token = line.Current();
  }
  if (!token) return 0;
  // No line scores above its full marks: a check that counts an item more
  // than once (a layer selected twice, a keyword line met twice) must not
  // make up for another line the candidate missed.
  double fraction = RunCommand(*token, state);
  if (fraction > 1.0) fraction = 1.0;
  // With weight 4, a fraction of 0.25 gives 1, and 1.5 is first cut to 1 and gives 4.
  return fraction * line.m_Weight;
}

// Applies one scope word. m_Scope moves just before kGoOn, once the word's conditions hold, so a
// word that ends the line leaves the scope as it found it. A word not known here goes on with the
// scope unchanged.
PsdGradingState::Chain PsdGradingState::ApplyScopeWord(const CRuleScriptToken& word, LineState& line) {
  // Needs the editor and document handles that StartSession fills, so an OpenFile line has to come
  // first.
  if (Is(word, "RANGE::Document")) {
    if (!m_App) {
      m_LineError = kCodeNoApplication;
      return Chain::kLineEnds;
    }
    if (!m_Document) {
      m_LineError = kCodeNoDocument;
      return Chain::kLineEnds;
    }
    m_Scope = PsdScopeDocument;
    return Chain::kGoOn;
  }
  // The refusal may come from CopyLog or from a failed Load under Range::OperateFile. It is kept
  // in the grading state, so it ends later lines that use this word too, not just the line that
  // met it.
  if (Is(word, "RANGE::PSDLog")) {
    if (m_LogState == kLogRefused) {
      ReportMessageText("open log file error or log file is blank!");
      return Chain::kLineEnds;
    }
    m_Scope = PsdScopeLog;
    return Chain::kGoOn;
  }
  if (Is(word, "RANGE::Operation")) {
    if (m_Scope != PsdScopeLog) {
      ReportMessageText("RANGE::Operation must follow with RANGE::PSDLog!");
      return Chain::kLineEnds;
    }
    // A missing argument sets the line's error code, while an argument of another name is reported
    // as a message; both end the line.
    const CRuleScriptToken* argument = m_CurrentLine->GetArgument(&word, 1);
    if (!argument) {
      m_LineError = kCodeBadOperation;
      return Chain::kLineEnds;
    }
    if (!argument->IsNameOneOf("name")) {
      ReportMessageText("the argv of the RANGE::Operation is wrong!");
      return Chain::kLineEnds;
    }
    line.operationName = argument->GetValue();
    m_Scope = PsdScopeOperation;
    return Chain::kGoOn;
  }
  if (Is(word, "Range::OperateFile")) {
    if (m_Scope != PsdScopeLog) {
      ReportMessageText("Range::OperateFile must follow with RANGE::PSDLog!");
      return Chain::kLineEnds;
    }
    // A negative count is taken as no arguments.
    int count = std::max(0, m_CurrentLine->GetArgumentCount(&word));
    for (int k = 1; k <= count; ++k) {
      const CRuleScriptToken* argument = m_CurrentLine->GetArgument(&word, k);
      if (!argument) continue;
      // Both names are kept in the grading state, so a name given on an earlier line still stands
      // when this line leaves it out.
      if (argument->IsNameOneOf("OpenImage")) m_OpenImageName = argument->GetValue();
      if (argument->IsNameOneOf("SaveImage")) m_SaveImageName = argument->GetValue();
    }
    if (m_OpenImageName.empty() || m_SaveImageName.empty()) {
      m_StopError = kCodeNoImageNames;
      return Chain::kLineEnds;
    }
    m_AnswerFolder = WithBackslash(m_AnswerFolder);
    CPsdHistoryLog log;
    // m_LogCopyPath is filled by CopyLog, so an OpenLog line must have run before this. A failed
    // load also refuses the log for later RANGE::PSDLog words.
    if (!log.Load(m_LogCopyPath, m_OpenImageName, m_SaveImageName, m_OperateDetail, m_AnswerFolder)) {
      m_LogState = kLogRefused;
      ReportMessageText("this subject didn't do or AdjustAlignment have something wrong !");
      return Chain::kLineEnds;
    }
    m_Scope = PsdScopeOperateFile;
    return Chain::kGoOn;
  }
  if (Is(word, "RANGE::Record")) {
    // Derived again at each use from the current answer folder and kept in the grading state,
    // where it outlasts this line. The scope changes only if the file is there.
    m_RecordPath = RecordPathFor(m_AnswerFolder);
    if (!platform::fs::Exists(m_RecordPath)) {
      m_LineError = kCodeNoRecord;
      return Chain::kLineEnds;
    }
    m_Scope = PsdScopeRecord;
    return Chain::kGoOn;
  }
  if (Is(word, "RANGE::ArtLayer")) return FindArtLayer(word, line);
  return Chain::kGoOn;
}

// Looks up the layer the locator names. A missing index is an error that ends the line, but a
// missing name goes on as PsdScopeLayerMissing, because NoExist and the commands that read the
// record can still work without the layer.
PsdGradingState::Chain PsdGradingState::FindArtLayer(const CRuleScriptToken& word, LineState& line) {
  // Success moves the scope on to the layer, so the next line that wants a layer has to begin at
  // RANGE::Document again.
  if (m_Scope != PsdScopeDocument) {
    ShowMessage("RANGE::ArtLayer需要从属于RANGE::Document");
    return Chain::kLineEnds;
  }
  m_CurrentLine->Next();
  const CRuleScriptToken* locator = m_CurrentLine->Next();  // past the "("
  (void)word;
  if (locator) {
    line.hasLocator = true;
    // Kept before the lookup, so the record checks have it even if no layer is found: "name=标题"
    // gives "标题", and a locator without "=" gives "".
    line.locatorText = After(locator->GetRawText(), "=");
  }
  // Failures thrown here or by Count() are not caught in this method; the catch in DispatchPsdRule
  // takes them, and the scope is still the document.
  ps::ArtLayers layers = m_Document.ArtLayers();
  if (!layers) {
    m_LineError = kCodeNoLayers;
    return Chain::kLineEnds;
  }
  if (locator && locator->IsNameOneOf("index")) {
    try {
      line.layer = layers.Item(ReadInt(locator->GetValue()));
    } catch (const platform::automation::Error&) {
      line.layer.Release();  // the editor has no layer of that number
    }
    if (!line.layer) {
      m_LineError = kCodeNoSuchLayer;
      return Chain::kLineEnds;
    }
    m_Scope = PsdScopeLayer;
    return Chain::kGoOn;
  }
  if (locator && locator->IsNameOneOf("name")) {
    // Layers are numbered from 1 and the first match wins, so of two layers with the same name the
    // lower number is used. Blanks around the editor's name are ignored: " 标题 " matches "标题".
    int count = layers.Count();
    for (int32_t k = 1; k <= count; ++k) {
      ps::ArtLayer layer = layers.Item(k);
      if (layer && Trim(layer.Name()) == locator->GetValue()) {
        line.layer = layer;
        m_Scope = PsdScopeLayer;
        return Chain::kGoOn;
      }
    }
    m_Scope = PsdScopeLayerMissing;
    return Chain::kGoOn;
  }
  ShowMessage("RANGE::ArtLayer必须具有定位标志");
  return Chain::kLineEnds;
}

// Checks that the scope suits the command, then returns the fraction of full marks. Setup commands
// return 0 because they earn nothing, and so does an unknown command. Within this method just the
// two log checks are guarded; what another check throws passes through DispatchPsdRule to its
// caller.
double PsdGradingState::RunCommand(const CRuleScriptToken& command, LineState& line) {
  if (IsOneOf(command, "OpenFile", "打开文件")) {
    StartSession();
    return 0;
  }
  if (Is(command, "OpenLog")) {
    CopyLog();
    return 0;
  }
  if (Is(command, "markOperateFile")) {
    if (m_Scope != PsdScopeOperateFile) {
      ReportMessageText("markOperateFile must follow with Range::Operation!");
      return 0;
    }
    try {
      return CheckOperateFile(*this, command);
    } catch (...) {
      m_LineError = kCodeOperateFileFailed;
      return 0;
    }
  }
  // The setting is stored for lines that follow. A missing value sets 0, as does a text that does
  // not start with a number.
  if (IsOneOf(command, "SetArgvRelativeScore", "SetTargetRangeRelativeScore")) {
    const CRuleScriptToken* value = m_CurrentLine->Next();
    int setting = value ? ReadInt(value->GetRawText()) : 0;
    (Is(command, "SetArgvRelativeScore") ? m_ArgvRelativeScore : m_TargetRangeRelativeScore) = setting;
    return 0;
  }
  if (Is(command, "MarkOperation")) {
    if (m_Scope != PsdScopeOperation) {
      ReportMessageText("MarkOperate must follow with Range::Operation!");
      return 0;
    }
    try {
      return CheckOperation(*this, command, line.operationName);
    } catch (...) {
      m_LineError = kCodeOperationFailed;
      return 0;
    }
  }
  // This list is the gate for the group, and the last return takes whatever is left, here Polygon.
  // A name added to the list needs its own branch above that return, or it would run as Polygon;
  // the layer groups below work the same way.
  if (IsOneOf(command, "KeyWord", "logForeGroundColor", "logBackGroundColor", "ForeGroundColor", "BackGroundColor",
              "Colororder", "BrightAndContrast", "HueAndSaturation", "Polygon")) {
    if (m_Scope != PsdScopeRecord) {
      ShowMessage("LayerFont必须从属于RANGE::Record");
      return 0;
    }
    if (Is(command, "KeyWord")) return CheckKeyWord(*this, command);
    if (Is(command, "logForeGroundColor")) return CheckLoggedForegroundColor(*this, command);
    if (Is(command, "logBackGroundColor")) return CheckLoggedBackgroundColor(*this, command);
    if (Is(command, "ForeGroundColor")) return CheckForegroundColor(*this, command);
    if (Is(command, "BackGroundColor")) return CheckBackgroundColor(*this, command);
    if (Is(command, "Colororder")) return CheckLevels(*this, command);
    if (Is(command, "BrightAndContrast")) return CheckBrightAndContrast(*this, command);
    if (Is(command, "HueAndSaturation")) return CheckHueAndSaturation(*this, command);
    return CheckPolygon(*this, command);
  }
  if (IsOneOf(command, "PSDInfo", "SaveJPG")) {
    if (m_Scope != PsdScopeDocument) {
      ShowMessage(Is(command, "PSDInfo") ? "LayerFont必须从属于Range::Document" : "SaveJPG必须从属于Range::Layer");
      return 0;
    }
    return Is(command, "PSDInfo") ? CheckDocumentInfo(*this, m_Document, command) : SaveAsJpegTest(*this, m_Document, command);
  }
  if (IsOneOf(command, "LayerText", "LinkedLayer", "LayerProperty", "LayerPosition")) {
    // A layer that was looked up by name and not found costs the marks without a message; a wrong
    // scope does get one.
    if (m_Scope == PsdScopeLayerMissing) return 0;
    // A layer command needs the layer its own line found: a scope left at
    // Layer by an earlier line has no layer here.
    if (m_Scope != PsdScopeLayer || !line.layer) {
      ShowMessage(Is(command, "LayerProperty")   ? "LayerProperty必须从属于Range::ArtLayer"
                  : Is(command, "LayerPosition") ? "LayerPosition必须从属于Range::ArtLayer"
                                                 : "LayerFont必须从属于Range::ArtLayer");
      return 0;
    }
    if (Is(command, "LayerText")) return CheckLayerText(*this, line.layer, command);
    if (Is(command, "LinkedLayer")) return CheckLinkedLayers(*this, line.layer, command);
    if (Is(command, "LayerProperty")) return CheckLayerProperty(*this, line.layer, command);
    return CheckLayerPosition(*this, line.layer, command);
  }
  if (IsOneOf(command, "LayerStyle", "Feather", "LayerKeyWord", "Stamp", "LayerMask", "FontMask", "Brush", "Gradient")) {
    // These read the record for the layer the line names, found or not.
    if ((m_Scope != PsdScopeLayer && m_Scope != PsdScopeLayerMissing) || !line.hasLocator) {
      ShowMessage("LayerStyle必须从属于Range::ArtLayer");
      return 0;
    }
    // These checks get the locator's text in place of a layer object, so they can run for a layer
    // that is no longer in the document.
    const std::string& locator = line.locatorText;
    if (Is(command, "LayerStyle")) return CheckLayerStyle(*this, command, locator);
    if (Is(command, "Feather")) return CheckFeather(*this, command, locator);
    if (Is(command, "LayerKeyWord")) return CheckLayerKeyWord(*this, command, locator);
    if (Is(command, "Stamp")) return CheckCloneStamp(*this, command, locator);
    if (Is(command, "LayerMask")) return CheckLayerMask(*this, command, locator);
    if (Is(command, "FontMask")) return CheckFontMask(*this, command, locator);
    if (Is(command, "Brush")) return CheckPaintBucket(*this, command, locator);
    return CheckGradient(*this, command, locator);
  }
  // Wants a layer found by this very line, not just a scope left over from an earlier one.
  if (Is(command, "Exist")) return m_Scope == PsdScopeLayer && line.layer ? 1.0 : 0.0;
  // Only a lookup by name can lead to this scope; a missing index has already ended the line.
  if (Is(command, "NoExist")) return m_Scope == PsdScopeLayerMissing ? 1.0 : 0.0;
  return 0;
}

}  // namespace lumbrel
