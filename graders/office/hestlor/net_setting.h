// CQbxNetSetting and CMailSettingItem: one browser or mail-client setting
// as the application keeps it in the registry store under
// HKEY_CURRENT_USER. Identify maps an item name (and the rule's value) to
// the key, the value name, the kind (text, number, bytes) and the expected
// setting; Check reads the stored value and compares: texts lower-cased
// and without blanks, numbers equal, bytes same count and bytes. An item
// name the class does not know earns the weight. A missing key is created
// as a volatile key (never written to the store's files); a value that
// cannot be read is an empty text, the number 88888 or one zero byte.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/registry.h"

namespace hestlor {

class CQbxNetSetting {
 public:
  static constexpr int kBufferSize = 200;
  enum Kind { kText = 0, kNumber = 1, kBytes = 2 };

  virtual ~CQbxNetSetting() = default;

  virtual bool Identify();
  double Check(double weight, const std::string& name, const std::string& value);

  double m_dWeight = 0.0;
  double m_dScore = 0.0;
  std::string m_Name;
  platform::registry::HKEY m_hRoot = platform::registry::HKEY_CURRENT_USER;
  std::string m_KeyPath;
  std::string m_ValueName;
  int m_nKind = kText;
  std::string m_RuleValue;
  std::string m_ExpectedText;
  int m_nExpectedNumber = 0;
  unsigned char m_ExpectedBytes[kBufferSize] = {};
  std::string m_ActualText;
  int m_nActualNumber = 0;
  unsigned char m_ActualBytes[kBufferSize] = {};
  int m_nExpectedByteCount = 0;
  int m_nActualByteCount = 0;
  platform::registry::HKEY m_hKey = 0;

 protected:
  bool OpenKey();
  int ReadValue(const std::string& valueName);
  bool Matches() const;
  // 1 when the rule value is exactly "YES", else 0.
  int YesNo() const;
  // The rule value read as a decimal integer (atoi: leading digits, else 0).
  int RuleInteger() const;
  void Expect(const std::string& key, const std::string& valueName, int kind);
};

class CMailSettingItem : public CQbxNetSetting {
 public:
  bool Identify() override;

  // "Identities\" + the current identity + "\Software\Microsoft\Outlook
  // Express\5.0"; the identity is "Last User ID" of HKEY_CURRENT_USER
  // "Identities" ("" when it cannot be read).
  static std::string IdentityRoot();

  std::string m_IdentityRoot;
};

// Lower-cases ASCII letters and removes every blank.
std::string FoldSettingText(const std::string& text);

}  // namespace hestlor
