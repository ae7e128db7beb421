/*
 * Builds compressed archives of an exam folder: one for upload, and one for a backup made from a
 * verified copy. Each packing function loads Squale, gets its archive folder ready, and then hands
 * over to one shared routine that packs into a ".part" file and renames it. That routine holds a
 * process-wide mutex, the only state the calls share. The backup path adds a copy step before
 * packing and deletes the copy only after the archive has been checked. Failures come back as
 * small integer codes, which a last function turns into message text, or as a plain false from the
 * backup.
 */
#include "client/examscreen/screen/answer_pack.h"

#include <cstring>
#include <mutex>

#include "foundation/folder/folder_copy.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/fs/write_leftovers.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace velmora::examscreen {
namespace {

// Squale's export, or nullptr with the reason in *code.
HlCompressFunction LoadCompress(platform::module::Library& library, int* code) {
  // The caller owns the library object and must keep it loaded while it uses the returned pointer.
  // *code is written on failure only, so callers set it beforehand.
  if (!library.Load("Squale.dll")) {
    *code = kPackNoLibrary;
    return nullptr;
  }
  auto compress = library.Function<HlCompressFunction>("HlCompress");
  if (!compress) {
    library.Free();
    *code = kPackNoExport;
  }
  return compress;
}

// The names a killed pack leaves beside its archive: the file packed into
// (".part") and Squale's uncoded pack (".cmb") of it or of the archive.
bool IsPackLeftover(std::string_view name) {
  // Upper-casing makes the match ignore ASCII case, so "0001.hlc.part" counts. A bare ".HLC.PART"
  // with nothing before it does not, because the name must be longer than the ending.
  const std::string upper = platform::text::UpperAscii(name);
  for (const char* end : {".HLC.PART", ".HLC.PART.CMB", ".HLC.CMB"}) {
    const size_t n = std::strlen(end);
    if (upper.size() > n && upper.compare(upper.size() - n, n, end) == 0) return true;
  }
  return false;
}

// Packs into a file beside the archive and renames it into place, so that
// a process killed while packing leaves no cut archive for an upload (the
// server's re-collection takes whatever archive exists); what earlier
// killed packs left in the folder goes first. The archive is gone or not
// writable beforehand, as the callers have made sure. Squale's calls must
// not overlap: the hand-in's worker and a re-collection take turns.
bool CompressInPlace(HlCompressFunction compress, const std::string& source, const std::string& archive) {
  static std::mutex packing;
  std::lock_guard lock(packing);
  // Done under the lock: otherwise this sweep could delete the ".part" file that another thread is
  // still writing.
  platform::fs::RemoveLeftovers(archive, IsPackLeftover);
  const std::string part = archive + ".part";
  if (!compress(source.c_str(), part.c_str(), 0)) {
    platform::fs::DeleteFile(part);
    return false;
  }
  // The old archive goes only after the new pack has succeeded, so a failed compression leaves an
  // existing one untouched.
  if (platform::fs::Exists(archive)) platform::fs::DeleteFile(archive);
  return platform::fs::MoveFile(part, archive);
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

// Every trailing "\" is removed because callers append "PB" straight to the name: "D:\KS\EXAM\"
// gives "D:\KS\EXAMPB", a sibling of the paper folder and not a folder inside it.
std::string PaperFolderBase(const std::string& paperFolder) {
  std::string f = paperFolder;
  while (!f.empty() && f.back() == '\\') f.pop_back();
  return f;
}

std::string AnswerArchivePath(const std::string& paperFolder, const std::string& examineeId) {
  return PaperFolderBase(paperFolder) + "PB\\" + examineeId + ".HLC";
}

std::string BackupCopyPath(const std::string& paperFolder, const std::string& examineeId) {
  return PaperFolderBase(paperFolder) + "PB\\BK\\" + examineeId;
}

std::string BackupArchivePath(const std::string& paperFolder, const std::string& examineeId) {
  return BackupCopyPath(paperFolder, examineeId) + ".HLC";
}

// "r+" opens an existing file for update without emptying it, so the probe leaves the contents
// alone.
bool IsFileWritable(const std::string& path) {
  if (!platform::fs::Exists(path)) return true;
  std::FILE* f = platform::fs::OpenStdio(path, "r+");
  if (!f) return false;
  platform::fs::CloseStdio(f);
  return true;
}

int PackAnswers(const std::string& paperFolder, const std::string& examineeId) {
  platform::module::Library library;
  int code = kPackWritten;
  HlCompressFunction compress = LoadCompress(library, &code);
  if (!compress) return code;
  const std::string source = WithSlash(paperFolder);
  const std::string folder = PaperFolderBase(paperFolder) + "PB\\";
  if (!platform::fs::IsDirectory(folder) && !platform::fs::CreateDirectories(folder)) return kPackNoFolder;
  const std::string archive = folder + examineeId + ".HLC";
  // The slow path runs only when the first delete fails or the file still cannot be opened. It
  // runs the unlocker on the archive folder, then deletes again with a 100 ms pause on either
  // side. The second delete's result is not looked at: the writability test after it decides, and
  // passes when the archive is gone or can be opened.
  if (!(platform::fs::DeleteFile(archive) && IsFileWritable(archive))) {
    // This object copies nothing; it has an empty destination and serves only for its unlocker and
    // lock check.
    foundation::CFolderCopy check(PaperFolderBase(paperFolder) + "PB", "");
    check.RunUnlocker();
    check.CheckFilesNotLocked();
    platform::time::Sleep(100);
    platform::fs::DeleteFile(archive);
    platform::time::Sleep(100);
    if (!IsFileWritable(archive)) return kPackNoFolder;
  }
  return CompressInPlace(compress, source, archive) ? kPackWritten : kPackFailed;
}

int PackFolder(const std::string& source, const std::string& archive) {
  platform::module::Library library;
  int code = kPackWritten;
  HlCompressFunction compress = LoadCompress(library, &code);
  if (!compress) return code;
  // For "D:\OUT\a.HLC" this makes "D:\OUT"; an archive name without a separator skips the step.
  const size_t slash = platform::fs::LastSeparator(archive);
  if (slash != std::string::npos && !platform::fs::CreateDirectories(archive.substr(0, slash))) return kPackNoFolder;
  return CompressInPlace(compress, source, archive) ? kPackWritten : kPackFailed;
}

bool BackupAnswerPack(const std::string& paperFolder, const std::string& examineeId,
                      const foundation::CFolderCopy::Notice& notice) {
  const std::string root = PaperFolderBase(paperFolder) + "PB\\BK";
  platform::fs::CreateDirectories(root + "\\");
  const std::string copy = BackupCopyPath(paperFolder, examineeId);
  const std::string archive = BackupArchivePath(paperFolder, examineeId);
  foundation::CFolderCopy copier(PaperFolderBase(paperFolder), copy);
  copier.SetNotice(notice);
  // The unlocker runs before the lock check, and both before the copy, so that files held open are
  // dealt with before they are read.
  copier.RunUnlocker();
  copier.CheckFilesNotLocked();
  if (!copier.CopyAndVerify()) return false;
  if (platform::fs::Exists(archive) && !IsFileWritable(archive)) return false;
  platform::module::Library library;
  int code = 0;
  HlCompressFunction compress = LoadCompress(library, &code);
  if (!compress || !CompressInPlace(compress, copy, archive)) return false;
  library.Free();
  // The archive must exist and open before the copy is deleted, since the copy is what remains if
  // packing went wrong. A copy that cannot be removed also makes the result false, although the
  // archive is then in place.
  if (!platform::fs::Exists(archive) || !IsFileWritable(archive)) return false;
  return platform::fs::RemoveTree(copy);
}

const char* PackErrorMessage(int code, int* seconds) {
  *seconds = -1;
  switch (code) {
    case kPackNoLibrary:
    case kPackNoExport:
      return "无法打包试卷(LF)";
    case kPackFailed:
      return "无法打包试卷(EF)";
    case kPackNoFolder:
      return "无法创建试卷备份目录。请检查本地硬盘写权限存在。请监考机进行处理。";
    case 5:
      return "考生试卷包打包时发现文件占用且无法被解锁，请重新启动计算机，重新交卷。";
    // Codes without a case, 0 among them, end here and are the only ones to get 10 seconds; the
    // others keep -1.
    default:
      *seconds = 10;
      return "Unknow Pack Error.";
  }
}

}  // namespace velmora::examscreen
