// velmora-make-practice: installs a practice set for the practice shell,
// or makes the workstation check's built-in test paper.
//
//   velmora-make-practice <practice set folder> <shell folder>
//   velmora-make-practice --environment-paper <description.txt> <HLTestMarkEnvPaper.hlc>
//
// Writes the installation (practice_set.h) into the shell folder (a native
// path; under the system root VELMORA_ROOT it becomes a drive path) and
// registers it as the practice folder ("SoloQuizPath" under
// HKEY_LOCAL_MACHINE "SOFTWARE\Haldenco\HLVelmora"), where the shell and
// Miradel look for it. Exit code 0 when everything was written. What it
// says is in the terminal's encoding (the files it writes keep GBK).
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

#include "client/app/workstation_setup.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "shell/corvane/practice_set/practice_set.h"
#include "platform/text/text.h"
#include "shell/corvane/shell_folders.h"

namespace {

// A reason (UTF-8) as the terminal shows it: GBK for a Chinese code page,
// else as it is.
std::string ForTerminal(const std::string& utf8) {
  const std::string codeset = platform::text::UpperAscii(nl_langinfo(CODESET));
  if (codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030" || codeset == "CP936")
    return platform::text::Utf8ToGbkLossy(utf8);
  return utf8;
}

void Complain(const std::string& utf8) { std::fprintf(stderr, "velmora-make-practice: %s\n", ForTerminal(utf8).c_str()); }

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  if (argc == 4 && std::string(argv[1]) == "--environment-paper") {
    // Made with the key the client hands Trossel for it.
    std::string error;
    if (!corvane::MakeEnvironmentPaper(argv[2], std::filesystem::absolute(argv[3]), client::kEnvironmentPaperKey,
                                       &error)) {
      Complain(error);
      return 1;
    }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <practice set folder> <shell folder>\n", argv[0]);
    std::fprintf(stderr, "       %s --environment-paper <description.txt> <HLTestMarkEnvPaper.hlc>\n", argv[0]);
    return 2;
  }
  platform::fs::EnsureSystemLayout();
  const std::filesystem::path shell = std::filesystem::absolute(argv[2]);
  std::string error;
  if (!corvane::MakePracticeSet(argv[1], shell, corvane::PracticeSettings(), &error)) {
    Complain(error);
    return 1;
  }
  namespace reg = platform::registry;
  reg::HKEY key = 0;
  if (reg::CreateKey(reg::HKEY_LOCAL_MACHINE, corvane::kPracticeKey, 0, 0, &key, nullptr) != reg::kOk ||
      reg::SetString(key, corvane::kPracticeFolderValue, platform::fs::FromNative(shell)) != reg::kOk) {
    Complain("cannot register the practice folder");
    return 1;
  }
  reg::CloseKey(key);
  return 0;
}
