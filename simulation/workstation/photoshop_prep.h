// Preparing the image editor for the built-in test paper: which editor
// version the paper prepares (its PhotoShop folder holds the marker file),
// the preference file patched with the exam drive letter, the editor's
// "SettingsFilePath" in the registry store, and its history log P_R.txt
// emptied. Paths are Windows texts through the platform file layer.
#pragma once

#include <string>

namespace trossel {

enum PrepareResult { kPrepareFailed = 0, kPrepared = 1, kNoImageEditorQuestion = 2 };

// paperFolder ends in "\"; practiceFolder is empty in the exam edition.
PrepareResult PreparePhotoshop(const std::string& paperFolder, const std::string& questionFolder,
                               const std::string& practiceFolder);
// The template read whole, the drive letter put at offset 6673 (8.0) or
// 8697 (10.0), written as the prepared file (replaced whole).
bool PatchPrefsFile(const std::string& templatePath, const std::string& preparedPath, int version, char driveLetter);
bool SetSettingsFilePath(const std::string& folder, int version);
// Empties examFolder\P_R.txt when it exists ("file"/"file2" boxes when it
// cannot be opened); false when it is still longer than 5 bytes.
bool ClearHistoryLog(const std::string& examFolder);

}  // namespace trossel
