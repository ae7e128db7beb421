// Lettered sections of a question or rule text.
//
// A section begins with a marker "&&", one key character, "&&". The rest of
// the marker's line and the line breaks after it are passed over; the
// section's text runs to the next marker (line breaks before it included)
// or to the end. Text before the first marker belongs to no section. At
// most 32 sections are kept: the 32nd ends at a 33rd marker and the rest of
// the text is ignored. A key may occur more than once; FindItem returns the
// first such section.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class CSectionText {
 public:
  static constexpr int kMaxSections = 32;

  CSectionText() = default;
  virtual ~CSectionText() = default;
  CSectionText(const CSectionText& other);
  CSectionText& operator=(const CSectionText& other);

  void Clear();
  // Replaces the contents with the sections of text (null: none).
  void SetText(const char* text);
  // As SetText, except that a marker with the key 'H' starts no section:
  // "&&H&&" stays in the text of the section that holds it (the graders
  // split their rule texts this way).
  void SetRuleText(const char* text);
  // The text of the first section with that key; "" when there is none. The
  // pointer stays valid until the next SetText, SetRuleText or Clear.
  const char* FindItem(char key) const;
  int GetCount() const { return m_Count; }

  // Where the sections of text begin: the first "&&" from which fewer than
  // six characters remain, or which is followed by one character and "&&".
  // nullopt when no "&&" qualifies.
  static std::optional<size_t> FirstMarkerPosition(std::string_view text);

 private:
  struct Entry {
    char key = 0;
    size_t start = 0;  // offset into m_Copy; unused while key is 0
  };
  void Split(const char* text, bool keepHMarkers);

  int m_Count = 0;
  std::string m_Copy;  // from the first marker on, cut by NULs
  std::array<Entry, kMaxSections> m_Entries{};
};

}  // namespace foundation
