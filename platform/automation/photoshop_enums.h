// The image editor's enumerations that its automation members use: layer
// kinds, blend modes and ruler units, numbered as the editor numbers them.
#pragma once

#include <cstdint>

namespace platform::automation::photoshop {

// The editor's layer kinds (PsLayerKind).
enum : int32_t { kNormalLayer = 1, kTextLayer = 2 };
// The editor's blend modes (PsBlendMode): 2 normal ... 23 luminosity.
enum : int32_t {
  kBlendPassThrough = 1,
  kBlendNormal = 2,
  kBlendDissolve = 3,
  kBlendDarken = 4,
  kBlendMultiply = 5,
  kBlendColorBurn = 6,
  kBlendLinearBurn = 7,
  kBlendLighten = 8,
  kBlendScreen = 9,
  kBlendColorDodge = 10,
  kBlendLinearDodge = 11,
  kBlendOverlay = 12,
  kBlendSoftLight = 13,
  kBlendHardLight = 14,
  kBlendVividLight = 15,
  kBlendLinearLight = 16,
  kBlendPinLight = 17,
  kBlendDifference = 18,
  kBlendExclusion = 19,
  kBlendHue = 20,
  kBlendSaturation = 21,
  kBlendColor = 22,
  kBlendLuminosity = 23,
  kBlendHardMix = 26,
  kBlendLighterColor = 27,
  kBlendDarkerColor = 28,
  kBlendSubtract = 29,
  kBlendDivide = 30,
};
// Ruler units (PsUnits).
enum : int32_t { kUnitPixels = 1, kUnitInches = 2, kUnitCentimeters = 3, kUnitMillimeters = 4, kUnitPoints = 5 };

}  // namespace platform::automation::photoshop
