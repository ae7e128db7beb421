#include "platform/automation/access_design_blob.h"

#include <map>
#include <string>


namespace platform::automation::access {

namespace {

// Forms nest sections in the form and controls in sections; attached labels
// add a level. Anything deeper is no design of these layouts.
constexpr int kMaxDepth = 8;

constexpr uint16_t kLabel = 100;
constexpr uint16_t kTextBox = 109;
constexpr uint16_t kComboBox = 111;
constexpr uint16_t kFirstSection = 152;  // detail; then header, footer, page header, page footer
constexpr uint16_t kLastSection = 156;

constexpr uint32_t kEnd = 0xFD, kChild = 0xFE, kList = 0xFF;

struct Node {
  uint16_t type = 0;
  std::map<uint32_t, std::string> texts;  // string properties by code, raw UTF-16LE
  std::map<uint16_t, std::string> textsById;  // the same by property id (layout 0x14 only)
  std::vector<Node> children;
};

// UTF-16LE bytes to a GBK text; a character outside GBK becomes "?".
std::string TextOf(std::string_view utf16le) {
  std::u16string units(utf16le.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(utf16le[2 * i]) |
                                     static_cast<uint8_t>(utf16le[2 * i + 1]) << 8);
  return Variant::FromUtf16(units).ToText();
}

class BlobParser {
 public:
  BlobParser(std::string_view bytes, bool wide) : b_(bytes), wide_(wide) {}

  // One object from pos; the error says where the stream stops making sense.
  bool Object(Node& node, int depth) {
    if (depth > kMaxDepth) return Fail("objects nested too deeply");
    if (!U16(node.type)) return false;
    for (;;) {
      uint32_t code = 0;
      if (wide_) {
        if (!U32(code)) return false;
      } else {
        uint8_t c = 0;
        if (!U8(c)) return false;
        code = c;
      }
      if (code == kEnd) return true;
      if (code == kChild) {
        node.children.emplace_back();
        return Object(node.children.back(), depth + 1);
      }
      if (code == kList) {
        uint16_t count = 0;
        if (!U16(count)) return false;
        for (uint16_t i = 0; i < count; ++i) {
          node.children.emplace_back();
          if (!Object(node.children.back(), depth + 1)) return false;
        }
        return true;
      }
      if (!Property(code, node)) return false;
    }
  }

  bool AtEnd() const { return pos_ == b_.size(); }
  size_t Pos() const { return pos_; }
  const std::string& Error() const { return error_; }

 private:
  static bool IsTextCode(uint32_t code) { return code >= 0xB0 && code <= 0xFC; }

  bool Property(uint32_t code, Node& node) {
    size_t size = 0;
    uint16_t id = 0;
    if (wide_) {
      uint32_t type = 0, extra = 0, n = 0;
      if (!U16(id) || !U32(type) || !U32(extra) || !U32(n)) return false;
      size = n;
    } else if (code < 0x20) {
      size = 0;
    } else if (code < 0x60) {
      size = 1;
    } else if (code < 0x80) {
      size = 2;
    } else if (code < 0xB0) {
      size = 4;
    } else {
      uint8_t n = 0;
      if (!U8(n)) return false;
      if (n == 0xFF) {
        uint16_t n16 = 0;
        if (!U16(n16)) return false;
        size = n16;
      } else {
        size = n;
      }
    }
    if (size > b_.size() - pos_) return Fail("a value runs past the end");
    if (IsTextCode(code)) {
      node.texts[code] = std::string(b_.substr(pos_, size));
      if (wide_) node.textsById[id] = node.texts[code];
    }
    pos_ += size;
    return true;
  }

  bool Fail(const std::string& why) {
    error_ = why + " at byte " + std::to_string(pos_);
    return false;
  }
  bool U8(uint8_t& v) {
    if (b_.size() - pos_ < 1) return Fail("the stream ends inside an object");
    v = static_cast<uint8_t>(b_[pos_++]);
    return true;
  }
  bool U16(uint16_t& v) {
    if (b_.size() - pos_ < 2) return Fail("the stream ends inside an object");
    v = static_cast<uint16_t>(static_cast<uint8_t>(b_[pos_]) | static_cast<uint8_t>(b_[pos_ + 1]) << 8);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t lo = 0, hi = 0;
    if (!U16(lo) || !U16(hi)) return false;
    v = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }

  std::string_view b_;
  const bool wide_;
  size_t pos_ = 8;
  std::string error_;
};

// A text property the streams show: its code among the properties of its
// object type (both layouts) and its property id (layout 0x14; 0 where no
// design of the samples shows it).
struct TextRow {
  const char* name;
  uint32_t code;
  uint16_t id;
};

constexpr TextRow kDesignTexts[] = {{"RecordSource", 0xDC, 156}, {"Caption", 0xDD, 17}};
constexpr TextRow kSectionTexts[] = {{"Name", 0xDF, 20}};
constexpr TextRow kLabelTexts[] = {{"Name", 0xDC, 20}, {"Caption", 0xDD, 17}};
constexpr TextRow kTextBoxTexts[] = {
    {"Name", 0xDC, 20}, {"ControlSource", 0xDD, 27}, {"Format", 0xDE, 38}, {"StatusBarText", 0xDF, 135}};
constexpr TextRow kComboBoxTexts[] = {{"Name", 0xDC, 20},         {"ControlSource", 0xDD, 27},
                                      {"RowSourceType", 0xDE, 0}, {"RowSource", 0xDF, 0},
                                      {"StatusBarText", 0xE1, 135}};
constexpr TextRow kOtherControlTexts[] = {{"Name", 0xDC, 20}};

// The row's text, by id where the layout has ids and the row knows its id;
// an absent text is the empty default Access gives it.
std::string Text(const Node& n, const TextRow& row, bool wide) {
  const std::string* raw = nullptr;
  if (wide && row.id != 0) {
    if (auto it = n.textsById.find(row.id); it != n.textsById.end()) raw = &it->second;
  } else if (auto it = n.texts.find(row.code); it != n.texts.end()) {
    raw = &it->second;
  }
  return raw ? TextOf(*raw) : std::string();
}

template <size_t N>
void AddTexts(const Node& n, const TextRow (&rows)[N], bool wide, std::vector<PropertyModel>& out) {
  for (const TextRow& row : rows) out.push_back({row.name, Variant(Text(n, row, wide))});
}

bool IsControlType(uint16_t type) { return type >= 100 && type <= 130; }

ControlModel ControlOf(const Node& n, bool wide) {
  ControlModel c;
  switch (n.type) {
    case kLabel: AddTexts(n, kLabelTexts, wide, c.properties); break;
    case kTextBox: AddTexts(n, kTextBoxTexts, wide, c.properties); break;
    case kComboBox: AddTexts(n, kComboBoxTexts, wide, c.properties); break;
    default: AddTexts(n, kOtherControlTexts, wide, c.properties); break;
  }
  c.properties.push_back({"ControlType", Variant(static_cast<int32_t>(n.type))});
  return c;
}

// A control and its attached label, in the stream's order.
void AddControls(const Node& n, bool wide, std::vector<ControlModel>& out) {
  if (!IsControlType(n.type)) return;
  out.push_back(ControlOf(n, wide));
  for (const Node& child : n.children) AddControls(child, wide, out);
}

}  // namespace

bool ReadDirData(std::string_view b, std::vector<std::pair<std::string, uint32_t>>& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot read the list of stored objects: " + why;
    return false;
  };
  // A 32-bit header, then per object: 0x04, the size of the rest of the
  // entry, the name in UTF-16LE and the 32-bit number of its sub-folder.
  if (b.size() < 4) return fail("too short");
  std::vector<std::pair<std::string, uint32_t>> found;
  size_t pos = 4;
  while (pos < b.size()) {
    if (b.size() - pos < 2 || static_cast<uint8_t>(b[pos]) != 0x04) return fail("unknown entry at byte " + std::to_string(pos));
    const size_t n = static_cast<uint8_t>(b[pos + 1]);
    if (n < 4 || n % 2 != 0 || b.size() - pos - 2 < n) return fail("an entry runs past the end");
    std::string name = TextOf(b.substr(pos + 2, n - 4));
    uint32_t folder = 0;
    for (int k = 3; k >= 0; --k) folder = folder << 8 | static_cast<uint8_t>(b[pos + 2 + n - 4 + k]);
    found.emplace_back(std::move(name), folder);
    pos += 2 + n;
  }
  out = std::move(found);
  return true;
}

bool ReadDesignBlob(std::string_view b, uint16_t expectedType, DesignModel& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot read the design: " + why;
    return false;
  };
  if (b.size() < 10) return fail("the stream is too short");
  const unsigned version = static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8;
  if (version != 0x13 && version != 0x14) return fail("unknown layout " + std::to_string(version));
  BlobParser parser(b, version == 0x14);
  Node root;
  if (!parser.Object(root, 0)) return fail(parser.Error());
  if (!parser.AtEnd()) return fail("bytes after the design at byte " + std::to_string(parser.Pos()));
  if (root.type != expectedType) return fail("the stream holds object type " + std::to_string(root.type));

  const bool wide = version == 0x14;
  DesignModel d;
  AddTexts(root, kDesignTexts, wide, d.properties);
  for (const Node& s : root.children) {
    if (s.type < kFirstSection || s.type > kLastSection) continue;  // control defaults, group levels, group sections
    SectionModel section;
    AddTexts(s, kSectionTexts, wide, section.properties);
    for (const Node& c : s.children) AddControls(c, wide, section.controls);
    d.sections[s.type - kFirstSection] = std::move(section);
  }
  d.name = std::move(out.name);
  out = std::move(d);
  return true;
}

}  // namespace platform::automation::access
