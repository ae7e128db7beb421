// Where a layer's pixels are not transparent: the bounds of the non-zero
// samples of its transparency channel, read a row at a time (raw or
// PackBits (RLE) data, 8, 16 or 32 bits a sample), as the editor reports a
// layer's bounds.
//
// The work is bounded by the channel's bytes, not by the samples they
// stand for: raw rows are scanned for their first and last non-zero byte
// (rows in a hole of a sparse file passed over unread), PackBits rows run
// by run without being expanded. A layer wider or taller
// than a PSD side may be (kMaxSide), or an RLE row longer than any row of
// its width packs to, is not decoded.
#pragma once

#include <array>
#include <cstdint>

#include "platform/automation/photoshop_psd_source.h"

namespace platform::automation::photoshop {

// The longest side of a PSD (version 1) document, and of a layer in it.
constexpr uint32_t kMaxSide = 30000;

enum class OpaqueArea {
  kBounds,      // bounds holds left, top, right (exclusive), bottom (exclusive)
  kEmpty,       // every sample is zero
  kUnreadable,  // unknown compression or depth, a size beyond the format, or data that does not decode
};

// The channel's data (its compression word first) at offset, length bytes,
// of a width × height layer.
OpaqueArea OpaqueBounds(PsdSource& source, uint64_t offset, uint64_t length, uint32_t width, uint32_t height,
                        int depth, std::array<int64_t, 4>& bounds);

}  // namespace platform::automation::photoshop
