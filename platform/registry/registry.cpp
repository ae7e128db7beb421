/*
 * Implements the registry calls on five in-memory trees, one Hive per root key, which are brought
 * up to date from their files. A handle holds no pointer, just a root index and a path that is
 * looked up anew on each call. Reads go through FindForRead, which refreshes the hive first;
 * changes go through ChangeKey, which runs a callback inside Hive::Commit. One mutex guards hives
 * and handles. It is not recursive, so a function that holds it must not call another one that
 * takes it.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/fs/fs.h"
#include "platform/registry/hive.h"
#include "platform/registry/reg_text.h"

namespace platform::registry {

namespace {

// The position in this array is the root index used everywhere below; kRootNames and Store::hives
// must keep the same order.
constexpr std::array<HKEY, 5> kRoots = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                                        HKEY_CURRENT_CONFIG};
constexpr std::array<const char*, 5> kRootNames = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                   "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// Gives -1 for anything that is not a root, which callers take to mean an ordinary handle from the
// store.
int RootIndex(HKEY key) {
  for (size_t i = 0; i < kRoots.size(); ++i)
    if (kRoots[i] == key) return static_cast<int>(i);
  return -1;
}

// An open key: its root and the stored names below it. A handle names a
// path, so it sees the key again after another process rewrote the file.
struct Handle {
  int root = 0;
  // Empty for the root itself; otherwise one name per level, from the top down.
  std::vector<std::string> path;
};

struct Store {
  std::mutex mutex;
  std::vector<Hive> hives;
  std::unordered_map<HKEY, Handle> handles;
  HKEY nextHandle = 0x100;

  Store() {
    // Filling in kRootNames order is what lets a root index pick its hive directly.
    for (const char* name : kRootNames) hives.emplace_back(name);
  }

  HKEY NewHandle(Handle h) {
    // Small multiples of 4 like real handles; never a root's value or 0.
    while (nextHandle == 0 || nextHandle >= 0x80000000u || handles.count(nextHandle)) {
      // Past the range below the root values, the search starts over at 0x100 and steps by 4 over
      // handles still open, so a long-lived handle is not given out twice.
      nextHandle = nextHandle >= 0x80000000u ? 0x100 : nextHandle + 4;
    }
    HKEY key = nextHandle;
    nextHandle += 4;
    handles.emplace(key, std::move(h));
    return key;
  }
};

// Outlives every static object that might still call the store at exit.
Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

// Where a call points: the handle's key and the sub path below it.
struct Target {
  int root = 0;
  std::vector<std::string> base;  // the handle's key
  std::vector<std::string> sub;   // names given in the call
  // Kept apart from an empty base because a root has no entry in handles and is handed back as it
  // is.
  bool isRoot = false;            // the handle is a root key
  std::vector<std::string> Full() const {
    std::vector<std::string> full = base;
    full.insert(full.end(), sub.begin(), sub.end());
    return full;
  }
};

// Fills target without looking at any tree, so success does not mean that the key exists. The
// caller must hold the store mutex, since the handle table is read here.
int32_t Resolve(Store& store, HKEY key, std::string_view sub, Target* target) {
  int root = RootIndex(key);
  if (root >= 0) {
    target->root = root;
    target->isRoot = true;
  } else {
    auto it = store.handles.find(key);
    if (it == store.handles.end()) return kErrorInvalidHandle;
    target->root = it->second.root;
    target->base = it->second.path;
  }
  target->sub = SplitKeyPath(sub);
  // Names are checked before any hive is touched, so a bad name fails the same way for reads and
  // changes.
  for (const auto& part : target->sub)
    if (!IsValidKeyName(part)) return kErrorInvalidParameter;
  return kOk;
}

// The handle's own key, or nullptr when it was deleted.
RegKey* BaseKey(RegKey& tree, const Target& t) { return FindPath(tree, t.base); }

// Looks up the key a read call points to in an up-to-date tree.
int32_t FindForRead(Store& store, HKEY key, std::string_view sub, RegKey** found, Target* target = nullptr) {
  // Callers that do not need the resolved path pass no target; the local one then serves for this
  // lookup.
  Target local;
  Target& t = target ? *target : local;
  int32_t r = Resolve(store, key, sub, &t);
  if (r != kOk) return r;
  Hive& hive = store.hives[static_cast<size_t>(t.root)];
  // Refresh has to come before the lookup, since it may replace the tree. For the same reason the
  // pointer given back is good only while the mutex is held and the hive is not refreshed again.
  r = hive.Refresh();
  if (r != kOk) return r;
  RegKey* base = BaseKey(hive.tree(), t);
  // Two failures are told apart: the handle's own key is gone (kErrorKeyDeleted), or that key
  // exists but nothing is found at sub (kErrorFileNotFound).
  if (!base) return kErrorKeyDeleted;
  *found = FindPath(*base, t.sub);
  return *found ? kOk : kErrorFileNotFound;
}

// The stored spelling of a path ("HKEY_CURRENT_USER\Software\...").
std::string FullPathText(RegKey& tree, int root, const std::vector<std::string>& path) {
  std::string text = kRootNames[static_cast<size_t>(root)];
  RegKey* at = &tree;
  for (const auto& part : path) {
    // The path holds names as callers spelled them, so the text takes the tree's spelling:
    // "software" comes out as "Software" when the key was stored that way.
    at = at->FindSub(part);
    text += '\\';
    text += at ? at->name : part;
    // With no key at this level there is nothing to search further down, so the text ends with the
    // missing name.
    if (!at) break;
  }
  return text;
}

// Runs a change on the key that key and sub point to, on a fresh tree under
// the lock file; the root's file is rewritten when the change succeeded and
// touched stored keys.
using KeyChange = std::function<int32_t(RegKey& tree, const Target& t, bool* persistent)>;
int32_t ChangeKey(HKEY key, std::string_view sub, const KeyChange& change, Target* target = nullptr) {
  Store& store = TheStore();
  // Held until Commit returns, so the callback runs under the mutex and must not call the public
  // functions of this file.
  std::lock_guard lock(store.mutex);
  Target local;
  Target& t = target ? *target : local;
  int32_t r = Resolve(store, key, sub, &t);
  if (r != kOk) return r;
  return store.hives[static_cast<size_t>(t.root)].Commit(
      [&](RegKey& tree, bool* persistent) { return change(tree, t, persistent); });
}

}  // namespace

int32_t OpenKey(HKEY key, std::string_view sub, uint32_t access, HKEY* result) {
  (void)access;
  if (!result) return kErrorInvalidParameter;
  *result = 0;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  Target t;
  RegKey* found = nullptr;
  int32_t r = FindForRead(store, key, sub, &found, &t);
  if (r != kOk) return r;
  // A root opened without a sub path is returned as itself and takes no table entry; CloseKey
  // accepts it without effect.
  if (t.isRoot && t.sub.empty()) {
    *result = key;
    return kOk;
  }
  *result = store.NewHandle(Handle{t.root, t.Full()});
  return kOk;
}

// Opens the key, creating each missing level of the path. The change runs in ChangeKey; the handle
// is made afterwards from the target it resolved. On failure *result stays 0 and *disposition is
// not written.
int32_t CreateKey(HKEY key, std::string_view sub, uint32_t options, uint32_t access, HKEY* result,
                  uint32_t* disposition) {
  (void)access;
  if (!result) return kErrorInvalidParameter;
  *result = 0;
  bool makeVolatile = (options & REG_OPTION_VOLATILE) != 0;
  bool createdAny = false;
  Target target;
  int32_t r = ChangeKey(
      key, sub,
      [&](RegKey& tree, const Target& t, bool* persistent) {
        RegKey* at = BaseKey(tree, t);
        if (!at) return kErrorKeyDeleted;
        // Check the whole path before creating anything.
        RegKey* walk = at;
        // Counts the leading names that exist already; walk ends on the deepest existing key,
        // under which the first new one would go.
        size_t existing = 0;
        for (; existing < t.sub.size(); ++existing) {
          RegKey* next = walk->FindSub(t.sub[existing]);
          if (!next) break;
          walk = next;
        }
        // A stored key cannot live below a volatile one, because the parent would be missing from
        // the file. With V volatile, creating V\X without REG_OPTION_VOLATILE fails here and
        // leaves the tree unchanged.
        if (existing < t.sub.size() && walk->isVolatile && !makeVolatile) return kErrorChildMustBeVolatile;
        for (const auto& part : t.sub) {
          bool created = false;
          at = &at->AddSub(part, &created);
          // Keys that were there before keep their own flag; the option applies to newly made
          // levels.
          if (created) {
            at->isVolatile = makeVolatile;
            createdAny = true;
          }
        }
        *persistent = createdAny && !makeVolatile;
        return kOk;
      },
      &target);
  if (r != kOk) return r;
  if (disposition) *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  if (target.isRoot && target.sub.empty()) {
    *result = key;
  } else {
    Store& store = TheStore();
    // ChangeKey has released the mutex by now, so it can be taken again for the handle table.
    std::lock_guard lock(store.mutex);
    *result = store.NewHandle(Handle{target.root, target.Full()});
  }
  return kOk;
}

int32_t CloseKey(HKEY key) {
  if (RootIndex(key) >= 0) return kOk;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  return store.handles.erase(key) ? kOk : kErrorInvalidHandle;
}

int32_t QueryValue(HKEY key, std::string_view name, uint32_t* type, std::string* data) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  RegKey* found = nullptr;
  int32_t r = FindForRead(store, key, "", &found);
  if (r != kOk) return r;
  const RegValue* value = found->FindValue(name);
  if (!value) return kErrorFileNotFound;
  if (type) *type = value->type;
  if (data) *data = value->data;
  return kOk;
}

// Buffer form of QueryValue, working on a copy of the data. Without size it reports just the type;
// with size but no data it reports the length needed and succeeds.
int32_t QueryValueEx(HKEY key, std::string_view name, uint32_t* type, void* data, uint32_t* size) {
  if (data && !size) return kErrorInvalidParameter;
  uint32_t t = 0;
  std::string bytes;
  int32_t r = QueryValue(key, name, &t, &bytes);
  if (r != kOk) return r;
  if (type) *type = t;
  if (!size) return kOk;
  auto needed = static_cast<uint32_t>(bytes.size());
  // A short buffer gets no partial data: for 10 bytes and *size 4, *size becomes 10 and
  // kErrorMoreData is returned. The type has been stored already.
  if (data && *size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return kOk;
}

int32_t SetValue(HKEY key, std::string_view name, uint32_t type, const void* data, uint32_t size) {
  // Null data is accepted with size 0 and stores an empty value.
  if (!IsValidValueName(name) || (!data && size)) return kErrorInvalidParameter;
  std::string bytes = data ? std::string(static_cast<const char*>(data), size) : std::string();
  return ChangeKey(key, "", [&](RegKey& tree, const Target& t, bool* persistent) {
    RegKey* at = BaseKey(tree, t);
    if (!at) return kErrorKeyDeleted;
    const RegValue* old = at->FindValue(name);
    // Writing the same type and bytes again returns before *persistent is set, so it does not
    // count as a change to stored keys.
    if (old && old->type == type && old->data == bytes) return kOk;
    at->PutValue(name, type, std::move(bytes));
    *persistent = !at->isVolatile;
    return kOk;
  });
}

int32_t DeleteValue(HKEY key, std::string_view name) {
  return ChangeKey(key, "", [&](RegKey& tree, const Target& t, bool* persistent) {
    RegKey* at = BaseKey(tree, t);
    if (!at) return kErrorKeyDeleted;
    if (!at->RemoveValue(name)) return kErrorFileNotFound;
    *persistent = !at->isVolatile;
    return kOk;
  });
}

// Deletes one key that has no subkeys. With an empty sub this is the handle's own key, which is
// why the path is built from base and sub together: handle Software\A with sub B gives parent
// Software\A and name B.
int32_t DeleteKey(HKEY key, std::string_view sub) {
  return ChangeKey(key, sub, [&](RegKey& tree, const Target& t, bool* persistent) {
    if (!BaseKey(tree, t)) return kErrorKeyDeleted;
    std::vector<std::string> full = t.Full();
    if (full.empty()) return kErrorAccessDenied;  // a root
    std::string name = full.back();
    full.pop_back();
    RegKey* parent = FindPath(tree, full);
    RegKey* target = parent ? parent->FindSub(name) : nullptr;
    if (!target) return kErrorFileNotFound;
    // Values do not block the deletion, but subkeys do; DeleteTree removes those as well.
    if (!target->subkeys.empty()) return kErrorAccessDenied;
    *persistent = !target->isVolatile;
    // target points to nothing valid after this, so its volatile flag has to be read first.
    parent->RemoveSub(name);
    return kOk;
  });
}

int32_t DeleteTree(HKEY key, std::string_view sub) {
  return ChangeKey(key, sub, [&](RegKey& tree, const Target& t, bool* persistent) {
    RegKey* base = BaseKey(tree, t);
    if (!base) return kErrorKeyDeleted;
    if (t.sub.empty()) {
      // No sub key: empty the key itself, as RegDeleteTree does.
      *persistent = !base->isVolatile && (!base->values.empty() || !base->subkeys.empty());
      // The key itself stays, so handles to it go on working, while handles to keys below it get
      // kErrorKeyDeleted.
      base->values.clear();
      base->subkeys.clear();
      return kOk;
    }
    // sub has at least one name here, so end() - 1 is valid; for a single name the parent path is
    // empty and means base itself.
    std::vector<std::string> parentPath(t.sub.begin(), t.sub.end() - 1);
    RegKey* parent = FindPath(*base, parentPath);
    RegKey* target = parent ? parent->FindSub(t.sub.back()) : nullptr;
    if (!target) return kErrorFileNotFound;
    *persistent = !target->isVolatile;
    parent->RemoveSub(t.sub.back());
    return kOk;
  });
}

// The index is a position in the tree as refreshed for this call, so keys added or removed between
// calls can shift it. Callers count up from 0 until kErrorNoMoreItems.
int32_t EnumKey(HKEY key, uint32_t index, std::string* name) {
  if (!name) return kErrorInvalidParameter;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  RegKey* found = nullptr;
  int32_t r = FindForRead(store, key, "", &found);
  if (r != kOk) return r;
  if (index >= found->subkeys.size()) return kErrorNoMoreItems;
  *name = found->subkeys[index].name;
  return kOk;
}

// Each output may be null when the caller does not want it.
int32_t EnumValue(HKEY key, uint32_t index, std::string* name, uint32_t* type, std::string* data) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  RegKey* found = nullptr;
  int32_t r = FindForRead(store, key, "", &found);
  if (r != kOk) return r;
  if (index >= found->values.size()) return kErrorNoMoreItems;
  const RegValue& v = found->values[index];
  if (name) *name = v.name;
  if (type) *type = v.type;
  if (data) *data = v.data;
  return kOk;
}

int32_t QueryInfoKey(HKEY key, KeyInfo* info) {
  if (!info) return kErrorInvalidParameter;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  RegKey* found = nullptr;
  int32_t r = FindForRead(store, key, "", &found);
  if (r != kOk) return r;
  // Collected in a local so that *info is written in one step, after everything has succeeded.
  KeyInfo k;
  k.subKeys = static_cast<uint32_t>(found->subkeys.size());
  k.values = static_cast<uint32_t>(found->values.size());
  // Lengths in bytes (never fewer than the characters), without the NUL.
  for (const auto& s : found->subkeys) k.maxSubKeyLen = std::max(k.maxSubKeyLen, static_cast<uint32_t>(s.name.size()));
  for (const auto& v : found->values) {
    k.maxValueNameLen = std::max(k.maxValueNameLen, static_cast<uint32_t>(v.name.size()));
    k.maxValueLen = std::max(k.maxValueLen, static_cast<uint32_t>(v.data.size()));
  }
  *info = k;
  return kOk;
}

int32_t SaveKeyToReg(HKEY key, std::string_view path) {
  std::string text;
  {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Target t;
    RegKey* found = nullptr;
    int32_t r = FindForRead(store, key, "", &found, &t);
    if (r != kOk) return r;
    RegKey& tree = store.hives[static_cast<size_t>(t.root)].tree();
    // The text is finished under the mutex because found points into the tree; the file is written
    // after the block, so other calls need not wait for the disk. Volatile keys are included here.
    text = FormatRegText(*found, FullPathText(tree, t.root, t.base), true);
  }
  if (fs::WriteFileAtomic(path, text)) return kOk;
  uint32_t error = fs::LastError();
  // An error code of 0 would hide the failure, so kErrorAccessDenied takes its place.
  return error ? static_cast<int32_t>(error) : kErrorAccessDenied;
}

int32_t SetString(HKEY key, std::string_view name, std::string_view value, uint32_t type) {
  std::string data(value);
  data += '\0';
  // A REG_MULTI_SZ list ends in two NULs: "a\0b" gets both added, "a\0" needs just the one from
  // above, and an empty text becomes two NULs.
  if (type == REG_MULTI_SZ && (data.size() < 2 || data[data.size() - 2] != '\0')) data += '\0';
  return SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
}

int32_t SetDword(HKEY key, std::string_view name, uint32_t value) {
  unsigned char data[4];
  // Shifting puts the low byte first whatever the host's byte order: 10 becomes 0a 00 00 00.
  for (size_t i = 0; i < 4; ++i) data[i] = static_cast<unsigned char>(value >> (8 * i));
  return SetValue(key, name, REG_DWORD, data, 4);
}

namespace {

int32_t QueryBelow(HKEY key, std::string_view sub, std::string_view name, uint32_t* type, std::string* data) {
  // Without a sub path the key is queried directly, which saves a temporary handle.
  if (SplitKeyPath(sub).empty()) return QueryValue(key, name, type, data);
  HKEY opened = 0;
  int32_t r = OpenKey(key, sub, KEY_READ, &opened);
  if (r != kOk) return r;
  r = QueryValue(opened, name, type, data);
  // Closed whether or not the query succeeded, so the temporary handle does not stay in the table.
  CloseKey(opened);
  return r;
}

}  // namespace

int32_t GetString(HKEY key, std::string_view sub, std::string_view name, std::string* value) {
  if (!value) return kErrorInvalidParameter;
  uint32_t type = 0;
  std::string data;
  int32_t r = QueryBelow(key, sub, name, &type, &data);
  if (r != kOk) return r;
  // Type is checked before *value is written. The text then ends at its first NUL, or takes all
  // the data when there is none: "abc\0def" gives "abc".
  if (type != REG_SZ && type != REG_EXPAND_SZ) return kErrorUnsupportedType;
  *value = data.substr(0, data.find('\0'));
  return kOk;
}

int32_t GetDword(HKEY key, std::string_view sub, std::string_view name, uint32_t* value) {
  if (!value) return kErrorInvalidParameter;
  uint32_t type = 0;
  std::string data;
  int32_t r = QueryBelow(key, sub, name, &type, &data);
  if (r != kOk) return r;
  if (type != REG_DWORD || data.size() != 4) return kErrorUnsupportedType;
  uint32_t v = 0;
  // Goes from the last byte to the first, so the first ends up lowest: 0a 00 00 00 gives 10.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
  *value = v;
  return kOk;
}

// Gives an empty text for ordinary handles. The names are string literals, so the view stays
// valid.
std::string_view RootName(HKEY root) {
  int i = RootIndex(root);
  return i >= 0 ? kRootNames[static_cast<size_t>(i)] : "";
}

void ResetForTests() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  // Handles opened earlier now fail with kErrorInvalidHandle. nextHandle is left as it is, so
  // their numbers are not given out again at once.
  store.handles.clear();
  for (auto& hive : store.hives) hive.Reset();
}

}  // namespace platform::registry
