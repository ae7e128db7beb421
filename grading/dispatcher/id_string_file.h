// The ID string file ("IDSF"): 32-bit IDs mapped to texts. The fill-in
// answers of a paper live in one, hllstbin.Dat in the exam folder: each
// blank's accepted answers under the blank's ID, the candidate's text under
// the ID + 1000.
//
// Layout, integers int32 little-endian:
//   0    "IDSF"                 4   reserved, 0
//   8    title "ID String File", 32 bytes NUL-padded
//   40   scramble key: 0 = plain, else its low byte XORs every byte from 44 on
//   44   entry count N          48  entry table offset (120)
//   52   text area offset (120 + 12 N + 12)
//   56   first tag, 88 second tag (31 characters at most, NUL-padded)
//   120  N entries {ID, text offset from the text area, length with its NUL}
//   then 12 zero bytes, the texts (NUL-terminated, in entry order), 12 zero
//   bytes. A new file is the 120-byte header alone (N = 0, both offsets 120).
// Every save scrambles the file with a new random key that has the bits 0x14
// set. Load checks the header and every entry against the file's size and
// refuses a file whose table or texts leave it.
//
// Opens clear the file's attributes first and retry a sharing conflict every
// 50 ms for at most two seconds; a saved file is left hidden and read-only.
// Failures are false / null / "" with a message box when show messages is
// set. Not thread-safe: one marking at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/fs.h"

namespace quillon {

class CIdStringFile {
 public:
  static constexpr size_t kHeaderSize = 120;
  static constexpr size_t kTagWidth = 32;
  static constexpr const char* kDefaultName = "HLTKTEXT.TTS";

  explicit CIdStringFile(bool showMessages = true);
  virtual ~CIdStringFile() = default;
  CIdStringFile(const CIdStringFile&) = delete;
  CIdStringFile& operator=(const CIdStringFile&) = delete;

  // fileName null means kDefaultName; names are expanded to full paths.
  // Replaces the list and the header with the file's.
  bool Load(const char* fileName);
  // Writes the list and the header over an existing file; false without a
  // message when nothing was loaded or created into this object.
  bool Save(const char* fileName);
  // Creates or truncates the file with an empty header.
  bool CreateEmpty(const char* fileName);

  // Adds or replaces an entry (ID 0 stores nothing and gives null); the
  // stored text as Lookup gives it. A null text stores "".
  const char* SetString(int32_t id, const char* text);
  // The entry's text ("" when the ID is absent), valid until the next call.
  const char* Lookup(int32_t id);
  // The count after removing the entry at index; nothing happens for an
  // index outside 0 .. count - 1.
  int RemoveAt(int index);
  void RemoveId(int32_t id);
  bool Reserve(int capacity);
  int GetCount() const { return m_Count; }
  int GetCapacity() const { return m_Capacity; }

  // The two tag texts of the header, each cut to 31 characters.
  void SetTags(const char* first, const char* second);
  bool MatchTags(const char* first, const char* second) const;

  // "Count=%d Limit=%d" and up to 250 entries, shown in a message box
  // whatever show messages is; also returned.
  std::string Dump();

  bool m_ShowMessages;

 private:
  struct Entry {
    int32_t id = 0;
    std::string text;
  };
  enum class OpenMode { kRead, kSave, kCreate };

  bool OpenFile(const std::string& path, OpenMode mode, platform::fs::File& file);
  void Report(const std::string& text) const;
  void ClearList();
  int FindIndex(int32_t id) const;

  std::vector<Entry> m_Entries;  // m_Count entries in use
  int m_Count = 0;
  int m_Capacity = 0;
  std::array<uint8_t, kHeaderSize> m_Header{};
  std::string m_ReturnText;
};

// Over the process-wide instance (messages on). Every call loads the file
// again. "" when the file cannot be loaded.
std::string IdStringLookup(const char* fileName, int32_t id);
// Load, SetString, Save: the stored text, or null when the load or the save
// fails.
const char* IdStringSet(const char* fileName, int32_t id, const char* text);
CIdStringFile& IdStringInstance();

// The process-wide sequence counter.
void ResetSequence();
int32_t NextSequence();

}  // namespace quillon
