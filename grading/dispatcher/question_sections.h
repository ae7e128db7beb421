// Question texts the dispatcher's way, and a question's requirement lists.
//
// The dispatcher splits a question text with CSectionText::SetRuleText: a
// marker "&&H&&" starts no section. Section D is the graders' rule text, G
// the score factor, X the multiple-choice mode, Y the Flash window text.
//
// A requirement text lists download files ("DownLoad=name", at its start)
// and pictures ("图…=file", anywhere), separated by blanks, commas or line
// breaks. The lists hold 31 downloads of at most 60 characters and 32
// pictures with names of at most 30 and files of at most 60 characters; an
// entry that does not fit ends its list. No marking step uses the lists or
// the full text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/section/section_text.h"

namespace quillon {

// Section D (the rule text); "" when there is none.
const char* GetRuleText(const foundation::CSectionText& sections);

// The whole question text as its sections see it: "要求和阅卷格式的全文本:\r\n",
// "做题要求:\r\n" and the text before the first marker (nothing when the text
// has markers), then "\r\nItem(K): " and the text of every section in text
// order. Of sections that share a key only the first is shown. "" for null.
std::string GetFullText(const char* questionText);

// Removes "\n", "\r", " " and "," from both ends of text, in place.
void TrimSeparators(char* text);
void TrimSeparators(std::string& text);

// Where the question pictures are: kind 1 "C:\RECYCLED", kind 2 the Windows
// folder and "\", any other kind the Windows folder and "\JPG".
std::string PictureFolder(int kind);

class CRequirementLists {
 public:
  static constexpr size_t kMaxPictures = 32;
  static constexpr size_t kMaxDownloads = 31;
  static constexpr size_t kMaxNameLength = 30;
  static constexpr size_t kMaxValueLength = 60;
  static constexpr size_t kTextLimit = 1000;
  static constexpr size_t kDumpSize = 1024;

  struct Picture {
    std::string name, value;
  };

  CRequirementLists();
  virtual ~CRequirementLists() = default;

  // Adds the entries of text (its first 1000 characters) to the lists.
  void Parse(const char* text);
  // "示意图列表:" with "\r\nN:name--file" per picture, then "DownLoad列表:"
  // with "\r\nN:file" per download; cut to 1023 bytes and kept.
  const std::string& Dump();

  const std::vector<Picture>& pictures() const { return m_Pictures; }
  const std::vector<std::string>& downloads() const { return m_Downloads; }
  const std::string& pictureFolder() const { return m_PictureFolder; }

 private:
  std::vector<Picture> m_Pictures;
  std::vector<std::string> m_Downloads;
  std::string m_PictureFolder;
  std::string m_DumpText;
};

}  // namespace quillon
