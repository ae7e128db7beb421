// CSimulDescription: the rule text of a picture simulation (SimRule.DAT,
// rule.TXT) as a tree of named blocks.
//
// Grammar (GBK lines split at CR LF):
//  - "##<name" opens a block (name trimmed of spaces, tabs and "　"),
//    "##>" closes the innermost one;
//  - "//" lines directly after an opening line are its comments;
//  - other lines are attributes "name=value" (name trimmed, value as
//    written; no "=": empty value); blank lines are skipped;
//  - a block named 文本 keeps every line as text up to "##>文本" (blanks
//    and case around 文本 ignored);
//  - the description is the block opened by the first line that is exactly
//    "##<试题描述" (case-insensitive); lines before it and after its close
//    are ignored, blocks still open at the end end there;
//  - blocks nested more than 256 deep make the text invalid.
// Lookups take dotted paths ("试题描述.图像处理.图像处理单元"), compared
// without regard to case.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pontrax {

class CSimulNode {
 public:
  std::vector<std::string> comments;
  std::vector<std::string> textLines;
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  CSimulNode* parent = nullptr;
  std::vector<std::unique_ptr<CSimulNode>> children;
  long serial = 0;

  std::string Path() const;
  // A path beginning with "." is relative to this node.
  CSimulNode* FindNode(const std::string& path, int index = 0);
  int CountNodes(const std::string& path);
  // The index-th attribute of that name (trimmed, case-insensitive).
  const std::string* GetAttribute(const std::string& name, int index = 0) const;
  // Line n counted from 1.
  const std::string* GetTextLine(int n) const;
  int GetTextLineCount() const { return static_cast<int>(textLines.size()); }
  // Direct children with that name (case-insensitive), in order.
  std::vector<CSimulNode*> Children(const std::string& name) const;

 private:
  void Collect(const std::string& path, std::vector<CSimulNode*>& found);
};

class CSimulDescription {
 public:
  CSimulDescription();

  // False ("语法描述错误！") for a null text or one without the opening
  // line; the root then stays empty.
  bool Parse(const char* text);
  CSimulNode* GetRoot() { return root_.get(); }
  CSimulNode* FindNode(const std::string& path, int index = 0);
  const std::string& error() const { return error_; }

  std::string logPath;     // expanded log file name
  std::string examFolder;  // picture files are relative to it when not empty

 private:
  std::unique_ptr<CSimulNode> root_;
  std::string error_;
};

// Unit flags: "是", "true", ".T." or "真" after trimming spaces and tabs
// (case-insensitive). Transition switches: "TRUE", "ON", "T" or "是".
bool IsTrueValue(const std::string& value);
bool IsSwitchOn(const std::string& value);

}  // namespace pontrax
