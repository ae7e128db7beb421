// The editor's RTF writer: a QTextDocument as RTF text (GBK world).
//
// The output begins "{\rtf1\ansi\ansicpg936\deff0..." and its first inner
// group is the font table, then the colour table: joined texts rely on
// that order. Characters GBK has are written as \uN followed by their GBK
// bytes as \'hh (\uc2, or \uc1 for single bytes), so both Unicode readers
// and GBK readers get the text; other characters as \uN?. Paragraphs,
// tables (\trowd \cellx \intbl \cell \row), bullets (\pn), tab stops and
// pictures (\pict\pngblip) are written in the forms the reader takes.
#pragma once

#include <string>

class QTextDocument;

namespace feltran::rtf {

std::string Write(const QTextDocument& document);

}  // namespace feltran::rtf
