// The editor's RTF writer: a QTextDocument as RTF text (GBK world).
//
// The output begins "{\rtf1\ansi\ansicpg936\deff0..." and its first inner
// group is the font table, then the colour table: joined texts rely on
// that order. Fonts are of charset 134 (GB2312), their names in GBK bytes;
// characters beyond ASCII are written as \uN with the fallback \'3f.
// Paragraphs, tables (\trowd \cellx \intbl \cell \row; merged cells as one
// wide cell and \clvmgf/\clvmrg; a table inside a cell as a nested table:
// \itapN paragraphs, \nestcell, {\*\nesttableprops ...\nestrow} and
// {\nonesttables\par}, its edges measured from the cell's left),
// bullets (\pn), tab stops and pictures (\pict\pngblip) are written in the
// forms the reader takes, each run in a group of its own: forms that
// LibreOffice and unrtf read as the reader does.
#pragma once

#include <string>

class QTextDocument;

namespace feltran::rtf {

std::string Write(const QTextDocument& document);

}  // namespace feltran::rtf
