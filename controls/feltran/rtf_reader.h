// The editor's RTF reader: RTF bytes into a QTextDocument at a cursor.
//
// Reads what RichEdit, Word and LibreOffice write: code pages (\ansicpg,
// \fcharset; GBK through \'hh pairs), \uN with \ucN fallbacks, the font and
// colour tables, character formats (font, size, bold, italic, underline,
// strike, colour, highlight, super/subscript, \up/\dn; the font and size
// of double-byte text after \dbch: \af, \afs), paragraph formats
// (alignment, indents, spacing, tab stops, bullets), tables (\trowd \cellx
// \cell \row; tables in cells by \itap, \nestcell, \nestrow and
// \nesttableprops, the \nonesttables text left out; cells merged by
// \clmgf/\clmrg, \clvmgf/\clvmrg and by edges that span several grid
// lines, the grid being every row's edges), pictures (\pict: PNG, JPEG and
// DIB; other kinds become a grey placeholder) and ignorable {\*...} groups. Font tables that appear again
// inside the body (as joined texts carry them) are read as tables, never as
// text, and replace the table before from where they stand. A paragraph
// mark right before a table adds no empty paragraph.
//
// Bad input never stops the read: unbalanced braces, a \bin past the end, a
// cut \'hh or very deep nesting give a best-effort document and a warning.
// A text that does not begin with "{\rtf" is inserted as plain text.
#pragma once

#include <string>
#include <string_view>

class QTextCursor;

namespace feltran::rtf {

struct ReadResult {
  bool wasRtf = true;   // false: inserted as plain text
  std::string warning;  // empty when the RTF was well formed
  // The table rows that merging cells went over, all merges together (a
  // merge goes over every row it covers): linear in the rows read.
  long long mergeRows = 0;
};

// Inserts the RTF at the cursor (replacing its selection) and leaves the
// cursor after what it inserted. Text that is not Unicode is taken in the
// code page the RTF names (936 = GBK, 1252 and Latin-1 otherwise).
ReadResult Read(std::string_view rtf, QTextCursor& cursor);

// The user property of a character format that keeps the raised or
// lowered offset of the baseline in twips (\up and \dn in half points).
inline constexpr int kOffsetProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1

// Twips per pixel of the document (the screen of 96 pixels per inch).
inline constexpr double kTwipsPerPixel = 15.0;

// Table cell edges and widths are kept within 22 inches, the widest page
// Word lays out; larger values in a file are taken as that.
inline constexpr int kMaxTableTwips = 31680;

}  // namespace feltran::rtf
