// The texts the main dialog exchanges with the exam server, apart from the
// sockets: the version reply (database name and paper key), the 393-byte
// file request of command 1303 with the sources and targets of each kind,
// and the answer archive of a candidate (upload and recollection).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/db/exam_site_records.h"

namespace client {

enum FileKind { kFilePaper = 6001, kFilePhoto = 6002, kFileSavedPaper = 6003, kFileUpdatePack = 6004 };

// Told when a file of the saved paper comes after the exam screen opened.
inline constexpr const char kMsgSavedPaperLate[] =
    "移机考生试卷未完整下载：部分文件在考试界面打开后才到达。请重新登录。";

// Told once an exam screen when question files did not reach the server
// (a path too deep for a frame to name, or the link gone): the saved paper
// a moved candidate gets back lacks them.
inline constexpr const char kMsgQuestionFilesNotSent[] =
    "部分考生文件未能备份到服务器（文件夹层次过深或服务器连接中断）。请减少文件夹层次，并报告监考老师。";

// The paper key is the reply's number less this offset (the server adds it).
inline constexpr int kPaperKeyOffset = 7;

struct VersionReply {
  std::string database;  // the text before the first ","
  int paperKey = 0;      // the decimal number after the last ",", less the offset
};
// Refused (nullopt) when the text holds no ",,". The number is read as
// strtoll reads it and held to the int range before the offset is taken.
std::optional<VersionReply> ParseVersionReply(std::string_view text);

struct FileRequest {
  int kind = 0;
  std::string source;  // at most 259 bytes
  std::string target;  // at most 127 bytes
};
inline constexpr size_t kFileRequestSize = 393;
// The zero-filled 393-byte text; empty when a field does not fit.
std::string FileRequestText(const FileRequest& request);

// 6001: paper w with elective module l (the module takes part only when
// the site has more than one, EnvValue21 > 1).
FileRequest PaperRequest(const EnvRuleInfo& settings, int paper, int module);
FileRequest PhotoRequest(const EnvRuleInfo& settings, const std::string& examineeId);
FileRequest SavedPaperRequest(const EnvRuleInfo& settings, const std::string& examineeId);
FileRequest UpdatePackRequest(const std::string& programFolder, const std::string& version);

// A candidate id that can name a file: not empty, no separators, no ":",
// not "." or "..".
bool IsPlainCandidateId(std::string_view id);
// The answer archive: the paper folder without its trailing "\", "PB\",
// the id and ".HLC"; empty for an id that is not plain.
std::string AnswerArchivePath(const EnvRuleInfo& settings, const std::string& examineeId);
// Where the server stores it: "Answers\" id "\" id ".HLC".
std::string AnswerArchiveTarget(const std::string& examineeId);

}  // namespace client
