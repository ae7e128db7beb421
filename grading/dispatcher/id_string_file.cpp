/*
 * Keeps texts keyed by a 32-bit ID in memory and moves them to and from one scrambled file. Load
 * unscrambles and checks a whole image, then feeds each entry through SetString; Save lays the
 * list out again, scrambles it with a new key and swaps the file. Save needs m_Header to carry the
 * magic and a zero key field, which a successful Load or CreateEmpty provides. SetString and
 * Lookup hand out a pointer into the one m_ReturnText, so a result must be used or copied before
 * the next such call. The free functions at the end run the same steps on one process-wide object.
 */
#include "grading/dispatcher/id_string_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include "foundation/paper/paper_records.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace quillon {

namespace fs = platform::fs;

namespace {

constexpr char kMagic[4] = {'I', 'D', 'S', 'F'};
constexpr const char* kTitle = "ID String File";
constexpr size_t kKeyOffset = 40;
constexpr size_t kCountOffset = 44;
constexpr size_t kTableOffsetField = 48;
constexpr size_t kTextOffsetField = 52;
constexpr size_t kFirstTagOffset = 56;
constexpr size_t kSecondTagOffset = 88;
constexpr size_t kEntrySize = 12;
constexpr size_t kGapSize = 12;
constexpr size_t kMaxFullPath = 1024;
constexpr int kDumpLimit = 250;
constexpr int kGrowBy = 25;
constexpr int kMinCapacity = 10;
// A file another process holds is waited for, but never for ever.
constexpr int kOpenAttempts = 40;
constexpr uint32_t kOpenRetryMs = 50;

// The key of a new save: random, never 0.
uint8_t NewKey() {
  // Seeded once, on the first call; later keys are further draws from the same sequence.
  static std::mt19937 generator(
      static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  // The OR keeps the key from being 0, which Load takes as "not scrambled": a draw of 0x00 becomes
  // 0x14, and 0xE3 becomes 0xF7. Six bits stay free, so there are 64 possible keys.
  return static_cast<uint8_t>(generator() & 0xFF) | 0x14;
}

// Falls back to the name as given when it cannot be expanded or its full form is longer than
// kMaxFullPath.
std::string FullName(const char* fileName) {
  std::string name = fileName ? fileName : CIdStringFile::kDefaultName;
  std::optional<std::string> full = fs::FullPath(name);
  if (full && full->size() <= kMaxFullPath) return *full;
  return name;
}

// Leaves the magic, the title and the key field plain, so Load can read the key before it undoes
// the rest. Load and Save make the same call, because applying an XOR twice restores the bytes.
void Scramble(uint8_t* image, size_t size, uint8_t key) {
  if (size > kCountOffset) foundation::ScrambleBytes(image + kCountOffset, size - kCountOffset, key);
}

// The entry table and the texts lie inside the file.
bool EntriesFit(const std::vector<uint8_t>& image, size_t size) {
  // These reads reach up to byte 55, so the caller must have checked the header size first. The
  // values are widened to 64 bits so that the sums and the product below cannot overflow, even for
  // a count of 0x7FFFFFFF.
  const int64_t count = foundation::ReadInt32(&image[kCountOffset]);
  const int64_t table = foundation::ReadInt32(&image[kTableOffsetField]);
  const int64_t texts = foundation::ReadInt32(&image[kTextOffsetField]);
  const int64_t end = static_cast<int64_t>(size);
  if (count < 0 || table < 0 || texts < 0 || texts > end) return false;
  if (table + count * static_cast<int64_t>(kEntrySize) > end) return false;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* e = &image[static_cast<size_t>(table + i * static_cast<int64_t>(kEntrySize))];
    const int64_t offset = foundation::ReadInt32(e + 4);
    const int64_t length = foundation::ReadInt32(e + 8);
    // The offset is relative to the text area, and a length of 0 is refused because the length
    // includes the closing NUL. Whether that NUL is really there is not checked here; Load bounds
    // its scan by the length instead.
    if (offset < 0 || length < 1 || texts + offset + length > end) return false;
  }
  return true;
}

}  // namespace

CIdStringFile::CIdStringFile(bool showMessages) : m_ShowMessages(showMessages) {}

void CIdStringFile::Report(const std::string& text) const {
  if (m_ShowMessages) platform::ui::MessageBox(text);
}

void CIdStringFile::ClearList() {
  m_Entries.clear();
  m_Count = 0;
  m_Capacity = 0;
}

