// Where a layer's pixels are not transparent: the bounds of the non-zero
// samples of its transparency channel, decoded a row at a time (raw or
// PackBits (RLE) data, 8, 16 or 32 bits a sample), as the editor reports a
// layer's bounds.
#pragma once

#include <array>
#include <cstdint>

#include "platform/automation/photoshop_psd_source.h"

namespace platform::automation::photoshop {

enum class OpaqueArea {
  kBounds,      // bounds holds left, top, right (exclusive), bottom (exclusive)
  kEmpty,       // every sample is zero
  kUnreadable,  // unknown compression or depth, or data that does not decode
};

// The channel's data (its compression word first) at offset, length bytes,
// of a width × height layer.
OpaqueArea OpaqueBounds(PsdSource& source, uint64_t offset, uint64_t length, uint32_t width, uint32_t height,
                        int depth, std::array<int64_t, 4>& bounds);

}  // namespace platform::automation::photoshop
