// Packing the candidate's answers for the upload and the backup kept after
// it, through Squale's HlCompress loaded by name.
//
// Paths follow the paper folder F (its trailing "\" removed) and the
// candidate number N: the upload archive F + "PB\" + N + ".HLC", the
// backup copy F + "PB\BK\" + N and its archive F + "PB\BK\" + N + ".HLC".
// PackAnswers is the body of the pack worker: it touches no window and
// returns the code that the worker posts with WM_EXAM_PACK_DONE.
#pragma once

#include <string>

#include "foundation/folder/folder_copy.h"

namespace velmora::examscreen {

enum PackResult : int {
  kPackWritten = 0,
  kPackNoLibrary = 1,
  kPackNoExport = 2,
  kPackFailed = 3,
  kPackNoFolder = 4,  // archive folder not made, or an old archive in the way
};

// F without its trailing "\".
std::string PaperFolderBase(const std::string& paperFolder);
std::string AnswerArchivePath(const std::string& paperFolder, const std::string& examineeId);
std::string BackupCopyPath(const std::string& paperFolder, const std::string& examineeId);
std::string BackupArchivePath(const std::string& paperFolder, const std::string& examineeId);

// True when no such file exists, or it opens for reading and writing.
bool IsFileWritable(const std::string& path);

int PackAnswers(const std::string& paperFolder, const std::string& examineeId);
// Packs a file or folder into the archive (its folder made when missing)
// as the hand-in does: through a file beside it renamed into place, so
// that the archive is whole or absent; the ".part" and ".cmb" files that
// killed packs left beside it are removed first. A PackResult.
int PackFolder(const std::string& source, const std::string& archive);
// Copies the paper folder, packs the copy into the backup archive and
// deletes the copy; false when any step fails (the copy then stays). A file
// in use is told through the notice (the system message box without one).
bool BackupAnswerPack(const std::string& paperFolder, const std::string& examineeId,
                      const foundation::CFolderCopy::Notice& notice = {});

// The message of a pack result other than 0, and its seconds.
const char* PackErrorMessage(int code, int* seconds);
inline constexpr const char kMessagePackFailed[] =
    "无法将本地试卷打包。请确认试卷存在、硬盘写权限存在。重新启动。";

}  // namespace velmora::examscreen
