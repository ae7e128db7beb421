// The rule text of a Paint question: the expected operation records.
//
// The text (already lower-cased by the caller) is a list of keyword=value
// pairs; "&" followed by a weight in percent starts each expected record:
//   &40; commandtype=ttool; commandid=id_toolline; xpos1=10; ...
// Tokenizer: "=" ends a keyword ("text" and "fonttype" make the next value a
// text, ended by "," or ";" — a blank still ends a value); "&" ends the
// keyword "&"; a blank, "," or ";" ends a value (digits only: a number;
// starting with a non-digit: a name; a digit then other characters: dropped);
// "openfile" followed by a blank takes the next value ended by ";" as a
// text; CR and LF drop what was gathered; a value left at the end is lost.
// Names that are rule constants become their numbers. Values fill the
// current keyword's field of the current record (nothing before the first
// "&"); numbers as atoi reads them; "bold" stores 700 for non-zero, "italic"
// and "underline" 1; texts keep at most 127 bytes, face names 31. The last
// record is kept only when the text's last item is a value. The records'
// colours are mapped to palette positions.
#pragma once

#include <string_view>

#include "graders/media/paivel/paint_record.h"

namespace paivel {

void ParsePaintRuleText(std::string_view text, PaintRecordList& records);

}  // namespace paivel
