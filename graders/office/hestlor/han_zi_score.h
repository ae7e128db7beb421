// The character-overlap score of two texts: how many characters of the
// standard occur in the answer, regardless of order (each answer character
// used once), divided by the longer of the two lengths. A byte of 128 or
// above and the byte after it are one character.
#pragma once

namespace hestlor {

// Characters of the text; a lead byte at the very end counts as one.
int GetHanZiLen(const char* text);
// The score of two texts as they are, 0..1; 0 when either is empty.
double MarkMyHanZi(const char* standard, const char* answer);
// Both texts normalised first (blanks, line breaks, tabs, double quotes
// and other control bytes dropped).
double MarkHanZi(const char* standard, const char* answer);

}  // namespace hestlor
