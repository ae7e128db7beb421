/*
 * Marks one stored setting against a rule. Identify turns the item name and rule value into a key
 * path, value name, kind and expected result; OpenKey and ReadValue then fetch what the registry
 * holds, and Matches compares the two by kind. The steps hand results on through the object's
 * fields, so their order in Check matters: Matches relies on the expected fields filled by
 * Identify and the actual fields reset by ReadValue. The mail class replaces Identify alone and
 * shares the reading and comparing.
 */
#include "graders/office/hestlor/net_setting.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace hestlor {

namespace reg = platform::registry;

namespace {

constexpr const char* kMain = "Software\\Microsoft\\Internet Explorer\\Main";
constexpr const char* kSettings = "Software\\Microsoft\\Internet Explorer\\Settings";
constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kScripts26 = "Software\\Microsoft\\Internet Explorer\\International\\Scripts\\26";
// Type 5 is the registry's DWORD with the high byte first; ReadValue reverses the byte order for
// it.
constexpr uint32_t kRegDwordBigEndian = 5;
// Stands for a number that could not be read. It differs from 0, so a rule expecting "off" does
// not match an absent value.
constexpr int kUnreadNumber = 88888;

struct Word {
  const char* word;
  int number;
};

// The number of the first row whose word equals value, else fallback.
int Lookup(const std::string& value, std::initializer_list<Word> rows, int fallback) {
  // Rows are tried in order and compared exactly, so case and blanks in the rule value count. An
  // unlisted or empty word takes the fallback.
  for (const Word& row : rows)
    if (value == row.word) return row.number;
  return fallback;
}

struct Page {
  const char* word;
  const char* address;
};

// Five portals, the blank page and the address of any other word.
constexpr Page kStartPages[] = {
    {"新浪", "http://www.sina.com.cn/"}, {"搜狐", "http://www.sohu.com/"},   {"网易", "http://www.163.com/"},
    {"百度", "http://www.baidu.com/"},   {"雅虎", "http://cn.yahoo.com/"}, {"空白", "about:blank"},
};
constexpr const char* kOtherStartPage = "http://www.hao123.com/";

std::string StartPage(const std::string& value) {
  for (const Page& page : kStartPages)
    if (value == page.word) return page.address;
  return kOtherStartPage;
}

// The text has no blanks, yet a stored "0, 0, 255" still equals blue because Matches folds both
// sides. Any unlisted word means black.
std::string Colour(const std::string& value) {
  if (value == "白色") return "255,255,255";
  if (value == "红色") return "255,0,0";
  if (value == "绿色") return "0,255,0";
  if (value == "蓝色") return "0,0,255";
  return "0,0,0";
}

// The highest level has no row of its own: every word other than the three listed gives 73728.
int ZoneLevel(const std::string& value) {
  return Lookup(value, {{"低", 65536}, {"中低", 66816}, {"中", 69632}}, 73728);
}

}  // namespace

std::string FoldSettingText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The space character alone is dropped; tabs and line breaks stay and count in a comparison.
    if (c == ' ') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

int CQbxNetSetting::YesNo() const { return m_RuleValue == "YES" ? 1 : 0; }

int CQbxNetSetting::RuleInteger() const {
  const long n = std::strtol(m_RuleValue.c_str(), nullptr, 10);
  // Where long has 64 bits the value is clamped to the int range, so "3000000000" becomes
  // 2147483647. Where it has 32 bits, strtol itself stops at the same limits.
  return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
}

// Sets where to look and how to compare, not what to expect. The caller must also fill the field
// that belongs to the kind: the text, the number, or the bytes with their count.
void CQbxNetSetting::Expect(const std::string& key, const std::string& valueName, int kind) {
  m_KeyPath = key;
  m_ValueName = valueName;
  m_nKind = kind;
}

