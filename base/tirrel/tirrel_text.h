// Small text helpers shared by Tirrel's classes (not exported): printf-style
// formatting, pointers printed as the Dump formats show them, the dump
// routine (optional message box, pooled copy) and GBK byte tests.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/text/blank_text.h"

namespace tirrel {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Upper-case hexadecimal, zero-padded to the pointer's width.
std::string PointerText(const void* p);
// Shows the text in a message box when show is true; returns a copy from
// the library-wide pool.
const char* PooledDump(const std::string& text, bool show);

using platform::text::IsBlankByte;
inline bool IsHighByte(unsigned char c) { return (c & 0x80) != 0; }
// The full-width blank A1 A1 starts at p (p[0] non-zero is checked first).
inline bool IsWideBlank(const char* p) {
  return static_cast<unsigned char>(p[0]) == 0xA1 && static_cast<unsigned char>(p[1]) == 0xA1;
}

}  // namespace tirrel
