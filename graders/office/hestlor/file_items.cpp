// The file and folder items of the Windows-operation marker.
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "foundation/text/path_text.h"
#include "graders/office/base/value_conversions.h"
#include "graders/office/hestlor/file_crc32.h"
#include "graders/office/hestlor/mark_windows.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace hestlor {

namespace fs = platform::fs;

namespace {

constexpr const char* kRight = "此项操作正确！";
constexpr const char* kWrong = "此项操作不正确！";

double Share(int satisfied, int n) { return n > 0 ? static_cast<double>(satisfied) / n : 0.0; }

// Whether a path can be accessed at all (file or folder).
bool Accessible(const std::string& path) { return fs::GetAttributes(path) != fs::kInvalidAttributes; }

std::string Crc(const std::string& path) { return CFileCrc32().GetFileCrc(path.c_str()); }

// Runs one argument's examination; an exception leaves it unsatisfied.
template <class F>
bool Examine(F f) {
  try {
    return f();
  } catch (...) {
    return false;
  }
}

}  // namespace

double CQbxMarkWindows::CheckFilesExist(const Token* item, const std::string& root) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  int found = 0;
  int counted = n;
  std::string last;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    if (platform::text::EqualsNoCase(argument->GetName(), "CRC")) {
      Examine([&] {
        if (!last.empty() && Lookup(last) && m_pFound->IsFile() &&
            Crc(last) != platform::text::UpperAscii(argument->GetValue()))
          --found;
        return true;
      });
      last.clear();
      --counted;
      continue;
    }
    last = root + argument->GetRawText();
    if (Examine([&] { return Lookup(last) && m_pFound->IsFile(); })) ++found;
  }
  return counted > 0 ? static_cast<double>(found) / counted : 0.0;
}

double CQbxMarkWindows::CheckFilesAbsent(const Token* item, const std::string& root) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  int satisfied = 0;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    if (Examine([&] { return !Lookup(root + argument->GetRawText()) || !m_pFound->IsFile(); })) ++satisfied;
  }
  return Share(satisfied, n);
}

double CQbxMarkWindows::CheckFoldersExist(const Token* item, const std::string& root) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  int satisfied = 0;
  const char* verdict = nullptr;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    const bool ok = Examine([&] { return Lookup(root + argument->GetRawText()) && m_pFound->IsDirectory(); });
    if (ok) ++satisfied;
    verdict = ok ? kRight : kWrong;
  }
  if (verdict != nullptr) m_LineLog += verdict;
  return Share(satisfied, n);
}

double CQbxMarkWindows::CheckFoldersAbsent(const Token* item, const std::string& root) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  int satisfied = 0;
  const char* verdict = nullptr;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    const bool ok = Examine([&] { return !Lookup(root + argument->GetRawText()) || !m_pFound->IsDirectory(); });
    if (ok) ++satisfied;
    verdict = ok ? "此项操作正确" : "此项操作不正确";
  }
  if (verdict != nullptr) m_LineLog += verdict;
  return Share(satisfied, n);
}

double CQbxMarkWindows::CheckStrictDelete(const Token* item, bool folders) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  const std::string root = AnswerRoot();
  int satisfied = 0;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    const bool ok = Examine([&] {
      const std::string path = root + argument->GetRawText();
      const size_t cut = fs::LastSeparator(path);
      const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
      if (!Lookup(parent)) return false;
      if (!Lookup(path)) return true;
      return folders ? !m_pFound->IsDirectory() : !m_pFound->IsFile();
    });
    if (ok) ++satisfied;
  }
  return Share(satisfied, n);
}

