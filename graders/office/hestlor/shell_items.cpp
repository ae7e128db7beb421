// The shell, network and system items of the Windows-operation marker.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/path_text.h"
#include "graders/office/hestlor/date_text.h"
#include "graders/office/hestlor/ip_config.h"
#include "graders/office/hestlor/mark_windows.h"
#include "graders/office/hestlor/share_list.h"
#include "graders/office/hestlor/shell_folders.h"
#include "platform/automation/servers.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace hestlor {

namespace fs = platform::fs;
namespace reg = platform::registry;
using platform::text::EqualsNoCase;

namespace {

constexpr const char* kRight = "此项操作正确！";
constexpr const char* kWrong = "此项操作不正确！";

// A folder made absolute, at most 1024 characters; "" when it cannot be.
std::string Absolute(const std::string& path) {
  std::optional<std::string> full = fs::FullPath(path);
  if (!full || full->size() > 1024) return {};
  return *full;
}

}  // namespace

// Each known location returns from inside the switch, so the message at the end is reached only by
// a value without a case.
std::string CQbxMarkWindows::ResolveLocation(Location location) {
  switch (location) {
    case Location::kUserStartup: return ReadShellFolder(reg::HKEY_CURRENT_USER, "Startup");
    case Location::kCommonStartup: return ReadShellFolder(reg::HKEY_LOCAL_MACHINE, "Common Startup");
    case Location::kUserPrograms: return ReadShellFolder(reg::HKEY_CURRENT_USER, "Programs");
    case Location::kCommonStartMenu: {
      // Found by going up from the common Startup folder: two levels give the Start menu, one
      // level gives Programs. An empty result is returned at once, because "\..\.." alone would be
      // resolved against something else.
      const std::string startup = ReadShellFolder(reg::HKEY_LOCAL_MACHINE, "Common Startup");
      return startup.empty() ? std::string() : Absolute(startup + "\\..\\..");
    }
    case Location::kCommonPrograms: {
      const std::string startup = ReadShellFolder(reg::HKEY_LOCAL_MACHINE, "Common Startup");
      return startup.empty() ? std::string() : Absolute(startup + "\\..");
    }
    case Location::kUserDesktop: return ReadShellFolder(reg::HKEY_CURRENT_USER, "Desktop");
    case Location::kCommonDesktop: return ReadShellFolder(reg::HKEY_LOCAL_MACHINE, "Common Desktop");
    case Location::kUserFavorites: return ReadShellFolder(reg::HKEY_CURRENT_USER, "Favorites");
    case Location::kAnswerFolder: return m_AnswerFolder;
  }
  ShowRuleError("错误的位置描述", "提示");
  return {};
}

// Scores the share of arguments that name an existing entry which is not a folder: two hits out of
// three give 2/3. An item without arguments has nothing to fail and scores 1.
double CQbxMarkWindows::CheckShortcuts(const Token* item, const std::string& folder) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  std::string root = folder;
  foundation::AppendBackslash(root);
  int satisfied = 0;
  // Holds the verdict of the last argument looked at, so the log gets one text for the item, not
  // one for each argument.
  const char* verdict = nullptr;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    // A skipped argument still counts in n, so it lowers the score like a failed one.
    if (argument == nullptr) continue;
    bool ok = false;
    // A lookup that throws counts as not satisfied, and the remaining arguments are still checked.
    try {
      // m_pFound belongs to the lookup just made, so it is read only after Lookup has succeeded.
      ok = Lookup(root + argument->GetRawText()) && !m_pFound->IsDirectory();
    } catch (...) {
    }
    if (ok) ++satisfied;
    verdict = ok ? kRight : kWrong;
  }
  if (verdict != nullptr) m_LineLog += verdict;
  return static_cast<double>(satisfied) / n;
}

