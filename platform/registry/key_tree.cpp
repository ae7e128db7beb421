/*
 * Keeps keys and values in vectors sorted by case-insensitive name and finds them by binary
 * search, so lookup, insertion and removal depend on the same ordering. Names are stored as given;
 * the validity tests at the end are separate and callers must apply them first. A change to a list
 * can move its elements, so pointers and references into it must not be kept across one.
 */
#include "platform/registry/key_tree.h"

#include <algorithm>

#include "platform/text/text.h"

namespace platform::registry {

namespace {

// Gives the first item whose name is not less than the one asked for: either the match itself or
// the place to insert it. Callers must still compare the name.
template <class T>
auto LowerBound(std::vector<T>& items, std::string_view name) {
  return std::lower_bound(items.begin(), items.end(), name, [](const T& item, std::string_view n) {
    return text::CompareNoCase(item.name, n) < 0;
  });
}

template <class T>
T* Find(std::vector<T>& items, std::string_view name) {
  auto it = LowerBound(items, name);
  return it != items.end() && text::EqualsNoCase(it->name, name) ? &*it : nullptr;
}

template <class T>
bool Remove(std::vector<T>& items, std::string_view name) {
  auto it = LowerBound(items, name);
  if (it == items.end() || !text::EqualsNoCase(it->name, name)) return false;
  items.erase(it);
  return true;
}

// Characters in a GBK text (a double-byte character counts once); -1 when
// the text is not well-formed.
long GbkLength(std::string_view text) {
  long count = 0;
  for (size_t i = 0; i < text.size(); ++i, ++count) {
    if (!text::IsLeadByte(static_cast<unsigned char>(text[i]))) continue;
    if (i + 1 >= text.size()) return -1;
    auto trail = static_cast<unsigned char>(text[i + 1]);
    // GBK trail bytes run from 0x40 to 0xFE without 0x7F. The bytes 41 B0 A1 count as 2
    // characters, while 41 B0 alone gives -1.
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return -1;
    ++i;
  }
  return count;
}

bool HasLineBreakOrNul(std::string_view name) {
  // The length 3 is given because a plain literal would end at its leading NUL and leave an empty
  // set.
  return name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

}  // namespace

RegKey* RegKey::FindSub(std::string_view sub) { return Find(subkeys, sub); }

const RegKey* RegKey::FindSub(std::string_view sub) const {
  // The other overload only searches, so the cast lets both share it.
  return const_cast<RegKey*>(this)->FindSub(sub);
}

RegKey& RegKey::AddSub(std::string_view sub, bool* created) {
  auto it = LowerBound(subkeys, sub);
  bool isNew = it == subkeys.end() || !text::EqualsNoCase(it->name, sub);
  if (created) *created = isNew;
  if (!isNew) return *it;
  RegKey key;
  key.name = sub;
  return *subkeys.insert(it, std::move(key));
}

bool RegKey::RemoveSub(std::string_view sub) { return Remove(subkeys, sub); }

const RegValue* RegKey::FindValue(std::string_view value) const {
  return Find(const_cast<std::vector<RegValue>&>(values), value);
}

void RegKey::PutValue(std::string_view value, uint32_t type, std::string data) {
  auto it = LowerBound(values, value);
  if (it != values.end() && text::EqualsNoCase(it->name, value)) {
    it->type = type;
    it->data = std::move(data);
    return;
  }
  values.insert(it, RegValue{std::string(value), type, std::move(data)});
}

bool RegKey::RemoveValue(std::string_view value) { return Remove(values, value); }

RegKey* FindPath(RegKey& key, const std::vector<std::string>& path) {
  // An empty path gives the starting key itself.
  RegKey* at = &key;
  for (const auto& part : path) {
    at = at->FindSub(part);
    if (!at) return nullptr;
  }
  return at;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (text::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      part += c;
      part += path[++i];
    } else if (c == '\\') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has no specified content, so it is cleared before the next part is
      // gathered.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

bool IsWellFormedGbk(std::string_view text) { return GbkLength(text) >= 0; }

bool IsValidKeyName(std::string_view name) {
  long n = GbkLength(name);
  // The lower bound refuses the empty name and also the -1 of malformed text.
  return n >= 1 && n <= 255 && !HasLineBreakOrNul(name);
}

bool IsValidValueName(std::string_view name) {
  // Zero is allowed here, since the default value has an empty name.
  long n = GbkLength(name);
  return n >= 0 && n <= 16383 && !HasLineBreakOrNul(name);
}

}  // namespace platform::registry
