/*
 * Computes a table-driven CRC-32 over memory, strings and file stretches, and derives password
 * identifiers from the same register. File reading feeds blocks through GetMemCRC, with m_Crc
 * carrying the register from one block to the next. Failures set the error text and leave m_Crc at
 * a value that differs from the returned 0, which is how IsError recognises them.
 */
#include "base/tirrel/crc32.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Eight shifts run one byte through the polynomial, lowest bit first, so AddChar can replace
    // them with a single lookup.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

// Start of the password identifiers; every build that must recognise stored
// identifiers keeps this value.
constexpr uint32_t kPasswordSeed = 0x5A17C3E9u;

constexpr int kFileBlock = 5120;

}  // namespace

CQbxCRC32::CQbxCRC32() : m_Crc(0), m_ErrorText{}, m_ByteCount(0) {}

CQbxCRC32& CQbxCRC32::operator=(const CQbxCRC32& other) {
  m_Crc = other.m_Crc;
  std::memcpy(m_ErrorText, other.m_ErrorText, sizeof m_ErrorText);
  m_ByteCount = other.m_ByteCount;
  return *this;
}

uint32_t CQbxCRC32::AddChar(uint32_t crc, uint8_t b) {
  ++m_ByteCount;
  return kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// The byte counter is not reset here, so it adds up over calls; the file version clears it once
// and then counts across its blocks.
uint32_t CQbxCRC32::GetMemCRC(const void* data, int length, uint32_t start) {
  m_Crc = start;
  if (length <= 0 || data == nullptr) return start;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t crc = start;
  for (int i = 0; i < length; ++i) crc = AddChar(crc, p[i]);
  m_Crc = crc;
  return crc;
}

uint32_t CQbxCRC32::GetStringCRC(const char* text, uint32_t start) {
  if (text == nullptr) text = "";
  return GetMemCRC(text, static_cast<int>(std::strlen(text)), start);
}

uint32_t CQbxCRC32::GetFileCRC(std::FILE* file, uint32_t start, int32_t offset, int32_t length) {
  m_ErrorText[0] = '\0';
  m_ByteCount = 0;
  m_Crc = start;
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
    SetError("Cannot seek file .", nullptr);
    return ErrorReturn();
  }
  long size = std::ftell(file);
  if (size < 0) {
    SetError("Cannot seek file .", nullptr);
    return ErrorReturn();
  }
  // An offset past the end makes this negative: size 12000 and offset 20000 give -8000, the loop
  // never runs and start is returned without an error.
  int64_t rest = static_cast<int64_t>(size) - offset;
  int64_t todo = (length == -1 || length > rest) ? rest : length;
  // A negative offset passes the arithmetic above and is turned down by this seek.
  if (std::fseek(file, offset, SEEK_SET) != 0) {
    SetError("Cannot seek file .", nullptr);
    return ErrorReturn();
  }
  uint8_t block[kFileBlock];
  while (todo > 0) {
    size_t want = todo < kFileBlock ? static_cast<size_t>(todo) : kFileBlock;
    if (std::fread(block, 1, want, file) != want) {
      SetError("Read file failre!", nullptr);
      return ErrorReturn();
    }
    // Passing m_Crc as the start chains the blocks; passing start again would keep only the last
    // block's CRC.
    GetMemCRC(block, static_cast<int>(want), m_Crc);
    todo -= static_cast<int64_t>(want);
  }
  return m_Crc;
}

uint32_t CQbxCRC32::GetFileCRC(const char* path, uint32_t start, int32_t offset, int32_t length) {
  if (path == nullptr) path = "";
  std::FILE* file = platform::fs::OpenStdio(path, "rb", platform::fs::kShareRead | platform::fs::kShareWrite);
  if (file == nullptr) {
    m_ErrorText[0] = '\0';
    SetError("Connot open file for read! The file is ", path);
    return ErrorReturn();
  }
  uint32_t result = GetFileCRC(file, start, offset, length);
  // IsError compares with m_Crc, so it has to run before anything else changes the running value.
  bool failed = IsError(result) != 0;
  platform::fs::CloseStdio(file);
  if (!failed) return result;
  // Copied out so that the path can be appended; SetError replaces the whole buffer.
  std::string text = m_ErrorText;
  text += " The file is ";
  SetError(text.c_str(), path);
  return ErrorReturn();
}

uint32_t CQbxCRC32::GetPasswordID(const char*, const int* password) {
  const char* text = reinterpret_cast<const char*>(password);
  if (text == nullptr || *text == '\0') return 0;
  std::string upper = platform::text::UpperAscii(text);
  CQbxCRC32 crc;
  return crc.GetMemCRC(upper.data(), static_cast<int>(upper.size()), kPasswordSeed);
}

bool CQbxCRC32::CheckPassword(const char* text, uint32_t id) {
  return GetPasswordID(nullptr, reinterpret_cast<const int*>(text != nullptr ? text : "")) == id;
}

// An empty or null new password stores 0, the identifier of an empty text.
bool CQbxCRC32::SetNewPassword(const char* oldText, const char* newText, uint32_t& id) {
  if (!CheckPassword(oldText, id)) return false;
  id = GetPasswordID(nullptr, reinterpret_cast<const int*>(newText != nullptr ? newText : ""));
  return true;
}

void CQbxCRC32::SetError(const char* text, const char* more) {
  std::string whole(text != nullptr ? text : "");
  // 299 characters and the terminating zero exactly fill the 300-byte buffer.
  if (whole.size() > 299) whole.resize(299);
  if (more != nullptr && whole.size() < 298) whole.append(more, std::min(std::strlen(more), 298 - whole.size()));
  std::memcpy(m_ErrorText, whole.c_str(), whole.size() + 1);
}

uint32_t CQbxCRC32::ErrorReturn() {
  // A successful call returns m_Crc itself, so returning 0 against this value cannot be mistaken
  // for success.
  m_Crc = 0xFFFFFFFFu;
  return 0;
}
