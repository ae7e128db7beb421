// The form file as Calvone's scopes see it: the searchable form text, the
// code text the script check runs, and the sections cut out of the form
// text (an event procedure, a control block, one row).
//
// The form text is the file's text with every blank and double quote
// removed and ASCII letters upper-cased (GBK-aware), so every search in it
// is case- and blank-insensitive on the file side. Searches find the first
// occurrence and never start inside a double-byte character.
#pragma once

#include <string>
#include <string_view>

namespace calvone {

// The searchable form of a file's text.
std::string MakeFormText(std::string_view fileText);
// The same, made in the file's own text (it only shrinks), so that a big
// file is held once.
void MakeFormTextInPlace(std::string& text);

// The code text of the unaltered file text: the body of the first event
// procedure (from the line feed after "Private Sub" to "End Sub"), from the
// line feed after its first "Dim" on. A missing "Private Sub" or "Dim"
// starts that search at the beginning; a missing "End Sub" (or one before
// the body) lets the body run to the end; no line feed gives "".
std::string CutCodeText(std::string_view fileText);
// The code text as a view into fileText.
std::string_view CodeTextOf(std::string_view fileText);

// The procedure whose header line ends with name (upper case, for example
// COMMAND1_CLICK()): from the last "SUB" before the name's first occurrence
// through the first "ENDSUB" after it; "" when the first occurrence does not
// end its line or a marker is missing.
std::string FindSubSection(std::string_view formText, std::string_view name);

// The control block named name: from the last "BEGIN" before the name's
// first occurrence through the first "END" followed by a carriage return
// (without it); "" as above.
std::string FindControlSection(std::string_view formText, std::string_view name);

// The n-th non-empty row of text (rows end with CR LF; a last row without
// one is never picked). n <= 0 gives true and an empty row; an empty text,
// or fewer than n line breaks, false.
bool PickRow(std::string text, int n, std::string& row);

}  // namespace calvone
