// CMailAccountSetup: prepares the mail client of a mail question in the
// current user's registry: the default identity's store folder and options,
// no POP3 accounts but one, "ExamAcctA" at 127.0.0.1 with the standard
// ports, as the default mail account.
//
// The registry helpers share one result code: 7 is success, small distinct
// codes name each failure (see each helper).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/registry/reg_value_helpers.h"
#include "platform/registry/registry.h"

namespace velmora::servers {

// The exam's mail domain, the one the papers' mail texts use.
constexpr const char* kExamMailDomain = "haldenmail.com";

class CMailAccountSetup : public foundation::CRegValueHelpers {
 public:
  // 0 done; 1 the identity settings cannot be made (no default identity,
  // no "Store Root" yet, or a store root longer than 255 characters); 2 the
  // old accounts cannot be listed.
  int Setup(const std::string& storeRoot);
  int SetIdentityOptions(const std::string& storeRoot);
  int RemovePop3Accounts();
  int CreateExamAccount();

  // SetRegValue, QueryRegValue and CreateRegKey come from the shared helpers.
  // 7; 6 not deleted.
  int DeleteRegKey(HKEY root, const std::string& subKey);
  // 7; 0 key not opened; 2 not queried.
  int CountSubKeys(HKEY root, const std::string& subKey, int& count);
  // Name of at most 256 bytes. 7; 0 key not opened; 2 no such subkey.
  int EnumSubKey(HKEY root, const std::string& subKey, std::string& name, int index);
};

}  // namespace velmora::servers