// The two tables cover names that share one rule for the expected result; the branches after them
// derive a key or a result of their own. On false the target fields keep their earlier contents,
// so they must not be used.
bool CQbxNetSetting::Identify() {
  const std::string& n = m_Name;
  const std::string main = kMain;
  const std::string is = kInternetSettings;
  // Settings stored as a text equal to the rule value.
  struct Plain {
    const char* name;
    const char* key;
    const char* value;
  };
  static constexpr Plain kPlainTexts[] = {
      {"显示转到", kMain, "ShowGoButton"},
      {"显示图片", kMain, "Display Inline Images"},
      {"播放声音", kMain, "Play_Background_Sounds"},
      {"播放动画", kMain, "Play_Animations"},
      {"播放视频", kMain, "Display Inline Videos"},
      {"下载通知", kMain, "NotifyDownloadComplete"},
      {"下划线", kMain, "Anchor Underline"},
      {"保存目录", kMain, "Save Directory"},
      {"脚本错误", kMain, "Error Dlg Displayed On Every Error"},
      {"友好HTTP", kMain, "Friendly http errors"},
      {"HTML编辑器", "Software\\Microsoft\\Internet Explorer\\Default HTML Editor", "Description"},
      {"Web字体", kScripts26, "IEPropFontName"},
      {"文本字体", kScripts26, "IEFixedFontName"},
  };
  for (const Plain& p : kPlainTexts) {
    if (n != p.name) continue;
    Expect(p.key, p.value, kText);
    // An empty rule value matches an absent setting too, since ReadValue leaves an empty text
    // then.
    m_ExpectedText = m_RuleValue;
    return true;
  }
  // Settings stored as 1 for "YES" and 0 otherwise.
  static constexpr Plain kYesNo[] = {
      {"显示占位符", kMain, "Show image placeholders"},
      {"图像抖动", "Software\\Microsoft\\Internet Explorer", "SmartDithering"},
      {"不用Web页颜色", kSettings, "Always Use My Colors"},
      {"不用Web页字体", kSettings, "Always Use My Font Face"},
      {"不用Web页大小", kSettings, "Always Use My Font Size"},
      {"提交警告", kInternetSettings, "WarnOnPostRedirect"},
      {"转换警告", kInternetSettings, "WarnonZoneCrossing"},
  };
  for (const Plain& p : kYesNo) {
    if (n != p.name) continue;
    Expect(p.key, p.value, kNumber);
    m_nExpectedNumber = YesNo();
    return true;
  }
  if (n == "主页") {
    Expect(main, "Start Page", kText);
    m_ExpectedText = StartPage(m_RuleValue);
  } else if (n == "搜索") {
    Expect(main, "AutoSearch", kNumber);
    m_nExpectedNumber = Lookup(m_RuleValue, {{"不从地址栏", 0}, {"主窗口", 1}, {"转相似站点", 2}}, 3);
  } else if (n == "未访问颜色" || n == "访问过颜色") {
    Expect(kSettings, n == "未访问颜色" ? "Anchor Color" : "Anchor Color Visited", kText);
    m_ExpectedText = Colour(m_RuleValue);
  } else if (n == "天数") {
    Expect(is + "\\Url History", "DaysToKeep", kNumber);
    m_nExpectedNumber = RuleInteger();
  } else if (n == "受限站点" || n == "可信站点") {
    // The site name is part of the key path, not of the compared value: "example.com" looks under
    // Domains\example.com\www, and the number found there tells the zone.
    Expect(is + "\\ZoneMap\\Domains\\" + m_RuleValue + "\\www", "https", kNumber);
    // Zone 4 holds the restricted sites and zone 2 the trusted ones, the same numbers that end the
    // Zones keys below.
    m_nExpectedNumber = n == "受限站点" ? 4 : 2;
  } else if (n == "可信级别" || n == "受限级别") {
    Expect(is + (n == "可信级别" ? "\\Zones\\2" : "\\Zones\\4"), "CurrentLevel", kNumber);
    m_nExpectedNumber = ZoneLevel(m_RuleValue);
  } else if (n == "临时文件") {
    // The limit is kept in kilobytes: "30M" is 30 * 1024 = 30720. An unlisted word expects 102400,
    // which is 100 * 1024, so "100M" needs no row.
    Expect(is + "\\5.0\\Cache\\Content", "CacheLimit", kNumber);
    m_nExpectedNumber = Lookup(m_RuleValue,
                               {{"10M", 10240}, {"20M", 20480}, {"30M", 30720}, {"40M", 40960}, {"50M", 51200},
                                {"60M", 61440}},
                               102400);
  } else {
    return false;
  }
  return true;
}

double CQbxNetSetting::Check(double weight, const std::string& name, const std::string& value) {
  m_dWeight = weight;
  m_Name = name;
  m_RuleValue = value;
  if (!Identify()) {
    // An unknown name returns before the registry is touched, so no key is created for it.
    m_dScore = weight;
    return m_dScore;
  }
  // Neither result is tested here. After a failure the actual fields hold their unread values and
  // Matches decides, which lets an expected empty text still earn.
  OpenKey();
  ReadValue(m_ValueName);
  m_dScore = Matches() ? weight : 0.0;
  return m_dScore;
}

