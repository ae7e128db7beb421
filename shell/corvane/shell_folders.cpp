/*
 * Builds the practice installation's paths step by step: the registered or program folder, the
 * groups below it, the papers in a group, and a paper's archive. Nothing is cached, so each call
 * for the shell's folder reads the registry again. The last two functions deal with the exam
 * folder: one refuses folders that must not be emptied, the other derives the backup folder's
 * name.
 */
#include "shell/corvane/shell_folders.h"

#include <algorithm>
#include <cstdio>

#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/registry/registry.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace corvane {

namespace fs = platform::fs;
namespace reg = platform::registry;

std::string ShellFolder() {
  std::string folder;
  // An empty registered value counts as missing and falls back to the program folder too.
  if (reg::GetString(reg::HKEY_LOCAL_MACHINE, kPracticeKey, kPracticeFolderValue, &folder) != reg::kOk ||
      folder.empty())
    folder = fs::FromNative(fs::ProgramFolder());
  return fs::WithSeparator(folder);
}

std::string GroupsFolder() { return ShellFolder() + "TestDir\\"; }

std::string VelmoraProgram() { return (fs::ProgramFolder() / "Velmora").string(); }

std::vector<std::string> SubFolders(std::string_view folder) {
  std::vector<std::string> names;
  for (const fs::FindData& f : fs::FindFiles(fs::JoinPath(folder, "*.*")))
    if (f.attributes & fs::kAttrDirectory) names.push_back(f.name);
  return names;
}

std::vector<std::string> PaperFolders(std::string_view groupFolder) {
  std::vector<std::string> names;
  // The match is case-sensitive and may lie anywhere in the name: "a.txt.old" is dropped, "a.TXT"
  // is kept.
  for (std::string& name : SubFolders(groupFolder))
    if (name.find(".txt") == std::string::npos) names.push_back(std::move(name));
  return names;
}

std::string PaperArchiveOf(std::string_view groupFolder, std::string_view paperFolder) {
  // Only the archive's file name is trimmed and lowered; the folder part keeps its spelling, so "
  // P01" gives " P01\p01.hlc".
  std::string name(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(paperFolder)));
  return fs::JoinPath(fs::JoinPath(groupFolder, paperFolder), platform::text::LowerAscii(name) + ".hlc");
}

std::string PaperLabel(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "第 %d 张试卷", number);
  return text;
}

namespace {

bool Inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code ec;
  auto a = std::filesystem::weakly_canonical(inner, ec);
  auto b = std::filesystem::weakly_canonical(outer, ec);
  // Compares whole components, so /x/EXAM2 is not inside /x/EXAM, while a folder counts as inside
  // itself.
  auto [end, _] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end == b.end();
}

}  // namespace

bool IsSafeExamFolder(std::string_view examFolder, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  const std::string_view folder = fs::WithoutSeparator(examFolder);
  if (fs::LastComponent(folder) != "EXAM") return refuse("the exam folder does not end in EXAM");
  if (fs::SplitPath(folder).size() < 2) return refuse("the exam folder is a drive root");
  auto native = fs::ToNative(folder);
  if (!native) return refuse("the exam folder lies on no drive");
  auto shell = fs::ToNative(ShellFolder());
  // The exam folder is the outer path here: one that lies below the installation passes, one that
  // equals or contains it is refused.
  if ((shell && Inside(*shell, *native)) || Inside(fs::ProgramFolder(), *native))
    return refuse("the exam folder holds the practice installation");
  return true;
}

std::optional<std::string> BackupFolderOf(std::string_view examFolder) {
  const std::string_view folder = fs::WithoutSeparator(examFolder);
  if (fs::LastComponent(folder) != "EXAM") return std::nullopt;
  return std::string(fs::ParentFolder(folder)) + (fs::EndsWithSeparator(fs::ParentFolder(folder)) ? "" : "\\") +
         "HLBACKUP";
}

}  // namespace corvane
