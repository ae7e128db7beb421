/*
 * Builds and reads the texts exchanged with the exam server, in plain functions that keep no state
 * between calls. The request builders choose a kind, a source and a target from the settings and
 * ids they get; FileRequestText then packs such a request into its fixed layout. ParseVersionReply
 * works the other way, from received text to values.
 */
#include "client/app/server_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "client/db/sql_format.h"

namespace client {

using client::db::FieldText;
using client::db::PrintfText;

std::optional<VersionReply> ParseVersionReply(std::string_view text) {
  if (text.find(",,") == std::string_view::npos) return std::nullopt;
  VersionReply reply;
  // The name ends at the first comma and the number starts after the last, so "site,x,,200" gives
  // "site" and 200; what lies between is dropped.
  reply.database = std::string(text.substr(0, text.find(',')));
  // The server's number is outside input: held to the int range (atoi's
  // overflow, and the offset taken from the smallest int, are undefined).
  const std::string number(text.substr(text.rfind(',') + 1));
  const long long value = std::strtoll(number.c_str(), nullptr, 10);
  // The lowest number let through is the smallest int plus 7, so taking the offset off cannot
  // leave the int range. Text without digits reads as 0 and gives -7.
  constexpr long long kLowest = std::numeric_limits<int>::min() + static_cast<long long>(kPaperKeyOffset);
  constexpr long long kHighest = std::numeric_limits<int>::max();
  reply.paperKey = static_cast<int>(std::clamp(value, kLowest, kHighest) - kPaperKeyOffset);
  return reply;
}

std::string FileRequestText(const FileRequest& request) {
  // The limits leave a zero byte after each text: 4 bytes of kind, 260 of source, 128 of target
  // and one last zero byte make 393.
  if (request.kind < 0 || request.kind > 9999 || request.source.size() > 259 || request.target.size() > 127)
    return {};
  std::string text(kFileRequestSize, '\0');
  std::string kind = PrintfText("%04d", request.kind);
  std::memcpy(text.data(), kind.data(), 4);
  std::memcpy(text.data() + 4, request.source.data(), request.source.size());
  std::memcpy(text.data() + 264, request.target.data(), request.target.size());
  return text;
}

namespace {
std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}
}  // namespace

FileRequest PaperRequest(const EnvRuleInfo& settings, int paper, int module) {
  const std::string folder = WithBackslash(FieldText(settings.PaperFolder));
  // Paper 12 with module 5 is saved as "00120005.HLC" here, and as "SUBTEST.0012.HLC" below, where
  // the module is ignored.
  if (settings.EnvValue21 > 1)
    return {kFilePaper, PrintfText("SUBTEST.%04d\\%04d%04d\\%04d%04d.HLC", paper, paper, module, paper, module),
            folder + PrintfText("%04d%04d.HLC", paper, module)};
  return {kFilePaper, PrintfText("SUBTEST.%04d\\SUBTEST.%04d.HLC", paper, paper),
          folder + PrintfText("SUBTEST.%04d.HLC", paper)};
}

FileRequest PhotoRequest(const EnvRuleInfo& settings, const std::string& examineeId) {
  // The folder goes out as stored, without the closing backslash that SavedPaperRequest makes sure
  // of.
  return {kFilePhoto, examineeId, FieldText(settings.PaperFolder)};
}

FileRequest SavedPaperRequest(const EnvRuleInfo& settings, const std::string& examineeId) {
  return {kFileSavedPaper, examineeId, WithBackslash(FieldText(settings.PaperFolder))};
}

FileRequest UpdatePackRequest(const std::string& programFolder, const std::string& version) {
  return {kFileUpdatePack, "HLP" + version + ".HLC", programFolder};
}

bool IsPlainCandidateId(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find_first_of("\\/:") == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

std::string AnswerArchivePath(const EnvRuleInfo& settings, const std::string& examineeId) {
  if (!IsPlainCandidateId(examineeId)) return {};
  std::string folder = FieldText(settings.PaperFolder);
  // "PB" extends the folder's own name: "D:\KS" and "D:\KS\" both lead to "D:\KSPB\", a folder
  // beside the paper folder and not inside it.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder + "PB\\" + examineeId + ".HLC";
}

std::string AnswerArchiveTarget(const std::string& examineeId) {
  return "Answers\\" + examineeId + "\\" + examineeId + ".HLC";
}

}  // namespace client
