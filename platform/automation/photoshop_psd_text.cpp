/*
 * Reads a type tool block in two passes. SkipDescriptor and SkipValue first walk the descriptor,
 * where one wrong length would lose the place of what follows, and keep its top-level text and raw
 * items. EngineParser then turns the raw engine data into a tree of EngineValue nodes, from which
 * ApplyEngineData looks up size, font and fill colour. Both walks recurse and stop at kMaxDepth.
 * Strings of either pass reach GBK through Utf16BeToGbk, except engine strings without a byte
 * order mark, which stay as they are.
 */
#include "platform/automation/photoshop_psd_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/automation/photoshop_psd_bytes.h"
#include "platform/text/text.h"

namespace platform::automation::photoshop {

namespace {

constexpr int kMaxDepth = 32;  // nesting allowed in descriptors and engine data

// Does not check for surrogates, so the caller must replace them first. For example 0x8003 takes
// the three-byte branch and gives E8 80 83.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ---- Descriptors ----------------------------------------------------------

std::string ReadUnicode(PsdBytes& r) {
  // The count is in 16-bit units. Comparing it with half of what remains, instead of doubling it,
  // keeps a huge count from overflowing.
  uint32_t count = r.U32();
  if (count > r.remaining() / 2) {
    r.Fail();
    return {};
  }
  return Utf16BeToGbk(r.Take(size_t{count} * 2));
}

// A length of 0 stands for a four-byte code, so 0 followed by "Txt " gives the key "Txt ",
// trailing space included; a length of 10 introduces a name such as "EngineData".
std::string ReadClassId(PsdBytes& r) {
  uint32_t length = r.U32();
  return std::string(r.Take(length == 0 ? 4 : length));
}

// Filled from the outermost descriptor only. When a key occurs twice, the later value replaces the
// earlier.
struct DescriptorItems {
  std::map<std::string, std::string> texts;  // 'TEXT' items, GBK
  std::map<std::string, std::string> data;   // 'tdta' items, raw
};

bool SkipDescriptor(PsdBytes& r, int depth, DescriptorItems* items);

// Moves the reader past one value whose four-byte type has already been read. False means the
// position of whatever follows is unknown, so callers must stop. The key and items matter only for
// 'TEXT' and 'tdta'.
bool SkipValue(PsdBytes& r, const std::string& type, int depth, const std::string& key, DescriptorItems* items) {
  if (depth > kMaxDepth) return false;
  // Nested descriptors get no items, so that an inner key of the same name cannot overwrite an
  // outer one.
  if (type == "Objc" || type == "GlbO") return SkipDescriptor(r, depth + 1, nullptr);
  if (type == "VlLs") {
    uint32_t count = r.U32();
    // The check of ok() ends the loop once the data runs out, however large the declared count is.
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
      std::string itemType(r.Take(4));
      if (!SkipValue(r, itemType, depth + 1, {}, nullptr)) return false;
    }
    return r.ok();
  }
  // The comma moves the reader first and then reports whether the bytes were there.
  if (type == "doub" || type == "comp") return r.Skip(8), r.ok();
  if (type == "UntF") return r.Skip(12), r.ok();
  if (type == "UnFl") {
    r.Skip(4);
    uint32_t count = r.U32();
    // Dividing what remains by 8 bounds the count before it is multiplied into a byte length.
    if (count > r.remaining() / 8) return false;
    r.Skip(size_t{count} * 8);
    return r.ok();
  }
  if (type == "long") return r.Skip(4), r.ok();
  if (type == "bool") return r.Skip(1), r.ok();
  if (type == "TEXT") {
    std::string text = ReadUnicode(r);
    if (items && !key.empty()) items->texts[key] = text;
    return r.ok();
  }
  if (type == "enum") return ReadClassId(r), ReadClassId(r), r.ok();
  if (type == "type" || type == "GlbC") return ReadUnicode(r), ReadClassId(r), r.ok();
  if (type == "alis" || type == "tdta" || type == "Pth ") {
    uint32_t length = r.U32();
    std::string_view bytes = r.Take(length);
    if (items && type == "tdta" && !key.empty()) items->data[key] = std::string(bytes);
    return r.ok();
  }
  if (type == "obj ") {
    uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
      // Each step of a reference has its own layout and no overall length, so an unknown form ends
      // the walk.
      std::string form(r.Take(4));
      if (form == "prop") {
        ReadUnicode(r), ReadClassId(r), ReadClassId(r);
      } else if (form == "Clss") {
        ReadUnicode(r), ReadClassId(r);
      } else if (form == "Enmr") {
        ReadUnicode(r), ReadClassId(r), ReadClassId(r), ReadClassId(r);
      } else if (form == "rele") {
        ReadUnicode(r), ReadClassId(r), r.Skip(4);
      } else if (form == "Idnt" || form == "indx") {
        r.Skip(4);
      } else if (form == "name") {
        ReadUnicode(r), ReadClassId(r), ReadUnicode(r);
      } else {
        return false;
      }
    }
    return r.ok();
  }
  return false;  // a kind this reader does not know: the rest cannot be found
}