double CQbxMarkWindows::CheckShareExists(const Token* item) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  double r = 0.0;
  const std::string name = Argument(item, 1)->GetRawText();
  if (n > 1) {
    CShareList shares;
    // The result is not needed: Load empties the list first, so a failure leaves no shares to
    // find.
    shares.Load();
    // The second argument is relative to the answer root, which is put in front of it before
    // comparing.
    r = shares.HasSharePath(name.c_str(), AnswerRoot() + Argument(item, 2)->GetRawText()) ? 1.0 : 0.0;
  }
  // The share the question asked for is removed again, whatever the result.
  CShareList::RemoveShare(name);
  return r;
}

// Scores 1 unless the named share points to the given path; the same name on another folder passes
// too. In contrast to CheckShareExists, the path is taken as written and no share is removed.
double CQbxMarkWindows::CheckShareAbsent(const Token* item) {
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  if (n == 1) return 0.0;
  CShareList shares;
  shares.Load();
  return shares.HasSharePath(Argument(item, 1)->GetRawText().c_str(), Argument(item, 2)->GetRawText()) ? 0.0 : 1.0;
}

// Collects the addresses, masks, gateways and name servers of all adapters into four texts, then
// looks for each expected value inside the text its name selects. A match on any adapter is
// enough.
double CQbxMarkWindows::CheckNetSettings(const Token* item) {
  IpConfigSource& source = CurrentIpConfigSource();
  std::string ipText, maskText, gatewayText, dnsText;
  if (std::optional<std::vector<AdapterInfo>> adapters = source.Adapters()) {
    for (const AdapterInfo& adapter : *adapters) {
      for (size_t k = 0; k < adapter.addresses.size(); ++k) {
        if (k > 0) ipText += "\r\n";
        ipText += adapter.addresses[k].first;
      }
      // One mask for each adapter, that of its first address; an adapter without addresses
      // contributes 0.0.0.0.
      maskText += (adapter.addresses.empty() ? std::string("0.0.0.0") : adapter.addresses.front().second) + "\n";
      gatewayText += adapter.gateway + "\n";
    }
  } else {
    m_LineLog += "获取网络失败3\t";
  }
  if (std::optional<std::vector<std::string>> servers = source.DnsServers()) {
    dnsText = (servers->empty() ? std::string() : servers->front()) + "\t";
    for (size_t k = 1; k < servers->size(); ++k) dnsText += (*servers)[k] + "\n";
  } else {
    m_LineLog += "获取网络失败4\t";
  }
  const int n = ArgumentCount(item);
  // Tested after the collecting, so a failed query is logged even for an item without arguments.
  if (n < 1) return 1.0;
  int satisfied = 0;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    const std::string& name = argument->GetName();
    // An unknown name selects no text and counts as not satisfied.
    const std::string* text = EqualsNoCase(name, "IP")        ? &ipText
                              : EqualsNoCase(name, "SubNet")  ? &maskText
                              : EqualsNoCase(name, "GateWay") ? &gatewayText
                              : EqualsNoCase(name, "DNS")     ? &dnsText
                                                              : nullptr;
    if (text != nullptr && text->find(argument->GetValue()) != std::string::npos) ++satisfied;
  }
  return static_cast<double>(satisfied) / n;
}

