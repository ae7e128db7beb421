/*
 * Scores rule items against files whose location comes from the registry. A Check gives the full
 * weight for an item name it does not handle. Otherwise it builds a path from registry values read
 * anew on that call, then either searches the file with FileHoldsText or asks the virtual
 * Satisfied about it. CSpecialFolderItem holds the folder lookup for both file checks, and
 * CWritableFolderItem replaces just the final test.
 */
#include "graders/office/hestlor/net_file_items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "graders/office/hestlor/net_setting.h"
#include "graders/office/hestlor/shell_folders.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

namespace hestlor {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

constexpr size_t kChunk = 1024;
constexpr size_t kChunkOverlap = 32;
constexpr uint32_t kValueBuffer = 128;

// Folds bytes, not characters: a multibyte character's trailing byte in the A to Z range changes
// too. File and wanted text both pass through here, so equal texts stay equal.
char FoldByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A text value of at most 127 bytes (a 128-byte buffer), read up to its
// first NUL; fallback when it cannot be read.
std::string ReadShortValue(reg::HKEY key, const std::string& name, const std::string& fallback) {
  char data[kValueBuffer] = {};
  uint32_t type = 0;
  uint32_t size = kValueBuffer;
  // Key 0 means the caller could not open the key, so one call covers both failures. The size goes
  // in as the buffer's capacity; a longer value gives the fallback, never a cut-off path.
  if (key == 0 || reg::QueryValueEx(key, name, &type, data, &size) != reg::kOk || size > kValueBuffer) return fallback;
  std::string text(data, strnlen(data, size));
  // Expansion comes after the read, so the buffer limits the stored text and not the expanded
  // path.
  return type == reg::REG_EXPAND_SZ ? ExpandEnvironmentText(text) : text;
}

}  // namespace

// An empty wanted text is found in every file that opens, even an empty one, because find matches
// it at position 0.
bool FileHoldsText(std::string_view path, std::string_view wanted) {
  struct Closer {
    void operator()(std::FILE* f) const { fs::CloseStdio(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(fs::OpenStdio(path, "rb"));
  if (!file) return false;
  std::string needle;
  for (char c : wanted) needle += FoldByte(c);
  // Chunks of kept bytes; each next chunk repeats the end of the last one,
  // long enough that a text across a chunk border is still found whole.
  const size_t overlap = std::max(kChunkOverlap, needle.empty() ? 0 : needle.size() - 1);
  // Chunks exceed the overlap by at least one byte, so each round takes in something new. A
  // 30-byte text gives overlap 32 and chunk 1024, the second chunk starting at kept byte 992; a
  // 2000-byte text gives 1999 and 2000.
  const size_t chunkSize = std::max(kChunk, overlap + 1);
  std::string chunk;
  while (true) {
    int c = 0;
    // Zero bytes do not count towards the chunk size, so UTF-16 text in the ASCII range becomes
    // plain adjacent letters before the search.
    while (chunk.size() < chunkSize && (c = std::fgetc(file.get())) != EOF)
      if (c != 0) chunk += FoldByte(static_cast<char>(c));
    if (chunk.find(needle) != std::string::npos) return true;
    if (c == EOF || chunk.size() < chunkSize) return false;
    chunk.erase(0, chunk.size() - overlap);
  }
}

std::string COutboxItem::OutboxPath() {
  std::string root;
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, CMailSettingItem::IdentityRoot(), reg::KEY_READ, &key) == reg::kOk) {
    uint32_t type = 0;
    std::string data;
    if (reg::QueryValue(key, "Store Root", &type, &data) == reg::kOk &&
        (type == reg::REG_SZ || type == reg::REG_EXPAND_SZ)) {
      // Stops at the first NUL, since a terminator stored with the value would otherwise end up
      // between the folder and the appended file name.
      root.assign(data.c_str(), strnlen(data.c_str(), data.size()));
      if (type == reg::REG_EXPAND_SZ) root = ExpandEnvironmentText(root);
    }
    reg::CloseKey(key);
  }
  return root + "\\发件箱.dbx";
}

double COutboxItem::Check(double weight, const std::string& name, const std::string& value) {
  std::string wanted;
  if (name == "Add1" || name == "Add2" || name == "Subject") {
    wanted = value;
  } else if (name == "Paper" && value == "向日葵背景") {
    // Stationery is looked for by a fixed encoded text, not by the name in the rule. Other Paper
    // values return the weight without opening the outbox.
    wanted = "?gb2312?B?z/LI1b/7sbO+sC5qcGc";
  } else if (name == "Paper" && value == "五彩激光背景") {
    wanted = "?gb2312?B?zuWyyrykueIuZ2lm?";
  } else {
    return weight;
  }
  return FileHoldsText(OutboxPath(), wanted) ? weight : 0.0;
}

std::string CAddressBookItem::AddressBookPath() {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\WAB\\WAB4\\Wab File Name", reg::KEY_READ, &key) !=
      reg::kOk)
    return kDefaultFile;
  std::string path = ReadShortValue(key, "", kDefaultFile);
  reg::CloseKey(key);
  return path;
}