// Reads the name and class only to get past them, then count entries of key, type and value. Items
// stored before a failure stay in place.
bool SkipDescriptor(PsdBytes& r, int depth, DescriptorItems* items) {
  if (depth > kMaxDepth) return false;
  ReadUnicode(r);
  ReadClassId(r);
  uint32_t count = r.U32();
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    std::string key = ReadClassId(r);
    std::string type(r.Take(4));
    if (!r.ok() || !SkipValue(r, type, depth, key, items)) return false;
  }
  return r.ok();
}

// ---- Engine data ----------------------------------------------------------

struct EngineValue {
  // The kind tells which of the members below holds the value; the others keep their defaults.
  enum Kind { kNone, kDict, kArray, kNumber, kString, kBool, kName } kind = kNone;
  double number = 0;
  bool flag = false;
  std::string text;  // strings: raw bytes; names: the name
  // Entries stay in file order, and Get returns the first one with a matching key.
  std::vector<std::pair<std::string, std::shared_ptr<EngineValue>>> dict;
  std::vector<std::shared_ptr<EngineValue>> array;

  // Null for a missing key and for a value that is no dictionary, so lookups can be chained
  // without testing the kind. The pointer belongs to the tree and is valid only while the tree
  // lives.
  const EngineValue* Get(std::string_view key) const {
    if (kind != kDict) return nullptr;
    for (const auto& [k, v] : dict)
      if (k == key) return v.get();
    return nullptr;
  }
  const EngineValue* At(size_t i) const { return kind == kArray && i < array.size() ? array[i].get() : nullptr; }
};

// Recursive descent over the engine data. The bytes must outlive the parser but not the tree,
// which holds copies. Malformed input at any depth makes the whole parse return null rather than a
// partial tree.
class EngineParser {
 public:
  explicit EngineParser(std::string_view data) : data_(data) {}

  std::shared_ptr<EngineValue> Parse() { return Value(0); }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }
  static bool IsDelimiter(char c) { return IsSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')'; }

  void SkipSpace() {
    while (pos_ < data_.size() && IsSpace(data_[pos_])) ++pos_;
  }
  // Needs pos_ within the data, since substr throws beyond the end; near the end the piece is
  // merely shorter and compares unequal.
  bool Peek(std::string_view s) const { return data_.substr(pos_, s.size()) == s; }

  // Stops before a delimiter without consuming it, and gives an empty word when it already stands
  // on one.
  std::string Word() {
    size_t start = pos_;
    while (pos_ < data_.size() && !IsDelimiter(data_[pos_])) ++pos_;
    return std::string(data_.substr(start, pos_ - start));
  }

  // Parses the value at pos_ and leaves pos_ just behind it. For "<< /FontSize 24 /Font 1 >>" it
  // consumes "<<", reads the word FontSize, calls itself for 24, does the same for Font and 1, and
  // returns the dictionary at ">>".
  std::shared_ptr<EngineValue> Value(int depth) {
    SkipSpace();
    if (pos_ >= data_.size() || depth > kMaxDepth) return nullptr;
    auto v = std::make_shared<EngineValue>();
    if (Peek("<<")) {
      pos_ += 2;
      v->kind = EngineValue::kDict;
      for (;;) {
        SkipSpace();
        if (pos_ >= data_.size()) return nullptr;
        if (Peek(">>")) {
          pos_ += 2;
          return v;
        }
        if (data_[pos_] != '/') return nullptr;
        ++pos_;
        std::string key = Word();
        auto item = Value(depth + 1);
        if (!item) return nullptr;
        v->dict.emplace_back(std::move(key), std::move(item));
      }
    }
    if (data_[pos_] == '[') {
      ++pos_;
      v->kind = EngineValue::kArray;
      for (;;) {
        SkipSpace();
        if (pos_ >= data_.size()) return nullptr;
        if (data_[pos_] == ']') {
          ++pos_;
          return v;
        }
        auto item = Value(depth + 1);
        if (!item) return nullptr;
        v->array.push_back(std::move(item));
      }
    }
    if (data_[pos_] == '(') {
      ++pos_;
      v->kind = EngineValue::kString;
      while (pos_ < data_.size() && data_[pos_] != ')') {
        // The backslash is dropped and the byte after it taken as it is, so an escaped ")" does
        // not end the string: a\)b becomes a)b.
        if (data_[pos_] == '\\' && pos_ + 1 < data_.size()) ++pos_;
        v->text += data_[pos_++];
      }
      if (pos_ >= data_.size()) return nullptr;
      ++pos_;
      return v;
    }
    if (data_[pos_] == '/') {
      ++pos_;
      v->kind = EngineValue::kName;
      v->text = Word();
      return v;
    }
    std::string word = Word();
    // A stray delimiter such as ")" ends up here; refusing it keeps the parser from going on
    // without advancing.
    if (word.empty()) return nullptr;
    if (word == "true" || word == "false") {
      v->kind = EngineValue::kBool;
      v->flag = word == "true";
      return v;
    }
    v->kind = EngineValue::kNumber;
    // from_chars accepts no leading plus sign, so it is stepped over.
    const char* first = word.data() + (word[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(first, word.data() + word.size(), v->number);
    // The whole word must be a number: 12abc is refused, not read as 12.
    if (ec != std::errc() || end != word.data() + word.size()) return nullptr;
    return v;
  }

  std::string_view data_;
  size_t pos_ = 0;
};

std::string EngineString(const EngineValue* v) {
  if (!v || v->kind != EngineValue::kString) return {};
  std::string_view raw = v->text;
  // The bytes FE FF mark UTF-16 big-endian and are cut off before conversion: FE FF 00 41 gives
  // "A".
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE && static_cast<unsigned char>(raw[1]) == 0xFF)
    return Utf16BeToGbk(raw.substr(2));
  return std::string(raw);
}

