#include "base/tirrel/archive.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/tirrel/archive_words.h"
#include "base/tirrel/lzhuf_codec.h"
#include "base/tirrel/qbx_ctrl_vc.h"
#include "base/tirrel/qbx_directory_queue.h"
#include "platform/fs/fs.h"
#include "platform/ui/ui.h"

namespace pfs = platform::fs;
using Item = CQbxDirectoryQueue::SDirectoryItem;

namespace {

constexpr int32_t kRecordOverhead = CQbxDirectoryQueue::kItemOverhead;
constexpr size_t kRecordReadSize = 520;
constexpr uint32_t kFolderBit = 0x10;

void PutTime(std::string& out, const CQbxDirectoryQueue::FILETIME& t) {
  tirrel::AppendLe32(out, t.dwLowDateTime);
  tirrel::AppendLe32(out, t.dwHighDateTime);
}

CQbxDirectoryQueue::FILETIME GetTime(const unsigned char* in) { return {tirrel::ReadLe32(in), tirrel::ReadLe32(in + 4)}; }

// The record as the archive stores it: size, attributes, three times, file
// size, the name with its zero, four zero bytes.
std::string RecordBytes(const Item& item) {
  std::string name(item.m_Name);
  std::string out;
  tirrel::AppendLe32(out, static_cast<uint32_t>(name.size()) + kRecordOverhead);
  tirrel::AppendLe32(out, item.m_Attributes);
  PutTime(out, item.m_CreationTime);
  PutTime(out, item.m_LastAccessTime);
  PutTime(out, item.m_LastWriteTime);
  tirrel::AppendLe32(out, static_cast<uint32_t>(item.m_FileSize));
  out += name;
  out.append(5, '\0');
  return out;
}

struct Record {
  int32_t size = 0;
  uint32_t attributes = 0;
  CQbxDirectoryQueue::FILETIME creation{}, access{}, write{};
  std::string name;
};

// A record read back; false for a damaged one (size that does not match
// its name, or a name that does not end within the bytes read).
bool ParseRecord(const unsigned char* bytes, size_t count, Record* r) {
  if (count < static_cast<size_t>(kRecordOverhead)) return false;
  r->size = static_cast<int32_t>(tirrel::ReadLe32(bytes));
  r->attributes = tirrel::ReadLe32(bytes + 4);
  r->creation = GetTime(bytes + 8);
  r->access = GetTime(bytes + 16);
  r->write = GetTime(bytes + 24);
  const void* end = std::memchr(bytes + 36, 0, count - 36);
  if (r->size < kRecordOverhead || end == nullptr) return false;
  r->name.assign(reinterpret_cast<const char*>(bytes + 36), static_cast<const unsigned char*>(end) - (bytes + 36));
  return r->size == static_cast<int32_t>(r->name.size()) + kRecordOverhead;
}

bool IsAbsoluteName(const std::string& name) {
  return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

bool WriteAt(std::FILE* file, int64_t position, const std::string& bytes) {
  return std::fseek(file, static_cast<long>(position), SEEK_SET) == 0 &&
         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

std::string Safe(const char* text) { return text != nullptr ? text : ""; }

// The modal progress window of a pack or unpack: the work runs once, inside
// the window, and closes it with OK or Cancel.
class CQbxCompressDlg {
 public:
  CQbxCtrlVC m_Progress;
  std::string m_Archive, m_Source, m_Folder, m_Caption;
  int32_t m_Offset = 0;
  bool m_Pack = true;
  bool m_Started = false;
  bool m_Result = false;

  template <typename Work>
  bool DoModal(Work work) {
    platform::ui::RunModal("", [&](platform::ui::ProgressBar& bar, platform::ui::TextLine& line) {
      m_Progress.SetCtrl(&bar);
      m_Progress.SetCtrlRange(100);
      m_Progress.SetPostion(0);
      line.SetText(m_Caption);
      if (m_Started) return;
      m_Started = true;
      m_Result = work(&m_Progress);
    });
    return m_Result;
  }
};

}  // namespace

bool CQbxCompress::IsSafeMemberName(const char* name) {
  if (name == nullptr) return false;
  std::string text = name;
  if (text.find(':') != std::string::npos || IsAbsoluteName(text)) return false;
  for (const std::string& part : pfs::SplitPath(text))
    if (part == "..") return false;
  return true;
}

bool CQbxCompress::HLCompress(const char* archive, const char* source, const char* base, int32_t offset) {
  return MainHLCompress(archive, source, base, offset, nullptr);
}

bool CQbxCompress::HLCompress(const char* archive, const char* source, const char* base, int32_t offset,
                              const char* caption) {
  return MainHLCompress(archive, source, base, offset, caption != nullptr ? caption : "正在压缩文件或目录....");
}

bool CQbxCompress::HLUnCompress(const char* archive, const char* target, int32_t offset) {
  return MainHLUnCompress(archive, target, offset, nullptr);
}

bool CQbxCompress::HLUnCompress(const char* archive, const char* target, int32_t offset, const char* caption) {
  return MainHLUnCompress(archive, target, offset, caption != nullptr ? caption : "正在解压文件或目录....");
}

bool CQbxCompress::MainHLCompress(const char* archive, const char* source, const char* base, int32_t offset,
                                  const char* caption) {
  if (caption == nullptr) return Pack(archive, source, base, offset, nullptr);
  CQbxCompressDlg dlg;
  dlg.m_Archive = Safe(archive);
  dlg.m_Source = Safe(source);
  dlg.m_Folder = Safe(base);
  dlg.m_Caption = caption;
  dlg.m_Offset = offset;
  dlg.m_Pack = true;
  return dlg.DoModal([&](CQbxCtrlVC* progress) {
    return Pack(dlg.m_Archive.c_str(), dlg.m_Source.c_str(), dlg.m_Folder.c_str(), dlg.m_Offset, progress);
  });
}

bool CQbxCompress::MainHLUnCompress(const char* archive, const char* target, int32_t offset, const char* caption) {
  if (caption == nullptr) return Unpack(archive, target, offset, nullptr);
  CQbxCompressDlg dlg;
  dlg.m_Archive = Safe(archive);
  dlg.m_Folder = Safe(target);
  dlg.m_Caption = caption;
  dlg.m_Offset = offset;
  dlg.m_Pack = false;
  return dlg.DoModal([&](CQbxCtrlVC* progress) {
    return Unpack(dlg.m_Archive.c_str(), dlg.m_Folder.c_str(), dlg.m_Offset, progress);
  });
}

bool CQbxCompress::Pack(const char* archive, const char* source, const char* base, int32_t offset,
                        CQbxCtrlVC* progress) {
  if (archive == nullptr || source == nullptr || base == nullptr || *base == '\0' || offset < 0) return false;
  const char* mode = pfs::Exists(archive) ? "rb+" : "wb+";
  std::FILE* out = pfs::OpenStdio(archive, mode, pfs::kShareRead);
  if (out == nullptr) return false;

  CQbxDirectoryQueue list;
  list.FindAllFiles(source, base);
  std::vector<const Item*> items;
  for (int i = 0;; ++i) {
    const Item* item = list.GetItem(i);
    if (item == nullptr) break;
    items.push_back(item);
  }
  const int32_t count = static_cast<int32_t>(items.size());
  std::vector<int32_t> table(items.size() + 2, -1);
  table[0] = count;
  auto tableBytes = [&] {
    std::string bytes;
    for (int32_t word : table) tirrel::AppendLe32(bytes, static_cast<uint32_t>(word));
    return bytes;
  };
  bool ok = WriteAt(out, offset, tableBytes());
  bool broken = !ok;  // the archive itself cannot be written
  if (progress != nullptr) progress->SetCtrlRange(list.GetTotalFileSize());

  CQbxLzhufCodec codec;
  codec.SetProgress(progress);
  int64_t p = static_cast<int64_t>(offset) + 4 * (static_cast<int64_t>(count) + 2);
  for (int32_t i = 0; i < count && !broken; ++i) {
    const Item& item = *items[static_cast<size_t>(i)];
    std::string record = RecordBytes(item);
    if (p > INT32_MAX - static_cast<int64_t>(record.size()) || !WriteAt(out, p, record)) {
      broken = true;
      break;
    }
    if ((item.m_Attributes & kFolderBit) != 0 && item.m_Attributes != 0xFFFFFFFFu) {
      table[static_cast<size_t>(i) + 1] = static_cast<int32_t>(p);
      p += static_cast<int64_t>(record.size());
      continue;
    }
    std::string name(item.m_Name);
    std::string path = IsAbsoluteName(name) ? name : CQbxDirectoryQueue::MakeFileName(name.c_str(), base);
    std::FILE* in = pfs::OpenStdio(path, "rb", pfs::kShareRead | pfs::kShareWrite);
    if (in == nullptr) {
      ok = false;  // the entry fails; the next one is written over its record
      continue;
    }
    int32_t written = codec.Encode(in, out, 0, static_cast<int32_t>(p + static_cast<int64_t>(record.size())), -1);
    pfs::CloseStdio(in);
    if (written < 0) {
      ok = false;
      continue;
    }
    table[static_cast<size_t>(i) + 1] = static_cast<int32_t>(p);
    p += static_cast<int64_t>(record.size()) + written;
  }
  for (size_t i = 1; i + 1 < table.size(); ++i)
    if (table[i] == -1) ok = false;
  table.back() = static_cast<int32_t>(p);
  if (!WriteAt(out, offset, tableBytes())) ok = false;
  if (pfs::CloseStdio(out) != 0) ok = false;
  return ok;
}

bool CQbxCompress::Unpack(const char* archive, const char* target, int32_t offset, CQbxCtrlVC* progress) {
  if (archive == nullptr || target == nullptr || offset < 0) return false;
  std::FILE* in = pfs::OpenStdio(archive, "rb", pfs::kShareRead | pfs::kShareWrite);
  if (in == nullptr) return false;
  int64_t fileSize = -1;
  if (std::fseek(in, 0, SEEK_END) == 0) fileSize = std::ftell(in);

  unsigned char word[4];
  int32_t count = 0;
  if (std::fseek(in, offset, SEEK_SET) == 0 && std::fread(word, 1, 4, in) == 4)
    count = static_cast<int32_t>(tirrel::ReadLe32(word));
  // The table must fit in the file: a damaged count is refused, not trusted.
  if (count <= 0 || (static_cast<int64_t>(count) + 2) * 4 > fileSize - offset) {
    pfs::CloseStdio(in);
    return false;
  }
  std::vector<unsigned char> tableBytes((static_cast<size_t>(count) + 2) * 4);
  if (std::fseek(in, offset, SEEK_SET) != 0 || std::fread(tableBytes.data(), 1, tableBytes.size(), in) != tableBytes.size()) {
    pfs::CloseStdio(in);
    return false;
  }
  auto tableWord = [&](size_t i) { return static_cast<int32_t>(tirrel::ReadLe32(tableBytes.data() + 4 * i)); };
  if (progress != nullptr) progress->SetCtrlRange(tableWord(static_cast<size_t>(count) + 1));

  CQbxLzhufCodec codec;
  codec.SetProgress(progress);
  bool ok = true;
  for (int32_t i = 0; i < count; ++i) {
    int32_t position = tableWord(static_cast<size_t>(i) + 1);
    unsigned char bytes[kRecordReadSize];
    size_t got = 0;
    if (position >= 0 && std::fseek(in, position, SEEK_SET) == 0) got = std::fread(bytes, 1, sizeof bytes, in);
    Record record;
    if (position < 0 || !ParseRecord(bytes, got, &record) || !IsSafeMemberName(record.name.c_str())) {
      ok = false;
      continue;
    }
    if (progress != nullptr) progress->CtrlStep(record.size);
    std::string path = CQbxDirectoryQueue::MakeFileName(record.name.c_str(), target);
    CQbxDirectoryQueue::MakeHomeDirectory(path.c_str());
    bool known = record.attributes != 0xFFFFFFFFu;
    if (known && (record.attributes & kFolderBit) != 0) {
      if (!CQbxDirectoryQueue::CreateDirectoryA(path.c_str())) {
        ok = false;
        continue;
      }
      pfs::SetAttributes(path, record.attributes);
    } else {
      if (pfs::Exists(path)) pfs::SetAttributes(path, pfs::kAttrNormal);
      std::FILE* out = pfs::OpenStdio(path, "wb", pfs::kShareRead);
      if (out == nullptr) {
        ok = false;
        continue;
      }
      int32_t decoded = codec.Decode(in, out, position + record.size, 0);
      pfs::CloseStdio(out);
      if (decoded < 0) {
        ok = false;
        continue;
      }
      // Times first: a file marked read-only can no longer be opened to set them.
      CQbxDirectoryQueue::SetFileTime(path.c_str(), record.creation, record.access, record.write);
      if (known) pfs::SetAttributes(path, record.attributes);
    }
  }
  pfs::CloseStdio(in);
  return ok;
}
