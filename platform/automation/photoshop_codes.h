// Dispatch ids of the image editor's automation members, by the
// four-character codes its type library gives them. Members of the same
// code on different classes (a layer's and a document's 'pnam') share it.
#pragma once

#include "platform/automation/object.h"

namespace platform::automation::photoshop::code {

// Application
inline constexpr DispId kVersion = FourCC("vers");
inline constexpr DispId kUserVisible = FourCC("pUVs");
inline constexpr DispId kOpen = FourCC("PsCO");
inline constexpr DispId kDocuments = FourCC("docu");
inline constexpr DispId kQuit = FourCC("quit");
inline constexpr DispId kForegroundColor = FourCC("fgCc");
inline constexpr DispId kBackgroundColor = FourCC("bgCc");
inline constexpr DispId kPreferences = FourCC("pref");
// Preferences
inline constexpr DispId kRulerUnits = FourCC("RlrU");
// Collections (documents, layers)
inline constexpr DispId kCount = FourCC("cnte");
inline constexpr DispId kItem = kDispIdValue;
// Document
inline constexpr DispId kHeight = FourCC("Hght");
inline constexpr DispId kWidth = FourCC("Wdth");
inline constexpr DispId kLayers = FourCC("cLyr");
inline constexpr DispId kArtLayers = FourCC("cCLr");
inline constexpr DispId kLayerSets = FourCC("cLSt");  // also a layer set's
inline constexpr DispId kSaveAs = FourCC("SvAs");
inline constexpr DispId kName = FourCC("pnam");
inline constexpr DispId kResolution = FourCC("Rslt");
// ArtLayer
inline constexpr DispId kKind = FourCC("Kind");
inline constexpr DispId kTextItem = FourCC("pLrT");
inline constexpr DispId kFillOpacity = FourCC("FOpc");
inline constexpr DispId kOpacity = FourCC("Opct");
inline constexpr DispId kBlendMode = FourCC("BlMd");
inline constexpr DispId kVisible = FourCC("pVSb");
inline constexpr DispId kLinkedLayers = FourCC("Lked");
inline constexpr DispId kBounds = FourCC("Bnds");
// TextItem
inline constexpr DispId kFont = FourCC("cFnt");
inline constexpr DispId kSize = FourCC("ptsz");
inline constexpr DispId kContents = FourCC("pcnt");
inline constexpr DispId kTextColor = FourCC("TClC");
// SolidColor and RGBColor
inline constexpr DispId kRgb = FourCC("cRGv");
inline constexpr DispId kRed = FourCC("pRRv");
inline constexpr DispId kGreen = FourCC("pRGv");
inline constexpr DispId kBlue = FourCC("pRBv");
// JPEGSaveOptions
inline constexpr DispId kEmbedColorProfile = FourCC("pSEP");
inline constexpr DispId kFormatOptions = FourCC("JPOp");
inline constexpr DispId kMatte = FourCC("Mtte");
inline constexpr DispId kQuality = FourCC("Qlty");

}  // namespace platform::automation::photoshop::code
