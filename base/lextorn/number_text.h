// Numbers written in rule texts, read the way the C library's atol and atof
// read them: leading white space skipped, reading stops at the first
// character that cannot continue the number, no number (or a null text)
// gives 0.
//
// Integers are 32-bit and saturate at the int32_t limits. Reals are decimal
// only ("inf", "nan" and hexadecimal forms are no numbers) and do not depend
// on the process locale.
#pragma once

#include <cstdint>

#include "foundation/text/number_format.h"

namespace lextorn {

inline int32_t ReadLong(const char* text) { return text ? foundation::ParseLong(text) : 0; }
inline double ReadReal(const char* text) { return text ? foundation::ParseDecimal(text) : 0.0; }

}  // namespace lextorn
