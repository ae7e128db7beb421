/*
 * Sets up the current user's mail client through the registry so that it uses a mail server on
 * this machine. Setup first adjusts the default identity, then deletes existing POP3 accounts and
 * finally creates one account and makes it the default. The order matters, because the new account
 * has a "POP3 Server" value too and would be deleted if the removal came later. A step that fails
 * ends the run, and changes made before it stay in place.
 */
#include "client/servers/mail_account_setup.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace velmora::servers {

namespace reg = platform::registry;

namespace {

constexpr const char* kAccountManager = "Software\\Microsoft\\Internet Account Manager";
constexpr const char* kAccounts = "Software\\Microsoft\\Internet Account Manager\\Accounts";
constexpr size_t kMaxStoreRoot = 255;
constexpr int kMaxAccounts = 256;

}  // namespace

int CMailAccountSetup::DeleteRegKey(HKEY root, const std::string& subKey) {
  return reg::DeleteKey(root, subKey) == reg::kOk ? kOk : 6;
}

// count is written only on success. Failing to open the key and failing to query it give different
// codes, 0 and 2.
int CMailAccountSetup::CountSubKeys(HKEY root, const std::string& subKey, int& count) {
  HKEY key = 0;
  if (reg::OpenKey(root, subKey, reg::KEY_READ, &key) != reg::kOk) return 0;
  reg::KeyInfo info;
  int32_t rc = reg::QueryInfoKey(key, &info);
  reg::CloseKey(key);
  if (rc != reg::kOk) return 2;
  count = static_cast<int>(info.subKeys);
  return kOk;
}

int CMailAccountSetup::EnumSubKey(HKEY root, const std::string& subKey, std::string& name, int index) {
  HKEY key = 0;
  if (reg::OpenKey(root, subKey, reg::KEY_READ, &key) != reg::kOk) return 0;
  std::string found;
  // A negative index would become a huge unsigned one in the cast, so it is treated as the end of
  // the list.
  int32_t rc = index < 0 ? reg::kErrorNoMoreItems : reg::EnumKey(key, static_cast<uint32_t>(index), &found);
  reg::CloseKey(key);
  if (rc != reg::kOk || found.size() > 256) return 2;
  name = found;
  return kOk;
}

// Returns 0 on success and otherwise 1 or 2 for the step that failed, whereas the steps themselves
// return 1 on success.
int CMailAccountSetup::Setup(const std::string& storeRoot) {
  // A longer folder would be cut to another folder's name.
  if (storeRoot.size() > kMaxStoreRoot) return 1;
  if (!SetIdentityOptions(storeRoot)) return 1;
  if (!RemovePop3Accounts()) return 2;
  CreateExamAccount();
  return 0;
}

// Follows "Default User ID" to the identity's own key and requires a "Store Root" there already.
// Both lookups come before the first write, so a missing identity leaves the registry unchanged.
int CMailAccountSetup::SetIdentityOptions(const std::string& storeRoot) {
  const HKEY hkcu = reg::HKEY_CURRENT_USER;
  std::string id, currentRoot;
  if (QueryRegValue(hkcu, "Identities", "Default User ID", id) != kOk) return 0;
  const std::string identity = "Identities\\" + id + "\\Software\\Microsoft\\Outlook Express\\5.0";
  if (QueryRegValue(hkcu, identity, "Store Root", currentRoot) != kOk) return 0;
  SetRegValue(hkcu, identity, "Store Root", storeRoot, 1);
  const std::string mail = identity + "\\Mail";
  static const std::pair<const char*, const char*> kOptions[] = {
      {"Safe Attachments", "0"},
      {"Check Mail on Startup", "0"},
      {"Digitally Sign Messages", "0"},
      {"Encrypt Messages", "0"},
      {"Message Send HTML", "0"},
      {"Message Read HTML", "0"},
      {"Message Plain Allow 8bit in Header", "0"},
      {"Message Plain Format MIME", "1"},
      {"Message Plain Encoding Format", "1"},
  };
  for (const auto& [name, value] : kOptions) SetRegValue(hkcu, mail, name, value, 4);
  return 1;
}

int CMailAccountSetup::RemovePop3Accounts() {
  const HKEY hkcu = reg::HKEY_CURRENT_USER;
  int count = 0;
  if (CountSubKeys(hkcu, kAccounts, count) != kOk) return 0;
  // The names are collected before anything is deleted, since a deletion shifts the indexes. With
  // A, B and C, deleting A at index 0 would move B there, and index 1 would then give C, skipping
  // B.
  std::vector<std::string> names;
  for (int i = 0; i < count && i < kMaxAccounts; ++i) {
    std::string name;
    if (EnumSubKey(hkcu, kAccounts, name, i) != kOk) return 0;
    names.push_back(name);
  }
  for (const std::string& name : names) {
    std::string account = std::string(kAccounts) + "\\" + name, server;
    // Having a "POP3 Server" value is what marks a POP3 account; accounts without one are kept.
    if (QueryRegValue(hkcu, account, "POP3 Server", server) == kOk) DeleteRegKey(hkcu, account);
  }
  return 1;
}

int CMailAccountSetup::CreateExamAccount() {
  const HKEY hkcu = reg::HKEY_CURRENT_USER;
  char accountName[16];
  std::snprintf(accountName, sizeof accountName, "ExamAcct%c", 'A');
  const std::string name = accountName;
  // The default refers to the account by its key name under Accounts, so both must use the same
  // string, here "ExamAcctA".
  SetRegValue(hkcu, kAccountManager, "Default Mail Account", name, 1);
  const std::string account = std::string(kAccounts) + "\\" + name;
  CreateRegKey(hkcu, account);
  struct Row {
    const char* value;
    std::string data;
    int type;
  };
  const Row rows[] = {
      {"Account Name", name, 1},
      {"POP3 User Name", name, 1},
      {"SMTP Display Name", name, 1},
      {"SMTP Email Address", name + "@" + kExamMailDomain, 1},
      {"SMTP User Name", "", 1},
      {"Connection Type", "3", 4},
      {"POP3 Prompt for Password", "0", 4},
      {"SMTP Prompt for Password", "0", 4},
      {"POP3 Server", "127.0.0.1", 1},
      {"SMTP Server", "127.0.0.1", 1},
      {"POP3 Skip Account", "0", 4},
      {"SMTP Use Sicily", "2", 4},
      {"Leave Mail On Server", "0", 4},
      {"POP3 Port", "110", 4},
      {"SMTP Port", "25", 4},
      {"POP3 Timeout", "60", 4},
      {"SMTP Timeout", "60", 4},
  };
  // Numbers are passed as text too; the type in each row goes along to SetRegValue.
  for (const Row& row : rows) SetRegValue(hkcu, account, row.value, row.data, row.type);
  return 1;
}

}  // namespace velmora::servers
