// The editor's RTF writer: a QTextDocument as RTF text (GBK world).
//
// The output begins "{\rtf1\ansi\ansicpg936\deff0..." and its first inner
// group is the font table, then the colour table: joined texts rely on
// that order. As RichEdit does on a GBK system, characters GBK has are
// written as their two bytes (\'hh\'hh) in fonts of charset 134 (GB2312);
// other characters as \uN with "?" for readers without Unicode. Paragraphs,
// tables (\trowd \cellx \intbl \cell \row), bullets (\pn), tab stops and
// pictures (\pict\pngblip) are written in the forms the reader takes.
#pragma once

#include <string>

class QTextDocument;

namespace feltran::rtf {

std::string Write(const QTextDocument& document);

}  // namespace feltran::rtf