// Follows the keys down from v and gives null at the first missing step. The key "0" means the
// first element of an array, not a dictionary entry.
const EngineValue* Path(const EngineValue* v, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (!v) return nullptr;
    v = key == "0" ? v->At(0) : v->Get(key);
  }
  return v;
}

void ApplyEngineData(const EngineValue& root, double scale, TextItemModel& text) {
  const EngineValue* style = Path(&root, {"EngineDict", "StyleRun", "RunArray", "0", "StyleSheet", "StyleSheetData"});
  const EngineValue* defaults = Path(&root, {"ResourceDict", "StyleSheetSet", "0", "StyleSheetData"});
  // Each fact is looked up on its own: first in the first run's style, then in the first default
  // style sheet. The fallback applies only to a missing key, not to one with a value of the wrong
  // kind.
  auto fact = [&](std::string_view key) -> const EngineValue* {
    const EngineValue* v = style ? style->Get(key) : nullptr;
    return v ? v : defaults ? defaults->Get(key) : nullptr;
  };
  if (const EngineValue* size = fact("FontSize"); size && size->kind == EngineValue::kNumber)
    text.size = size->number * scale;
  // The style stores an index into the font set, not a name.
  if (const EngineValue* font = fact("Font"); font && font->kind == EngineValue::kNumber) {
    const EngineValue* fonts = Path(&root, {"ResourceDict", "FontSet"});
    if (!fonts) fonts = Path(&root, {"DocumentResources", "FontSet"});
    if (fonts && font->number >= 0) {
      const EngineValue* entry = fonts->At(static_cast<size_t>(font->number));
      if (entry) text.font = EngineString(entry->Get("Name"));
    }
  }
  if (const EngineValue* values = Path(fact("FillColor"), {"Values"}); values && values->kind == EngineValue::kArray &&
                                                                        values->array.size() == 4) {
    // Turns a 0 to 1 component into 0 to 255 with three decimals: 0.12345 gives 31.48, and 1.2 is
    // clamped to 255. A component that is no number counts as 0. The colour takes elements 1 to 3
    // of the four.
    auto channel = [&](size_t i) {
      const EngineValue* c = values->At(i);
      double v = c && c->kind == EngineValue::kNumber ? c->number : 0;
      return std::round(std::clamp(v, 0.0, 1.0) * 255.0 * 1000.0) / 1000.0;
    };
    text.color = {channel(1), channel(2), channel(3)};
  }
}

}  // namespace

// Goes through UTF-8, the form the GBK conversion takes. A last odd byte is ignored.
std::string Utf16BeToGbk(std::string_view bytes) {
  std::string utf8;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t low = (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
        // step of 2 skips the low half.
        AppendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner is no character and must not reach AppendUtf8.
    if (unit >= 0xD800 && unit < 0xE000) unit = '?';
    AppendUtf8(utf8, unit);
  }
  return text::Utf8ToGbkLossy(utf8);
}

std::optional<TextItemModel> ReadTypeTool(std::string_view block, std::string* error) {
  PsdBytes r(block);
  uint16_t version = r.U16();
  double transform[6];
  for (double& t : transform) t = r.F64();
  uint16_t textVersion = r.U16();
  uint32_t descriptorVersion = r.U32();
  // The fields are read in file order first and checked together, so a block that is too short
  // fails here as well.
  if (!r.ok() || version != 1 || textVersion != 50 || descriptorVersion != 16) {
    if (error) *error = "unknown type tool data";
    return std::nullopt;
  }
  DescriptorItems items;
  SkipDescriptor(r, 0, &items);  // items read before a failure still count
  TextItemModel text;
  // Zero characters at the end of the stored text are removed, so that they do not count as
  // contents.
  if (auto it = items.texts.find("Txt "); it != items.texts.end()) {
    text.contents = it->second;
    while (!text.contents.empty() && text.contents.back() == '\0') text.contents.pop_back();
  }
  if (auto it = items.data.find("EngineData"); it != items.data.end()) {
    std::shared_ptr<EngineValue> root = EngineParser(it->second).Parse();
    // The length of the transform's second pair: (0, 2) gives 2, so a stored size of 12 becomes
    // 24.
    double scale = std::hypot(transform[2], transform[3]);
    // Written as a negation so that NaN is caught along with 0; such a transform leaves the size
    // unscaled.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    if (root) ApplyEngineData(*root, scale, text);
  }
  return text;
}

}  // namespace platform::automation::photoshop
