// The candidate's block of host names in the hosts file, which makes the
// names of a question's simulated servers resolve on this machine.
//
// The block runs from "# 考试系统START 学号:<number>******************\r\n"
// to the footer "# 考试系统END******************" (no line break after).
// Adding grows the same candidate's block, replaces another candidate's
// and appends a new one otherwise; removing drops the first block and
// leaves a file without a whole block unchanged. The file's path is a
// setting (the system's hosts file on an install, a temporary file in
// tests); every rewrite goes through a temporary file and a rename, so a
// crash leaves the old or the new file whole. Texts are GBK bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::examscreen {

inline constexpr const char kHostsFooter[] = "# 考试系统END******************";

// Leading and trailing white space (blank, tab, CR, LF, VT, FF) removed.
std::string TrimSpace(std::string_view text);

// "address=>name" lines → "address name\r\n" lines; others dropped.
std::string HostsBlockBody(std::string_view hostLines);
// The hosts text with the body added for the candidate.
std::string AddHostsBlockText(const std::string& text, const std::string& body, const std::string& candidate);
// The text without its first block; nullopt when no whole block is there.
std::optional<std::string> RemoveHostsBlockText(const std::string& text);

// The hosts file: the path set here (tests), else the site setting
// HKEY_LOCAL_MACHINE "SOFTWARE\Velmora\Client" "HostsFile", else the
// system's /etc/hosts; empty (no file: both operations give false) when
// the setting names a path that maps to none.
std::filesystem::path HostsFilePath();
void SetHostsFilePath(const std::filesystem::path& path);  // empty: the system's

// False, touching nothing, when the file cannot be read and replaced:
// read-only, in a read-only folder, or held open by another program that
// shares no writes (a share-mode open, the platform's advisory lock). The
// file is held the same way from the read to the rename.
bool AddHostsBlock(std::string_view hostLines, const std::string& candidate);
bool RemoveHostsBlock();

}  // namespace velmora::examscreen