bool CQbxNetSetting::OpenKey() {
  // Cleared first so that a handle from an earlier check cannot be taken for this key.
  m_hKey = 0;
  return reg::CreateKey(m_hRoot, m_KeyPath, reg::REG_OPTION_VOLATILE, reg::KEY_READ, &m_hKey) == reg::kOk;
}

int CQbxNetSetting::ReadValue(const std::string& valueName) {
  // All three results are reset before the first return. A value of another type than expected
  // therefore fails: a text "1" where a number is wanted leaves m_nActualNumber at 88888.
  m_ActualText.clear();
  m_nActualNumber = kUnreadNumber;
  std::memset(m_ActualBytes, 0, sizeof m_ActualBytes);
  m_nActualByteCount = 1;
  if (m_hKey == 0) return 0;
  unsigned char data[kBufferSize] = {};
  uint32_t type = 0;
  // Passed in as the buffer's capacity and used afterwards as the length of the data.
  uint32_t size = kBufferSize;
  const int32_t rc = reg::QueryValueEx(m_hKey, valueName, &type, data, &size);
  // Closed before the result is looked at, so each path below has released the key. The zero makes
  // another read without OpenKey return 0.
  reg::CloseKey(m_hKey);
  m_hKey = 0;
  // The size test keeps the copies below inside the 200-byte buffers; a longer value counts as
  // unread.
  if (rc != reg::kOk || size > kBufferSize) return 0;
  if (type == reg::REG_BINARY) {
    std::memcpy(m_ActualBytes, data, size);
    m_nActualByteCount = static_cast<int>(size);
  } else if (type == reg::REG_DWORD || type == kRegDwordBigEndian) {
    uint32_t v = 0;
    // Builds the number byte by byte, independent of the machine's own order. The bytes 00 00 00
    // 01 of a big-endian value give 1, as 01 00 00 00 do for a plain DWORD. Absent bytes count as
    // zero.
    for (uint32_t i = 0; i < 4 && i < size; ++i)
      v |= static_cast<uint32_t>(data[i]) << (type == reg::REG_DWORD ? 8 * i : 8 * (3 - i));
    m_nActualNumber = static_cast<int>(v);
  } else if (type <= 8) {
    // The text ends at the first NUL or at size, so data without a terminator is not overrun and a
    // list of texts keeps its first one.
    m_ActualText.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  }
  return 1;
}

bool CQbxNetSetting::Matches() const {
  switch (m_nKind) {
    case kText: return FoldSettingText(m_ExpectedText) == FoldSettingText(m_ActualText);
    case kNumber: return m_nExpectedNumber == m_nActualNumber;
    default:
      // The counts are compared first, so memcmp runs over a length that both sides have.
      return m_nExpectedByteCount == m_nActualByteCount &&
             std::memcmp(m_ExpectedBytes, m_ActualBytes, static_cast<size_t>(m_nActualByteCount)) == 0;
  }
}

std::string CMailSettingItem::IdentityRoot() {
  std::string identity;
  if (reg::GetString(reg::HKEY_CURRENT_USER, "Identities", "Last User ID", &identity) != reg::kOk) identity.clear();
  return "Identities\\" + identity + "\\Software\\Microsoft\\Outlook Express\\5.0";
}

