/*
 * Parses a line-based description into a tree of CSimulNode and looks nodes up by dotted path. A
 * "##<" line opens a child and "##>" returns to the parent; other lines become comments,
 * attributes or text lines of the current node. Parents own their children, and the parent
 * pointers only refer back, so a node pointer is valid only until the next Parse replaces the
 * tree.
 */
#include "simulation/picture/simul_description.h"

#include <atomic>
#include <string_view>

#include "platform/text/text.h"
#include "simulation/picture/folder_macros.h"
#include "simulation/picture/sim_text.h"

namespace pontrax {

namespace {

using platform::text::EqualsNoCase;

// Never starts again for a new Parse, so serials differ between trees too; the first node gets 1.
std::atomic<long> g_serial{0};
constexpr int kMaxDepth = 256;

std::unique_ptr<CSimulNode> NewNode(std::string name, CSimulNode* parent) {
  auto node = std::make_unique<CSimulNode>();
  node->name = std::move(name);
  node->parent = parent;
  node->serial = ++g_serial;
  return node;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A final line without CRLF is kept, while a CRLF at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  for (size_t found; (found = text.find("\r\n", at)) != std::string_view::npos; at = found + 2)
    lines.push_back(text.substr(at, found - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

bool IsBlankLine(std::string_view line) { return TrimSpaceTabFullWidth(line).empty(); }

}  // namespace

std::string CSimulNode::Path() const { return parent ? parent->Path() + "." + name : name; }

// Visits a node before its children, so matches come in document order and the index of FindNode
// counts in that order.
void CSimulNode::Collect(const std::string& path, std::vector<CSimulNode*>& found) {
  if (EqualsNoCase(Path(), path)) found.push_back(this);
  for (auto& child : children) child->Collect(path, found);
}

CSimulNode* CSimulNode::FindNode(const std::string& path, int index) {
  // A leading dot makes the path relative: ".A" asked of node "R" looks for "R.A". CountNodes does
  // no such expansion and needs the full path.
  const std::string full = !path.empty() && path[0] == '.' ? Path() + path : path;
  std::vector<CSimulNode*> found;
  Collect(full, found);
  return index >= 0 && static_cast<size_t>(index) < found.size() ? found[static_cast<size_t>(index)] : nullptr;
}

int CSimulNode::CountNodes(const std::string& path) {
  std::vector<CSimulNode*> found;
  Collect(path, found);
  return static_cast<int>(found.size());
}

const std::string* CSimulNode::GetAttribute(const std::string& name, int index) const {
  const std::string_view want = TrimWhite(name);
  for (const auto& [key, value] : attributes) {
    // The index goes down only when the name matches, so index 1 gives the second attribute of
    // that name.
    if (EqualsNoCase(TrimWhite(key), want) && index-- == 0) return &value;
  }
  return nullptr;
}

// Lines count from 1; 0 or a number past the end gives null.
const std::string* CSimulNode::GetTextLine(int n) const {
  return n >= 1 && static_cast<size_t>(n) <= textLines.size() ? &textLines[static_cast<size_t>(n - 1)] : nullptr;
}

std::vector<CSimulNode*> CSimulNode::Children(const std::string& childName) const {
  std::vector<CSimulNode*> out;
  for (const auto& child : children)
    if (EqualsNoCase(child->name, childName)) out.push_back(child.get());
  return out;
}

CSimulDescription::CSimulDescription() : logPath(Macros().ExpandMacros("%我的文档%\\NewLog.Dat")) {}

CSimulNode* CSimulDescription::FindNode(const std::string& path, int index) {
  return root_ ? root_->FindNode(path, index) : nullptr;
}

bool CSimulDescription::Parse(const char* text) {
  root_ = NewNode("", nullptr);
  error_.clear();
  if (!text) {
    error_ = "语法描述错误！";
    return false;
  }
  const std::vector<std::string_view> lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size() && !EqualsNoCase(lines[i], "##<试题描述")) ++i;
  if (i == lines.size()) {
    error_ = "语法描述错误！";
    return false;
  }
  root_->name = "试题描述";
  CSimulNode* current = root_.get();
  int depth = 0;
  bool commentsAllowed = true;
  // The root's parent is null, so its closing line ends the loop and whatever follows is ignored.
  for (++i; i < lines.size() && current; ++i) {
    const std::string_view line = lines[i];
    // Inside a 文本 node only its own named close counts; blank lines, "//" and even "##<" lines are
    // kept as text, untrimmed.
    if (EqualsNoCase(current->name, "文本")) {
      if (StartsWith(line, "##>") && EqualsNoCase(TrimSpaceTab(line.substr(3)), "文本")) {
        current = current->parent;
        --depth;
        commentsAllowed = false;
      } else {
        current->textLines.emplace_back(line);
      }
      continue;
    }
    if (StartsWith(line, "##<")) {
      // No real description nests this deep; a deeper text is refused
      // rather than walked.
      if (++depth > kMaxDepth) {
        // Frees the tree that current points into, so the function must return without touching
        // current again.
        root_ = NewNode("", nullptr);
        error_ = "语法描述错误！";
        return false;
      }
      auto child = NewNode(std::string(TrimSpaceTabFullWidth(line.substr(3))), current);
      CSimulNode* raw = child.get();
      current->children.push_back(std::move(child));
      current = raw;
      commentsAllowed = true;
      continue;
    }
    if (StartsWith(line, "##>")) {
      current = current->parent;  // the root's close ends the description
      --depth;
      commentsAllowed = false;
      continue;
    }
    if (commentsAllowed && StartsWith(line, "//")) {
      current->comments.emplace_back(line);
      continue;
    }
    // The first line that is no comment, even a blank one, ends the comment block. A later "//x=1"
    // becomes attribute "//x" with value "1".
    commentsAllowed = false;
    if (IsBlankLine(line)) continue;
    // Splits at the first '=' and trims only the name: "a = b=c" gives "a" and " b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      current->attributes.emplace_back(std::string(TrimWhite(line)), "");
    else
      current->attributes.emplace_back(std::string(TrimWhite(line.substr(0, eq))), std::string(line.substr(eq + 1)));
  }
  return true;
}

bool IsTrueValue(const std::string& value) {
  const std::string_view v = TrimSpaceTab(value);
  return v == "是" || EqualsNoCase(v, "true") || EqualsNoCase(v, ".T.") || v == "真";
}

// Not interchangeable with IsTrueValue: "ON" and "T" count only here, ".T." and "真" only there.
bool IsSwitchOn(const std::string& value) {
  const std::string_view v = TrimSpaceTab(value);
  return EqualsNoCase(v, "TRUE") || EqualsNoCase(v, "ON") || EqualsNoCase(v, "T") || v == "是";
}

}  // namespace pontrax
