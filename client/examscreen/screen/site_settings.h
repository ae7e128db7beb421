// Settings of one exam site for the exam screen, kept in the registry store
// under HKEY_LOCAL_MACHINE "SOFTWARE\Velmora\Client" (REG_SZ values):
//  - "HostsFile": the hosts file that receives the candidate's block
//    (default: the system's /etc/hosts);
//  - "FolderOpener": the program that shows a work folder to the candidate,
//    started with the folder's path as its one argument (default
//    "xdg-open").
#pragma once

#include <string>
#include <string_view>

namespace velmora::examscreen {

inline constexpr const char kClientSettingsKey[] = "SOFTWARE\\Velmora\\Client";

// The value, or fallback when it is missing or empty.
std::string SiteSetting(std::string_view name, std::string_view fallback);

}  // namespace velmora::examscreen