double CQbxMarkWindows::CheckSetup(const Token* item) {
  // Both sources are read once before the loop, so all arguments are judged against the same
  // state.
  m_TaskbarSettings.ReadSettings();
  CTaskbarState state;
  state.Refresh();
  const int n = ArgumentCount(item);
  if (n < 1) return 1.0;
  int satisfied = 0;
  for (int i = 1; i <= n; ++i) {
    const Token* argument = Argument(item, i);
    if (argument == nullptr) continue;
    const std::string& name = argument->GetName();
    const std::string& value = argument->GetValue();
    // Stays empty when the name is not one of the on/off settings, which keeps "not such a
    // setting" apart from "switched off".
    std::optional<bool> setting;
    if (EqualsNoCase(name, "TaskBarAlwaysOnTop") || EqualsNoCase(name, "AlwaysOnTop"))
      setting = (state.m_nState & CTaskbarState::kAlwaysOnTop) != 0;
    else if (EqualsNoCase(name, "TaskBarAutoHide") || EqualsNoCase(name, "AutoHide"))
      setting = (state.m_nState & CTaskbarState::kAutoHide) != 0;
    else if (EqualsNoCase(name, "LittleIcon"))
      setting = m_TaskbarSettings.IsSmallIcons();
    else if (EqualsNoCase(name, "ShowTimer") || EqualsNoCase(name, "ShowTime"))
      setting = m_TaskbarSettings.IsClockShown();
    if (setting) {
      // Any value other than TRUE, ignoring case, asks for the setting to be off: "AutoHide=no"
      // earns when the taskbar does not hide.
      if (*setting == EqualsNoCase(value, "TRUE")) ++satisfied;
    } else if (EqualsNoCase(name, "SystemDate") || EqualsNoCase(name, "Date")) {
      int year = 0, month = 0, day = 0;
      const platform::time::LocalTime today = platform::time::Now();
      // The stated date must parse and equal the local date at the moment of marking in all three
      // parts.
      if (ParseDateText(value, year, month, day) && year == today.year && month == today.month && day == today.day)
        ++satisfied;
    } else if (!EqualsNoCase(name, "DateInit")) {
      ShowRuleError(argument->GetRawText().c_str(), "??");
    }
  }
  return static_cast<double>(satisfied) / n;
}

// Opens the document through Word's automation interface, copies its text and searches that copy
// after Word has quit. Failures while opening or reading are logged and score 0.
double CQbxMarkWindows::CheckWordText(const Token* item) {
  if (ArgumentCount(item) < 2) return 0.0;
  const std::string document = Argument(item, 1)->GetRawText();
  if (fs::GetAttributes(document) == fs::kInvalidAttributes) return 0.0;
  namespace au = platform::automation;
  std::string text;
  try {
    // If this call throws there is no application to quit, so control goes straight to the outer
    // handler.
    au::ObjectPtr word = au::createObject("Word.Application");
    const au::Variant missing = au::Variant::Missing();
    std::string path = m_AnswerFolder;
    foundation::AppendBackslash(path);
    path += document;
    // Once Word runs it has to be told to quit on failure as well, or its process would stay
    // behind. The error is then passed on to the outer handler, which writes the log.
    try {
      // The arguments go by position. The second to fourth suppress the conversion prompt, open
      // the file read-only and keep it out of the recent files.
      word->get("Documents").ToObject()->call(
          "Open", {au::Variant(path), au::Variant(false), au::Variant(true), au::Variant(false), au::Variant(""),
                   au::Variant(""), au::Variant(true), au::Variant(""), au::Variant(""), au::Variant(true),
                   au::Variant(true), au::Variant(true)});
      au::ObjectPtr active = word->get("ActiveDocument").ToObject();
      // With both bounds left out, Range covers the whole main text.
      text = active->call("Range", {missing, missing}).ToObject()->get("Text").ToText();
      active->call("Close", {missing, missing, missing});
    } catch (...) {
      word->call("Quit", {missing, missing, missing});
      throw;
    }
    word->call("Quit", {missing, missing, missing});
  } catch (...) {
    m_LineLog += "文件打开失败！";
    return 0.0;
  }
  // The wanted text may stand anywhere in the document, but case and blanks must agree exactly.
  if (text.find(Argument(item, 2)->GetRawText()) != std::string::npos) {
    m_LineLog += kRight;
    return 1.0;
  }
  m_LineLog += "文件中无该内容！";
  return 0.0;
}

// A diagnostic item: shows the current line and its numbered arguments in a message box and earns
// nothing.
double CQbxMarkWindows::Dump(const Token* item) {
  std::string text = m_pCurLine->Dump() + "\r\n Aruguments list:\r\n";
  const int n = ArgumentCount(item);
  for (int i = 1; i <= n; ++i) {
    // Large enough for any int with its suffix, and snprintf is bounded by the size; the argument
    // text is appended separately because its length is not limited.
    char entry[32];
    std::snprintf(entry, sizeof entry, "%2d ==", i);
    text += entry;
    text += "{" + Argument(item, i)->GetRawText() + "}";
  }
  platform::ui::MessageBox(text, "", platform::ui::MB_OK);
  return 0.0;
}

}  // namespace hestlor
