// Small GBK text helpers of the graders' rule code, under the names the
// graders and the dispatcher call them by. Each is the one shared routine:
// the GBK scanning of platform/text and the rule-text readers of the
// foundation.
//
// Texts are GBK: a lead byte (0x81..0xFE) and the byte after it are one
// character, so a trail byte that looks like ASCII ('[', ']', '@', '\',
// letters) never starts a match or an escape here.
#pragma once

#include "foundation/text/number_format.h"
#include "foundation/text/value_text.h"
#include "platform/text/gbk_scan.h"

namespace grading {

// FindText(text, part, from = 0): the first character position at or after
// from where part occurs; npos when it does not. An empty part occurs at
// from.
using platform::text::FindText;

// EndsWithNoCase(text, tail): the text ends with tail (ASCII letters
// without regard to case) and the tail begins on a character of the text.
using platform::text::EndsWithNoCase;

// ParseLong(text): the integer at the start of text as atol reads it (white
// space skipped, optional sign, digits up to the first other character, 0
// when none), saturated to the 32-bit range.
using foundation::ParseLong;

// UnescapeValueText(text): a rule value text as plain text: one pair of
// enclosing double quotes removed, then \r, \n, \" and \\ resolved in one
// pass from the left (other backslashes stay), so that every escaped text
// reads back whole.
using foundation::UnescapeValueText;

}  // namespace grading