double CQbxMarkWindows::CheckFileAttributes(const Token* item) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  const std::string root = AnswerRoot();
  int satisfied = 0;
  const char* verdict = nullptr;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    try {
      if (!Lookup(root + argument->GetName())) continue;
      const uint32_t attributes = m_pFound->GetAttributes();
      std::string flags = platform::text::UpperAscii(
          platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(argument->GetValue())));
      bool met = true;
      for (size_t k = 0; k < flags.size(); k += 2) {
        const char sign = flags[k];
        const char letter = k + 1 < flags.size() ? flags[k + 1] : '\0';
        uint32_t bit = 0;
        switch (letter) {
          case 'A': bit = fs::kAttrArchive; break;
          case 'D': bit = fs::kAttrDirectory; break;
          case 'H': bit = fs::kAttrHidden; break;
          case 'R': bit = fs::kAttrReadOnly; break;
          case 'S': bit = fs::kAttrSystem; break;
          default: continue;
        }
        if (sign == '+' && (attributes & bit) == 0) met = false;
        if (sign == '-' && (attributes & bit) != 0) met = false;
      }
      if (met) ++satisfied;
      verdict = met ? kRight : kWrong;
    } catch (...) {
    }
  }
  if (verdict != nullptr) m_LineLog += verdict;
  return Share(satisfied, n);
}

double CQbxMarkWindows::CheckFileCopy(const Token* item) {
  if (ArgumentCount(item) < 2) return 0.0;
  const std::string source = Argument(item, 1)->GetRawText();
  const std::string target = Argument(item, 2)->GetRawText();
  if (!Accessible(source) || !Accessible(target)) return 0.0;
  const std::string crc = Crc(source);
  if (crc == CFileCrc32::kFailureText || crc != Crc(target)) return 0.0;
  m_LineLog += kRight;
  return 1.0;
}

double CQbxMarkWindows::CheckFileMove(const Token* item) {
  const int n = ArgumentCount(item);
  if (n != 2 && n != 4) return 0.0;
  bool withChecksums = false;
  for (int i = 1; i <= n; ++i)
    if (platform::text::EqualsNoCase(Argument(item, i)->GetName(), "CRC")) withChecksums = true;
  double r = 0.0;
  if (!withChecksums) {
    r = !Accessible(Argument(item, 1)->GetRawText()) && Accessible(Argument(item, 2)->GetRawText()) ? 1.0 : 0.0;
  } else {
    if (n != 4) return 0.0;
    const Token* sourceCrc = Argument(item, 2);
    const Token* targetCrc = Argument(item, 4);
    if (!platform::text::EqualsNoCase(sourceCrc->GetName(), "CRC") ||
        !platform::text::EqualsNoCase(targetCrc->GetName(), "CRC"))
      return 0.0;
    const std::string source = Argument(item, 1)->GetRawText();
    const std::string target = Argument(item, 3)->GetRawText();
    if (Accessible(source) && Crc(source) == platform::text::UpperAscii(sourceCrc->GetValue())) return 0.0;
    if (!Accessible(target)) return 0.0;
    r = Crc(target) == platform::text::UpperAscii(targetCrc->GetValue()) ? 1.0 : 0.0;
  }
  if (r == 1.0) m_LineLog += kRight;
  return r;
}

double CQbxMarkWindows::CheckFolderMove(const Token* item) {
  if (ArgumentCount(item) < 2) return 0.0;
  if (Lookup(Argument(item, 1)->GetRawText()) && m_pFound->IsDirectory()) return 0.0;
  if (!Lookup(Argument(item, 2)->GetRawText()) || !m_pFound->IsDirectory()) return 0.0;
  m_LineLog += kRight;
  return 1.0;
}

double CQbxMarkWindows::CheckFileContent(const Token* item) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  const std::string path = AnswerRoot() + Argument(item, 1)->GetValue();
  std::string data;
  if (!Accessible(path) || !fs::ReadWholeFile(path, data)) return 0.0;
  const std::string content = office::NormalizeText(data.c_str(), true, true, true, true);
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (platform::text::EqualsNoCase(argument->GetName(), "Text") && content == argument->GetValue()) return 1.0;
    if (platform::text::EqualsNoCase(argument->GetName(), "IncludeText") &&
        content.find(argument->GetValue()) != std::string::npos)
      return 1.0;
  }
  return 0.0;
}

