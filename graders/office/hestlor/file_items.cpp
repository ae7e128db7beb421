// The file and folder items of the Windows-operation marker.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The GBK texts a text file may hold: Notepad's GBK bytes as they are, and
// the UTF-8 that Linux editors write (mousepad without, others with a byte
// order mark) turned into GBK.
std::vector<std::string> TextForms(const std::string& data) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  std::string_view body = data;
  if (body.substr(0, kUtf8Mark.size()) == kUtf8Mark) body.remove_prefix(kUtf8Mark.size());
  std::vector<std::string> forms{data};
  if (std::optional<std::string> gbk = platform::text::Utf8ToGbk(body); gbk && *gbk != data)
    forms.push_back(std::move(*gbk));
  return forms;
}

}  // namespace

double CQbxMarkWindows::CheckFileContent(const Token* item) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  const std::string path = AnswerRoot() + Argument(item, 1)->GetValue();
  std::string data;
  if (!Accessible(path) || !fs::ReadWholeFile(path, data)) return 0.0;
  for (const std::string& text : TextForms(data)) {
    const std::string content = office::NormalizeText(text.c_str(), true, true, true, true);
    for (int i = 1; i <= n; ++i) {
      const Token* argument = Argument(item, i);
      if (platform::text::EqualsNoCase(argument->GetName(), "Text") && content == argument->GetValue()) return 1.0;
      if (platform::text::EqualsNoCase(argument->GetName(), "IncludeText") &&
          content.find(argument->GetValue()) != std::string::npos)
        return 1.0;
    }
  }
  return 0.0;
}

namespace {

// Opens an archive for reading, retrying while another program holds it.
bool OpenArchive(const std::string& path, fs::File& file) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (file.Open(path, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return true;
    if (fs::LastError() == fs::kErrorFileNotFound || fs::LastError() == fs::kErrorPathNotFound) return false;
    platform::time::Sleep(100);
  }
  return false;
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && platform::text::EqualsNoCase(std::string_view(text).substr(text.size() - n), tail);
}

// ASCII letters lowered byte by byte from a position on, so that a name
// and the archive's bytes are lowered alike whatever stands before them.
void LowerBytesFrom(std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

std::string LowerBytes(std::string text) {
  LowerBytesFrom(text, 0);
  return text;
}

// The lowered forms under which a relative name (GBK, separators "\") may
// stand in an archive: as written or with "/" for every separator, in GBK
// as the system writes names or in UTF-8 as archivers on this system store
// them.
std::vector<std::string> ArchiveForms(const std::string& name) {
  std::string slashed = name;
  fs::ForEachSeparator(slashed, [&](size_t i) { slashed[i] = '/'; });
  std::vector<std::string> forms;
  for (const std::string& form : {name, slashed}) {
    forms.push_back(LowerBytes(form));
    if (const std::optional<std::string> utf8 = platform::text::GbkToUtf8(form)) forms.push_back(LowerBytes(*utf8));
  }
  return forms;
}

// The relative names (separators "\") of every file matched by
// folder\pattern, sub-folders walked with "*.*". matched counts the
// entries seen. Only folders and regular files count, as only they are
// files and folders on Windows: a link, a pipe, a socket or a device is
// passed over, and a link is never followed.
void CollectNames(const std::string& folder, const std::string& pattern, const std::string& base,
                  std::vector<std::string>& names, int& matched) {
  for (const fs::FindData& entry : fs::FindFiles(fs::JoinPath(folder, pattern))) {
    if (entry.special) continue;
    const std::string path = fs::JoinPath(folder, entry.name);
    ++matched;
    if (entry.attributes & fs::kAttrDirectory) {
      CollectNames(path, "*.*", base, names, matched);
      continue;
    }
    // Separators of the relative name: "\" wherever a character of its own.
    std::string relative = path.substr(base.size());
    fs::ForEachSeparator(relative, [&](size_t i) { relative[i] = '\\'; });
    names.push_back(std::move(relative));
  }
}

// Whether every name occurs in the archive's lowered bytes under one of its
// forms. The archive is searched a stretch at a time, each stretch with the
// end of the one before it, so that it is never held whole.
bool AllInArchive(fs::File& archive, const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> forms;
  size_t longest = 1;
  for (const std::string& name : names) {
    forms.push_back(ArchiveForms(name));
    for (const std::string& form : forms.back()) longest = std::max(longest, form.size());
  }
  constexpr size_t kStretch = size_t{1} << 20;
  std::vector<bool> found(names.size(), false);
  size_t missing = names.size();
  std::string window;
  window.reserve(kStretch + (size_t{64} << 10) + longest);
  auto search = [&] {
    for (size_t i = 0; i < forms.size(); ++i) {
      if (found[i]) continue;
      for (const std::string& form : forms[i])
        if (window.find(form) != std::string::npos) {
          found[i] = true;
          --missing;
          break;
        }
    }
    // What a name may still begin in.
    if (window.size() >= longest) window.erase(0, window.size() - (longest - 1));
  };
  const bool read = archive.ReadPieces([&](std::string_view piece) {
    const size_t from = window.size();
    window += piece;
    LowerBytesFrom(window, from);
    if (window.size() >= kStretch) search();
    return missing > 0;
  });
  if (missing > 0 && read) search();
  return missing == 0;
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
  fs::File archive;
  if (!OpenArchive(archivePath, archive)) return 0.0;
  // An archive past the whole-file limit is refused as a whole-file read
  // refuses it: no archive of an answer folder comes near it.
  const int64_t size = archive.Size();
  if (size < 0 || static_cast<uint64_t>(size) > fs::kWholeFileLimit) return 0.0;
  char head[4] = {};
  const int64_t headSize = archive.Read(head, sizeof head);
  if (headSize < 0 || archive.Seek(0, 0) != 0) return 0.0;
  const std::string_view signature(head, static_cast<size_t>(headSize));
  if (EndsWithNoCase(archivePath, ".RAR") && signature != "RAR!") return 0.0;
  if (EndsWithNoCase(archivePath, ".ZIP") && signature.substr(0, 2) != "PK") return 0.0;
  std::optional<std::string> folder = fs::FullPath(folderText);
  if (!folder) return 0.0;
  const std::string base = fs::WithSeparator(*folder);
  std::vector<std::string> names;
  int matched = 0;
  CollectNames(base, pattern, base, names, matched);
  if (matched == 0) return 0.0;
  if (!AllInArchive(archive, names)) return 0.0;
  return matched > 0 ? 1.0 : 0.0;
}

}  // namespace hestlor
