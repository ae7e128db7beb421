// CShareList: the shares of the server service as the registry store keeps
// them, one REG_MULTI_SZ value per share under HKEY_LOCAL_MACHINE
// "System\CurrentControlSet\Services\Lanmanserver\shares" whose data holds
// "Path=<folder>" among its NUL-separated texts.
//
// RemoveShare deletes the share's value: the direct call that stands for
// "net share <name> /delete", so a share name is never part of a command.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hestlor {

inline constexpr const char* kSharesKey = "System\\CurrentControlSet\\Services\\Lanmanserver\\shares";

class CShareList {
 public:
  // Empties the list and reads the shares; false when the key cannot be
  // opened.
  bool Load();
  // The path of the first share named name (ignoring case); "" when none.
  std::string GetSharePath(const char* name) const;
  bool HasSharePath(const char* name, const std::string& path) const;

  // Removes the share named name; true when it was there.
  static bool RemoveShare(const std::string& name);

  int m_nCount = 0;
  int m_nCapacity = 0;
  std::vector<std::pair<std::string, std::string>> m_pItems;  // name, path
};

}  // namespace hestlor