namespace {

// Reads an archive whole, retrying while another program holds it.
bool ReadArchive(const std::string& path, std::string& data) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    fs::File file;
    if (file.Open(path, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) {
      const int64_t size = file.Size();
      if (size < 0) return false;
      data.assign(static_cast<size_t>(size), '\0');
      return size == 0 || file.Read(data.data(), static_cast<uint64_t>(size)) == size;
    }
    if (fs::LastError() == fs::kErrorFileNotFound || fs::LastError() == fs::kErrorPathNotFound) return false;
    platform::time::Sleep(100);
  }
  return false;
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && platform::text::EqualsNoCase(std::string_view(text).substr(text.size() - n), tail);
}

// ASCII letters lowered byte by byte, so that a name and the archive's
// bytes are lowered alike whatever stands before them.
std::string LowerBytes(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The relative name (GBK, separators "\") occurs in the lowered archive,
// as written or with "/" for every separator, in GBK as the system writes
// names or in UTF-8 as archivers on this system store them.
bool NameInArchive(const std::string& name, const std::string& archive) {
  std::string slashed = name;
  fs::ForEachSeparator(slashed, [&](size_t i) { slashed[i] = '/'; });
  for (const std::string& form : {name, slashed}) {
    if (archive.find(LowerBytes(form)) != std::string::npos) return true;
    const std::optional<std::string> utf8 = platform::text::GbkToUtf8(form);
    if (utf8 && archive.find(LowerBytes(*utf8)) != std::string::npos) return true;
  }
  return false;
}

// Whether every file matched by folder\pattern (sub-folders walked with
// "*.*") occurs by its name relative to base in the lowered archive.
// matched counts the entries seen.
bool AllInArchive(const std::string& folder, const std::string& pattern, const std::string& base,
                  const std::string& archive, int& matched) {
  for (const fs::FindData& entry : fs::FindFiles(fs::JoinPath(folder, pattern))) {
    const std::string path = fs::JoinPath(folder, entry.name);
    ++matched;
    if (entry.attributes & fs::kAttrDirectory) {
      if (!AllInArchive(path, "*.*", base, archive, matched)) return false;
      continue;
    }
    // Separators of the relative name: "\" wherever a character of its own.
    std::string relative = path.substr(base.size());
    fs::ForEachSeparator(relative, [&](size_t i) { relative[i] = '\\'; });
    if (!NameInArchive(relative, archive)) return false;
  }
  return true;
}

}  // namespace

double CQbxMarkWindows::CheckArchive(const Token* item) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  if (n < 3) return 0.0;
  const std::string root = AnswerRoot();
  auto absolute = [&](const std::string& text) { return text.size() > 1 && text[1] == ':' ? text : root + text; };
  const std::string archivePath = absolute(Argument(item, 1)->GetRawText());
  const std::string folderText = absolute(Argument(item, 2)->GetRawText());
  std::string pattern = Argument(item, 3)->GetRawText();
  if (pattern.empty()) pattern = "*.*";
  std::string archive;
  if (!ReadArchive(archivePath, archive)) return 0.0;
  if (EndsWithNoCase(archivePath, ".RAR") && archive.compare(0, 4, "RAR!") != 0) return 0.0;
  if (EndsWithNoCase(archivePath, ".ZIP") && archive.compare(0, 2, "PK") != 0) return 0.0;
  std::optional<std::string> folder = fs::FullPath(folderText);
  if (!folder) return 0.0;
  const std::string base = fs::WithSeparator(*folder);
  archive = LowerBytes(std::move(archive));
  int matched = 0;
  if (!AllInArchive(base, pattern, base, archive, matched)) return 0.0;
  return matched > 0 ? 1.0 : 0.0;
}

}  // namespace hestlor
