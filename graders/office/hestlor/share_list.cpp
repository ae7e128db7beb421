/*
 * Reads the shares from the registry into a list of name and path pairs that the lookups search,
 * so Load must run before them. RemoveShare works on the registry directly and leaves a loaded
 * list unchanged.
 */
#include "graders/office/hestlor/share_list.h"

#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace hestlor {

namespace reg = platform::registry;

bool CShareList::Load() {
  m_pItems.clear();
  m_nCount = 0;
  m_nCapacity = 0;
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kSharesKey, reg::KEY_READ, &key) != reg::kOk) return false;
  reg::KeyInfo info;
  reg::QueryInfoKey(key, &info);
  m_nCapacity = static_cast<int>(info.values) + 10;
  // index counts the values seen and m_nCount those kept, so a skipped value uses up no capacity.
  for (uint32_t index = 0; m_nCount < m_nCapacity; ++index) {
    std::string name, data;
    uint32_t type = 0;
    if (reg::EnumValue(key, index, &name, &type, &data) != reg::kOk) break;
    if (type != reg::REG_MULTI_SZ || name.size() > 1024 || data.size() > 4096) continue;
    // The text after the first NUL + "PATH=" (case ignored).
    const std::string wanted = std::string(1, '\0') + "path=";
    // Lower-casing ASCII keeps the length, so a position found in the lowered copy is valid in
    // data, from which the path is cut with its case intact.
    const size_t at = platform::text::LowerAscii(data).find(wanted);
    std::string path;
    if (at != std::string::npos) {
      const size_t start = at + wanted.size();
      const size_t end = data.find('\0', start);
      // The path runs to the next NUL, or to the end of the data when none follows.
      path = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    m_pItems.emplace_back(name, path);
    ++m_nCount;
  }
  reg::CloseKey(key);
  return true;
}

std::string CShareList::GetSharePath(const char* name) const {
  if (name == nullptr) return {};
  for (const auto& [shareName, path] : m_pItems)
    if (platform::text::EqualsNoCase(shareName, name)) return path;
  return {};
}

bool CShareList::HasSharePath(const char* name, const std::string& path) const {
  return platform::text::EqualsNoCase(GetSharePath(name), path);
}

bool CShareList::RemoveShare(const std::string& name) {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kSharesKey, reg::KEY_WRITE, &key) != reg::kOk) return false;
  const bool removed = reg::DeleteValue(key, name) == reg::kOk;
  reg::CloseKey(key);
  return removed;
}

}  // namespace hestlor
