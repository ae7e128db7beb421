// Where the practice installation keeps its files, and the names the shell
// derives from them. Path texts are GBK Windows texts (platform/fs).
//
// The shell's folder holds "TestDir\" (one sub-folder per paper group, one
// per paper inside it, the paper archive inside that), "envrule.dat" and
// "control.dat". It is the practice folder registered as "SoloQuizPath"
// under HKEY_LOCAL_MACHINE "SOFTWARE\Haldenco\HLVelmora" (where Miradel
// looks too), else the program folder. The programs and libraries that the
// Windows installation keeps in "System\" are those of the program folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr const char kPracticeKey[] = "SOFTWARE\\Haldenco\\HLVelmora";
inline constexpr const char kPracticeFolderValue[] = "SoloQuizPath";

// The shell's folder with a trailing "\".
std::string ShellFolder();
std::string GroupsFolder();  // ShellFolder() + "TestDir\"
// Velmora's program file (native path, in the program folder).
std::string VelmoraProgram();

// The names of the sub-folders of folder, in listing order.
std::vector<std::string> SubFolders(std::string_view folder);
// The paper folders of a group: its sub-folders without names holding ".txt".
std::vector<std::string> PaperFolders(std::string_view groupFolder);
// "<group>\<name>\<name trimmed, lower case>.hlc".
std::string PaperArchiveOf(std::string_view groupFolder, std::string_view paperFolder);
// "第 n 张试卷", n from 1.
std::string PaperLabel(int number);

// Whether emptying the folder can harm nothing but an exam folder: its last
// component is "EXAM", it is no drive root, and neither the shell's folder
// nor the program folder lies inside it. The reason when it is refused.
bool IsSafeExamFolder(std::string_view examFolder, std::string* why = nullptr);
// The exam folder with its last component "EXAM" replaced by "HLBACKUP";
// nullopt when it does not end in "EXAM".
std::optional<std::string> BackupFolderOf(std::string_view examFolder);

}  // namespace corvane
