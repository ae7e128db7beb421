/*
 * Translates the names used in settings lines into registry keys and values, and moves single
 * values between text and the registry. Two constant tables drive the look-ups, which scan from
 * the top and take the first match. A caller finds the group's key and the setting's value name
 * first, then passes both to WriteValue or ReadValue with the type that the setting's text flag
 * selects. The class holds no state, so an instance can be made wherever one is needed.
 */
#include "client/examscreen/browser/ie_setting_table.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/text/text.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;

struct Group {
  const char* name;
  const char* key;
};
constexpr std::array<Group, 4> kGroups{{
    {"AdvancedSetting", "Software\\Microsoft\\Internet Explorer\\Main"},
    {"InternetSetting", "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3"},
    {"LocalSetting", "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\1"},
    {"TrustSetting", "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\2"},
}};

struct Setting {
  const char* name;
  const char* value;
  bool text;
};
// The numeric rows are the browser's zone action codes, stored under their
// own number.
constexpr std::array<Setting, 28> kSettings{{
    {"InlineImages", "Display Inline Images", true},
    {"StartPage", "Start Page", true},
    {"DownloadComplete", "NotifyDownloadComplete", true},
    {"PrintBackground", "Print_Background", true},
    {"PlayAnimations", "Play_Animations", true},
    {"BackgroundSounds", "Play_Background_Sounds", true},
    {"InlineVideos", "Display Inline Videos", true},
    {"ImageResize", "Enable AutoImageResize", true},
    {"ScriptDebugIE", "DisableScriptDebuggerIE", true},
    {"1405", "1405", false}, {"1201", "1201", false}, {"1004", "1004", false}, {"1001", "1001", false},
    {"1200", "1200", false}, {"1A02", "1A02", false}, {"1A03", "1A03", false}, {"1402", "1402", false},
    {"1400", "1400", false}, {"1407", "1407", false}, {"1606", "1606", false}, {"1607", "1607", false},
    {"1A04", "1A04", false}, {"1601", "1601", false}, {"1802", "1802", false}, {"1804", "1804", false},
    {"1800", "1800", false}, {"1803", "1803", false}, {"1604", "1604", false},
}};

}  // namespace

// Accumulates in unsigned arithmetic, so a number that is too long wraps modulo 2^32 instead of
// overflowing a signed type: "4294967299" gives 3.
int32_t DecimalValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + uint32_t(text[i] - '0');
  // For "-1" value is 1, and 0u - 1 is 0xFFFFFFFF, which becomes -1 as int32_t.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// Leaves key untouched when the group is unknown.
bool CIESettingTable::FindGroupKey(std::string_view group, std::string* key) const {
  for (const Group& g : kGroups) {
    if (platform::text::EqualsNoCase(group, g.name)) {
      *key = g.key;
      return true;
    }
  }
  return false;
}

// Gives the table's own spelling of the value name: "1a02" finds "1A02", and "inlineimages" finds
// "Display Inline Images" with text set. The outputs stay as they were when nothing matches.
bool CIESettingTable::FindSetting(std::string_view setting, std::string* valueName, bool* text) const {
  for (const Setting& s : kSettings) {
    if (platform::text::EqualsNoCase(setting, s.name)) {
      *valueName = s.value;
      *text = s.text;
      return true;
    }
  }
  return false;
}

// The reverse of FindSetting. It is unambiguous because no two rows share a value name; a new row
// has to keep that so.
bool CIESettingTable::FindSettingName(std::string_view valueName, std::string* setting, bool* text) const {
  for (const Setting& s : kSettings) {
    if (platform::text::EqualsNoCase(valueName, s.value)) {
      *setting = s.name;
      *text = s.text;
      return true;
    }
  }
  return false;
}

int CIESettingTable::WriteValue(reg::HKEY root, std::string_view keyPath, std::string_view valueName,
                                std::string_view value, uint32_t type) const {
  reg::HKEY key = 0;
  if (reg::OpenKey(root, keyPath, reg::KEY_WRITE, &key) != reg::kOk) return kKeyNotOpened;
  int32_t rc = reg::kOk;
  if (type == reg::REG_SZ) {
    rc = reg::SetValue(key, valueName, reg::REG_SZ, value.data(), static_cast<uint32_t>(value.size()));
  } else if (type == reg::REG_DWORD) {
    // The cast keeps the bit pattern, so "-1" is stored as 0xFFFFFFFF.
    rc = reg::SetDword(key, valueName, static_cast<uint32_t>(DecimalValue(value)));
  }
  reg::CloseKey(key);
  return rc == reg::kOk ? kDone : kNotWritten;
}

// Sets value only when the result is kDone, so a caller can put in its own default otherwise.
int CIESettingTable::ReadValue(reg::HKEY root, std::string_view keyPath, std::string_view valueName,
                               std::string* value, uint32_t type) const {
  reg::HKEY key = 0;
  if (reg::OpenKey(root, keyPath, reg::KEY_READ, &key) != reg::kOk) return kKeyNotOpened;
  int result = kNotRead;
  if (type == reg::REG_SZ) {
    char buffer[256] = {};
    uint32_t size = sizeof buffer;
    uint32_t stored = 0;
    // WriteValue stores texts without a NUL, so the length is bounded by the returned size; a NUL
    // inside that range still ends the text.
    if (reg::QueryValueEx(key, valueName, &stored, buffer, &size) == reg::kOk) {
      *value = std::string(buffer, strnlen(buffer, size));
      result = kDone;
    }
  } else if (type == reg::REG_DWORD) {
    uint32_t word = 0;
    uint32_t size = sizeof word;
    uint32_t stored = 0;
    // A value that is not exactly four bytes long is left as kNotRead.
    if (reg::QueryValueEx(key, valueName, &stored, &word, &size) == reg::kOk && size == sizeof word) {
      char text[16];
      // Printed as signed, so 0xFFFFFFFF reads back as "-1", which DecimalValue turns into the
      // same bits again. The longest result, "-2147483648", takes 12 bytes with its NUL.
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<int32_t>(word)));
      *value = text;
      result = kDone;
    }
  }
  reg::CloseKey(key);
  return result;
}

}  // namespace velmora::examscreen
