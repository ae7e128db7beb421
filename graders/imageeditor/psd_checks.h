// The checks of the image-editor grader's commands. Each returns the
// fraction of the command's arguments that were met (the dispatcher caps it
// at 1.0, full marks for the line, and multiplies it by the line's weight)
// and may set the state's error codes. A check may count an item more than
// once and come out above 1.0; the cap is the line's, in one place.
//
// Arguments are the command token's parenthesised arguments, recognised by
// their name part without regard to case; an argument with a name no check
// knows counts in the denominator and is never met. A command without
// arguments is met (1.0) unless the check says otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/rules/rule_script_token.h"
#include "graders/imageeditor/psd_grading_state.h"
#include "graders/imageeditor/psd_step_list.h"

namespace lumbrel {

using Token = foundation::CRuleScriptToken;

// The command's argument count (0 when it has none), argument k (from 1),
// and all its arguments in order.
int ArgumentCount(const PsdGradingState& state, const Token& command);
const Token* ArgumentAt(const PsdGradingState& state, const Token& command, int k);
std::vector<const Token*> Arguments(const PsdGradingState& state, const Token& command);

// Operations on the answer file, from the rebuilt operation history.
double CheckOperateFile(PsdGradingState& state, const Token& command);
double CheckOperation(PsdGradingState& state, const Token& command, const std::string& operationName);
double ScoreOperationEntry(PsdGradingState& state, const Token& command, const std::string& sessionText, int entry);
bool MatchSelectionBounds(std::string_view numbers, std::string_view entryText);
double AbsDifference(double a, double b);

// The open document and its layers, through automation.
double CheckDocumentInfo(PsdGradingState& state, const ps::Document& document, const Token& command);
double SaveAsJpegTest(PsdGradingState& state, const ps::Document& document, const Token& command);
double CheckLayerText(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command);
double CheckLinkedLayers(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command);
double CheckLayerProperty(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command);
double CheckLayerPosition(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command);
// The editor's font names as rules name them ("SimHei" is "黑体").
std::string RuleFontName(std::string_view editorFont);

// Foreground and background colours: live, and as the record last set them.
double CheckForegroundColor(PsdGradingState& state, const Token& command);
double CheckBackgroundColor(PsdGradingState& state, const Token& command);
double CheckLoggedForegroundColor(PsdGradingState& state, const Token& command);
double CheckLoggedBackgroundColor(PsdGradingState& state, const Token& command);

// Layer effects, from the record.
double CheckLayerStyle(PsdGradingState& state, const Token& command, const std::string& locator);

// The shared steps of the checks that read the record.
struct HistoryCopy {
  bool opened = false;
  std::string text;
};
// Copies the record (m_RecordPath, P_R.txt in the parent of the answer
// folder when still empty) over COPY_R.txt in the answer folder and reads
// the copy.
HistoryCopy ReadHistoryCopy(PsdGradingState& state);
// The saved steps of every session of the answer file, in record order.
CPsdStepList CollectSavedSteps(PsdGradingState& state, std::string_view log);
CPsdStepList LayerSteps(const CPsdStepList& saved, std::string_view locator);
std::string LastStepWithTitle(const CPsdStepList& list, std::string_view label);
std::string ValueAfterLabel(std::string_view text, std::string_view label);
bool FlagMarker(std::string_view text, std::string_view marker, std::string_view value);

// Adjustments.
double CheckHueAndSaturation(PsdGradingState& state, const Token& command);
double CheckBrightAndContrast(PsdGradingState& state, const Token& command);
double CheckLevels(PsdGradingState& state, const Token& command);
// Painting and fill tools.
double CheckLayerMask(PsdGradingState& state, const Token& command, const std::string& locator);
double CheckGradient(PsdGradingState& state, const Token& command, const std::string& locator);
double CheckPaintBucket(PsdGradingState& state, const Token& command, const std::string& locator);
double CheckCloneStamp(PsdGradingState& state, const Token& command, const std::string& locator);
// Text and shape tools.
double CheckFontMask(PsdGradingState& state, const Token& command, const std::string& locator);
double CheckPolygon(PsdGradingState& state, const Token& command);
// Selections, operations and keywords.
double CheckFeather(PsdGradingState& state, const Token& command, const std::string& locator);
double CheckLayerKeyWord(PsdGradingState& state, const Token& command, const std::string& locator);
double CheckKeyWord(PsdGradingState& state, const Token& command);

}  // namespace lumbrel