bool CMailSettingItem::Identify() {
  // Read again on each call, because every mail key hangs below the identity that is current at
  // that moment.
  m_IdentityRoot = IdentityRoot();
  const std::string& n = m_Name;
  const std::string r = m_IdentityRoot;
  const std::string mail = r + "\\Mail";
  const std::string rules = r + "\\Rules\\Mail\\000";
  // Where each setting lives: 0 the identity root, 1 its Mail key, 2 its
  // News key.
  struct YesNoItem {
    const char* name;
    int where;
    const char* value;
  };
  static constexpr YesNoItem kYesNo[] = {
      {"直接转收件箱", 0, "Launch Inbox"},
      {"回复对象添加到通讯簿", 1, "Auto Add Replies To WAB"},
      {"回复包含原邮件", 1, "Include Reply Msg"},
      {"显示文件夹列表", 0, "Tree"},
      {"显示未阅读邮件", 0, "Expand Unread"},
      {"收发完邮件后自动切断", 0, "Hangup After Spool"},
      {"立即发送邮件", 1, "Send Mail Immediately"},
      {"保存副本", 1, "SaveInSentItems"},
      {"自动拼写检查", 0, "SpellCheckOnSend"},
      {"替换建议", 0, "SpellDontAlwaysSuggest"},
      {"忽略Internet地址", 0, "SpellIgnoreURLs"},
      {"新邮件声音", 1, "PlaySoundOnNewMail"},
      {"使用发送格式", 0, "Reply To Messages In Original Format"},
      {"自动完成邮件地址", 0, "Use AutoComplete"},
      {"退出时所有邮件标记为已读", 2, "Mark Read on Exit"},
  };
  for (const YesNoItem& item : kYesNo) {
    if (n != item.name) continue;
    Expect(item.where == 0 ? r : item.where == 1 ? mail : r + "\\News", item.value, kNumber);
    m_nExpectedNumber = YesNo();
    return true;
  }
  if (n == "邮件撰写字体") {
    Expect(mail, "Font Name", kText);
    m_ExpectedText = m_RuleValue;
  } else if (n == "撰写字体大小") {
    Expect(mail, "Font Size", kNumber);
    m_nExpectedNumber = RuleInteger();
  } else if (n == "读邮件非等宽字体" || n == "读邮件等宽字体") {
    Expect(r + "\\Trident\\International\\936", n == "读邮件等宽字体" ? "IEFixedFontName" : "IEPropFontName", kText);
    m_ExpectedText = m_RuleValue;
  } else if (n == "签名文本") {
    Expect(r + "\\signatures\\00000000", "text", kText);
    m_ExpectedText = m_RuleValue;
  } else if (n == "发送格式") {
    Expect(mail, "Message Send HTML", kNumber);
    m_nExpectedNumber = m_RuleValue == "纯文本" ? 0 : 1;
  } else if (n == "安全区域") {
    Expect(r, "Security Zone", kNumber);
    m_nExpectedNumber = m_RuleValue == "较安全" ? 4 : 3;
  } else if (n == "保留天数") {
    Expect(r + "\\News", "Cache Delete Message Days", kNumber);
    m_nExpectedNumber = RuleInteger();
  } else if (n == "显示秒数") {
    Expect(mail, "MarkPreviewAsRead", kNumber);
    m_nExpectedNumber = RuleInteger();
  } else if (n == "检查分钟") {
    // Five minutes expect 5 * 60000 = 300000. The product is taken unsigned, so a large rule value
    // wraps instead of overflowing a signed int.
    Expect(mail, "Poll For Mail", kNumber);
    // Minutes to milliseconds, in 32 bits as the setting is stored.
    m_nExpectedNumber = static_cast<int>(static_cast<uint32_t>(RuleInteger()) * 60000u);
  } else if (n == "阻止") {
    Expect(r + "\\Block Senders\\Mail\\Criteria\\000", "Value", kText);
    m_ExpectedText = m_RuleValue;
  } else if (n == "规则") {
    Expect(rules + "\\Criteria\\000", "Type", kNumber);
    m_nExpectedNumber = Lookup(m_RuleValue,
                               {{"附件", 14}, {"发件人", 12}, {"收件人", 10}, {"主题行", 8}, {"来自帐户", 19},
                                {"抄送行", 11}, {"收件人或抄送", 22}, {"文件长度", 15}, {"优先级别", 13}},
                               20);
  } else if (n == "规则正文") {
    Expect(rules + "\\Criteria\\000", "Value", kBytes);
    // Limits the word to one of three texts of three characters, so the fixed copy of 3 bytes
    // below stays within it.
    const char* word = (m_RuleValue == "sky" || m_RuleValue == "sun") ? m_RuleValue.c_str() : "abc";
    std::memset(m_ExpectedBytes, 0, sizeof m_ExpectedBytes);
    std::memcpy(m_ExpectedBytes, word, 3);
    // Three letters and three zero bytes: "sky" expects 73 6b 79 00 00 00. The zeros come from the
    // memset, so it must run before the copy.
    m_nExpectedByteCount = 6;
  } else if (n == "操作") {
    Expect(rules + "\\Actions\\000", "Type", kNumber);
    m_nExpectedNumber = Lookup(
        m_RuleValue, {{"复制", 1}, {"删除", 7}, {"移动", 6}, {"服务器删除", 8}, {"颜色", 10}, {"标记已读", 13}}, 0);
  } else if (n == "规则颜色") {
    Expect(rules + "\\Actions\\000", "Value", kNumber);
    m_nExpectedNumber = Lookup(m_RuleValue, {{"红色", 10}, {"蓝色", 13}, {"绿色", 3}}, 0);
  } else {
    return false;
  }
  return true;
}

}  // namespace hestlor