// A linear scan of the slots in use, -1 when there is no match. Searching for 0 finds nothing,
// although unused slots carry that ID, because they lie beyond m_Count.
int CIdStringFile::FindIndex(int32_t id) const {
  for (int i = 0; i < m_Count; ++i)
    if (m_Entries[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

bool CIdStringFile::OpenFile(const std::string& path, OpenMode mode, fs::File& file) {
  // Save leaves the file read-only, which would refuse the write access that kSave and kCreate ask
  // for. A missing file has no attributes to clear.
  if (fs::GetAttributes(path) != fs::kInvalidAttributes) fs::SetAttributes(path, fs::kAttrNormal);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool opened = false;
    switch (mode) {
      case OpenMode::kRead:
        opened = file.Open(path, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting);
        break;
      case OpenMode::kSave:
        // Opening an existing file makes Save fail on a missing one instead of creating it, and
        // sharing nothing keeps other users out until the file is closed.
        opened = file.Open(path, fs::kAccessRead | fs::kAccessWrite, fs::kShareNone, fs::kOpenExisting);
        break;
      case OpenMode::kCreate:
        opened = file.Open(path, fs::kAccessRead | fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways);
        break;
    }
    if (opened) return true;
    const uint32_t error = fs::LastError();
    // Waiting helps only when another holder is in the way; any other error, such as a missing
    // file, ends the attempts at once.
    if (error != fs::kErrorSharingViolation && error != fs::kErrorLockViolation) return false;
    platform::time::Sleep(kOpenRetryMs);
  }
  return false;
}

bool CIdStringFile::Load(const char* fileName) {
  // Cleared before anything can fail, so a refused file leaves a count of 0 and not the previous
  // entries.
  ClearList();
  const std::string path = FullName(fileName);
  fs::File file;
  if (!OpenFile(path, OpenMode::kRead, file)) {
    Report("不能打开文件：" + path);
    return false;
  }
  const int64_t size = file.Size();
  if (size < 0) {
    Report("不能打开文件：" + path);
    return false;
  }
  std::vector<uint8_t> image;
  try {
    // The extra byte keeps the buffer non-empty for a file of 0 bytes, which is then refused by
    // the header size test.
    image.assign(static_cast<size_t>(size) + 1, 0);
  } catch (const std::bad_alloc&) {
    Report("分配内存错误！！");
    return false;
  } catch (const std::length_error&) {
    Report("分配内存错误！！");
    return false;
  }
  if (file.Read(image.data(), static_cast<uint64_t>(size)) != size) {
    Report("不能打开文件：" + path);
    return false;
  }
  file.Close();

  const size_t length = static_cast<size_t>(size);
  if (length >= kHeaderSize) {
    const int32_t key = foundation::ReadInt32(&image[kKeyOffset]);
    if (key != 0) {
      Scramble(image.data(), length, static_cast<uint8_t>(key & 0xFF));
      // The image is plain from here on, and its header becomes m_Header, where Save insists on a
      // key field of 0.
      foundation::WriteInt32(&image[kKeyOffset], 0);
    }
  }
  // The order matters: the length test comes first because the magic comparison and EntriesFit
  // read header bytes without checking the size themselves.
  if (length < kHeaderSize || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0 || !EntriesFit(image, length)) {
    Report("数据文件格式错误:" + path);
    return false;
  }

  std::memcpy(m_Header.data(), image.data(), kHeaderSize);
  const int32_t count = foundation::ReadInt32(&image[kCountOffset]);
  const size_t table = static_cast<size_t>(foundation::ReadInt32(&image[kTableOffsetField]));
  const size_t texts = static_cast<size_t>(foundation::ReadInt32(&image[kTextOffsetField]));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = &image[table + static_cast<size_t>(i) * kEntrySize];
    const int32_t id = foundation::ReadInt32(e);
    const size_t offset = static_cast<size_t>(foundation::ReadInt32(e + 4));
    const size_t bytes = static_cast<size_t>(foundation::ReadInt32(e + 8));
    const char* text = reinterpret_cast<const char*>(&image[texts + offset]);
    // The text ends at its first NUL or at the stated length, whichever comes first. Going through
    // SetString drops ID 0 and lets a repeated ID overwrite the earlier text, so the list can be
    // shorter than the file's count.
    SetString(id, std::string(text, strnlen(text, bytes)).c_str());
  }
  return true;
}

bool CIdStringFile::Save(const char* fileName) {
  // A new object has an all-zero header, so it fails the magic test and no file is touched.
  if (std::memcmp(m_Header.data(), kMagic, sizeof kMagic) != 0 || foundation::ReadInt32(&m_Header[kKeyOffset]) != 0)
    return false;
  const size_t count = static_cast<size_t>(m_Count);
  // With two entries the texts start at 120 + 24 + 12 = 156.
  const size_t textOffset = kHeaderSize + kEntrySize * count + kGapSize;
  size_t textBytes = 0;
  for (size_t i = 0; i < count; ++i) textBytes += m_Entries[i].text.size() + 1;
  foundation::WriteInt32(&m_Header[kCountOffset], m_Count);
  foundation::WriteInt32(&m_Header[kTableOffsetField], static_cast<int32_t>(kHeaderSize));
  foundation::WriteInt32(&m_Header[kTextOffsetField], static_cast<int32_t>(textOffset));

  std::vector<uint8_t> image;
  try {
    image.assign(textOffset + textBytes + kGapSize, 0);
  } catch (const std::bad_alloc&) {
    Report("分配内存错误!!!");
    return false;
  }
  std::memcpy(image.data(), m_Header.data(), kHeaderSize);
  size_t running = 0;
  for (size_t i = 0; i < count; ++i) {
    const Entry& entry = m_Entries[i];
    uint8_t* e = &image[kHeaderSize + i * kEntrySize];
    foundation::WriteInt32(e, entry.id);
    foundation::WriteInt32(e + 4, static_cast<int32_t>(running));
    // The length counts the closing NUL, which the copy below does not write: it is already there
    // from the zero fill.
    foundation::WriteInt32(e + 8, static_cast<int32_t>(entry.text.size() + 1));
    std::memcpy(&image[textOffset + running], entry.text.data(), entry.text.size());
    running += entry.text.size() + 1;
  }
  const uint8_t key = NewKey();
  // The key goes into the image alone. m_Header keeps 0 there, so the same object can be saved
  // again.
  foundation::WriteInt32(&image[kKeyOffset], key);
  Scramble(image.data(), image.size(), key);

  const std::string path = FullName(fileName);
  fs::File file;
  if (!OpenFile(path, OpenMode::kSave, file)) {
    Report("不能创建文件：" + path);
    return false;
  }
  // The new image replaces the file whole (temp file and rename) while the
  // old one is held open exclusively, so a failed write leaves the old
  // answers intact.
  const std::optional<std::filesystem::path> native = fs::ToNative(path);
  bool written = false;
  if (native) {
    std::filesystem::path temp = *native;
    temp += ".save";
    written = fs::ReplaceNativeFile(*native, temp,
                                    std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  }
  file.Close();
  // Done whether or not the write succeeded, since OpenFile has cleared the attributes of the old
  // file too.
  fs::SetAttributes(path, fs::kAttrHidden | fs::kAttrReadOnly);
  if (!written) Report("不能创建文件：" + path);
  return written;
}

bool CIdStringFile::CreateEmpty(const char* fileName) {
  std::array<uint8_t, kHeaderSize> header{};
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  std::memcpy(&header[8], kTitle, std::strlen(kTitle));
  foundation::WriteInt32(&header[kTableOffsetField], static_cast<int32_t>(kHeaderSize));
  foundation::WriteInt32(&header[kTextOffsetField], static_cast<int32_t>(kHeaderSize));

  // Two copies are needed: the scrambled one goes to disk, the plain one becomes m_Header once the
  // write is complete. The entry list is not touched, so entries already set go out with the next
  // Save.
  std::array<uint8_t, kHeaderSize> image = header;
  const uint8_t key = NewKey();
  foundation::WriteInt32(&image[kKeyOffset], key);
  Scramble(image.data(), image.size(), key);

  const std::string path = FullName(fileName);
  fs::File file;
  if (!OpenFile(path, OpenMode::kCreate, file)) {
    Report("不能创建文件：" + path);
    return false;
  }
  if (file.Write(image.data(), image.size()) != static_cast<int64_t>(image.size())) {
    Report("不能创建文件：" + path);
    return false;
  }
  m_Header = header;
  return true;
}

const char* CIdStringFile::SetString(int32_t id, const char* text) {
  if (id == 0) return nullptr;
  const char* value = text ? text : "";
  const int index = FindIndex(id);
  if (index >= 0) {
    m_Entries[static_cast<size_t>(index)].text = value;
    return Lookup(id);
  }
  // One slot below the capacity stays free: a capacity of 25 takes 24 entries, and adding the 25th
  // grows it to 50.
  if (m_Count >= m_Capacity - 1) Reserve(m_Capacity + kGrowBy);
  // The same test again tells whether Reserve succeeded, because a failed one leaves the capacity
  // as it was.
  if (m_Count >= m_Capacity - 1) {
    Report("不能分配数据列表!");
    return nullptr;
  }
  m_Entries[static_cast<size_t>(m_Count)] = Entry{id, value};
  ++m_Count;
  return Lookup(id);
}

const char* CIdStringFile::Lookup(int32_t id) {
  const int index = FindIndex(id);
  // Returning a copy keeps the pointer independent of later moves inside m_Entries.
  m_ReturnText = index >= 0 ? m_Entries[static_cast<size_t>(index)].text : std::string();
  return m_ReturnText.c_str();
}

int CIdStringFile::RemoveAt(int index) {
  if (index < 0 || index >= m_Count) return index;
  m_Entries.erase(m_Entries.begin() + index);
  m_Entries.emplace_back();  // the array keeps capacity + 1 slots
  m_Count = std::max(0, m_Count - 1);
  return m_Count;
}

void CIdStringFile::RemoveId(int32_t id) {
  // Goes backwards because RemoveAt shifts the later entries down; those still to be visited keep
  // their indexes.
  for (int i = m_Count - 1; i >= 0; --i)
    if (m_Entries[static_cast<size_t>(i)].id == id) RemoveAt(i);
}

bool CIdStringFile::Reserve(int capacity) {
  if (capacity < kMinCapacity) capacity = kMinCapacity;
  if (capacity == m_Capacity) return true;
  std::vector<Entry> entries;
  try {
    // The new array is allocated before the old one is touched, so a failure leaves the list
    // unchanged.
    entries.resize(static_cast<size_t>(capacity) + 1);
  } catch (const std::bad_alloc&) {
    Report("不能分配内存!!!");
    return false;
  }
  // A smaller capacity drops entries from the end: 28 entries reserved down to 10 keep the first
  // 10.
  const int kept = std::min(m_Count, capacity);
  for (int i = 0; i < kept; ++i) entries[static_cast<size_t>(i)] = std::move(m_Entries[static_cast<size_t>(i)]);
  m_Entries = std::move(entries);
  m_Count = kept;
  m_Capacity = capacity;
  return true;
}

void CIdStringFile::SetTags(const char* first, const char* second) {
  foundation::SetFieldText(&m_Header[kFirstTagOffset], kTagWidth, first ? first : "");
  foundation::SetFieldText(&m_Header[kSecondTagOffset], kTagWidth, second ? second : "");
}

bool CIdStringFile::MatchTags(const char* first, const char* second) const {
  // Cuts to 31 bytes, as the stored field is, so a longer tag still matches what SetTags kept of
  // it.
  auto cut = [](const char* text) { return std::string(text ? text : "").substr(0, kTagWidth - 1); };
  return cut(first) == foundation::FieldText(&m_Header[kFirstTagOffset], kTagWidth) &&
         cut(second) == foundation::FieldText(&m_Header[kSecondTagOffset], kTagWidth);
}

std::string CIdStringFile::Dump() {
  std::string text = "Count=" + std::to_string(m_Count) + " Limit=" + std::to_string(m_Capacity) + "\r\n";
  for (int i = 0; i < std::min(m_Count, kDumpLimit); ++i) {
    const Entry& e = m_Entries[static_cast<size_t>(i)];
    // IDs are printed unsigned: -2 appears as 4294967294.
    text += "\r\nIndex=" + std::to_string(i) + " ID=" + std::to_string(static_cast<uint32_t>(e.id)) + " Str={" +
            e.text + "}";
  }
  platform::ui::MessageBox(text);
  return text;
}

// --- The process-wide instance ---------------------------------------------------

namespace {

CIdStringFile g_IdStrings(true);
int32_t g_Sequence = 1;

}  // namespace

CIdStringFile& IdStringInstance() { return g_IdStrings; }

std::string IdStringLookup(const char* fileName, int32_t id) {
  if (!g_IdStrings.Load(fileName)) return {};
  return g_IdStrings.Lookup(id);
}

const char* IdStringSet(const char* fileName, int32_t id, const char* text) {
  if (!g_IdStrings.Load(fileName)) return nullptr;
  // ID 0 stores nothing and gives null here, yet the file is still saved before null is returned.
  const char* stored = g_IdStrings.SetString(id, text);
  if (!g_IdStrings.Save(fileName)) return nullptr;
  return stored ? g_IdStrings.Lookup(id) : nullptr;
}

void ResetSequence() { g_Sequence = 1; }

int32_t NextSequence() { return g_Sequence++; }

}  // namespace quillon