double CAddressBookItem::Check(double weight, const std::string& name, const std::string& value) {
  if (name != "Name" && name != "Add" && name != "Tel" && name != "PC") return weight;
  return FileHoldsText(AddressBookPath(), value) ? weight : 0.0;
}

void CSpecialFolderItem::SetExamFolder(const std::string& folder) {
  m_ExamFolder = folder.empty() ? kDefaultExamFolder : folder;
}

// Runs on every Check and overwrites the folder members except m_ExamFolder, which only
// SetExamFolder changes.
void CSpecialFolderItem::ReadFolders() {
  // Read only: a missing key gives the defaults without writing a key.
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, kShellFoldersKey, reg::KEY_READ, &key) != reg::kOk) key = 0;
  m_Desktop = ReadShortValue(key, "Desktop", "C:\\WINDOWS\\DESKTOP");
  m_Favorites = ReadShortValue(key, "Favorites", "C:\\WINDOWS\\Favorites");
  // Built from m_Favorites, so it must follow that read; it has no registry value of its own here.
  m_Links = m_Favorites + "\\链接";
  m_History = ReadShortValue(key, "History", "C:\\WINDOWS\\History");
  m_Cache = ReadShortValue(key, "Cache", "C:\\WINDOWS\\Temporary Internet Files");
  if (key != 0) reg::CloseKey(key);
}

double CSpecialFolderItem::Check(double weight, const std::string& name, const std::string& value) {
  ReadFolders();
  const std::string* folder = nullptr;
  if (name == "桌面") folder = &m_Desktop;
  else if (name == "职称考试") folder = &m_ExamFolder;
  else if (name == "收藏夹") folder = &m_Favorites;
  else if (name == "链接栏") folder = &m_Links;
  else if (name == "历史记录") folder = &m_History;
  else if (name == "临时文件") folder = &m_Cache;
  else return weight;
  const std::string path = *folder + "\\" + value;
  if (folder == &m_Cache) platform::ui::MessageBox(path, "", platform::ui::MB_OK);
  return Satisfied(path) ? weight : 0.0;
}

// Existence is enough, so a subfolder passes as well as a file.
bool CSpecialFolderItem::Satisfied(const std::string& path) const { return fs::Exists(path); }

bool CWritableFolderItem::Satisfied(const std::string& path) const {
  const uint32_t attributes = fs::GetAttributes(path);
  // Folders and read-only files are refused by attribute, before an open is tried.
  if (attributes == fs::kInvalidAttributes || (attributes & (fs::kAttrDirectory | fs::kAttrReadOnly)) != 0) return false;
  std::FILE* file = fs::OpenStdio(path, "rb+");
  if (file == nullptr) return false;
  fs::CloseStdio(file);
  return true;
}

}  // namespace hestlor
