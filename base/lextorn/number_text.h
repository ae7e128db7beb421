// Numbers written in rule texts, read the way the C library's atol and atof
// read them: leading white space skipped, reading stops at the first
// character that cannot continue the number, no number gives 0.
//
// Integers are 32-bit and saturate at the int32_t limits. Reals are decimal
// only ("inf", "nan" and hexadecimal forms are no numbers) and do not depend
// on the process locale.
#pragma once

#include <cstdint>

namespace lextorn {

int32_t ReadLong(const char* text);  // null gives 0
double ReadReal(const char* text);   // null gives 0

}  // namespace lextorn
