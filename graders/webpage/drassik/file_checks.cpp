// The checks on files rather than on the document: "检测HTMD" (the raw
// page text), "保存网页D" (a page saved beside the answer) and "建立站点D"
// (a site defined in the HTML editor, whose definitions live in the user's
// profile).
#include <cstdio>
#include <string>

#include "base/lextorn/mark_rule_text_line.h"
#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

namespace {

// Marks arguments against files on disk: the page's own text, a saved page, and a site definition
// with its folder. MarkSavedPage and MarkSite first test the range arguments and go on to the real
// ones only if those reach this percentage; an empty range passes. Both passes share the
// remembered file paths, so a file or site named in the range serves the arguments after it, and
// later calls too. The raw page check has no such state and reads the page again for each item.
// The drassik helpers at the end offer the reading and byte search to other checks.
constexpr int kFileCheckThreshold = 90;

// GBK text in lower case, the double-byte letters too: the full-width Latin
// capitals (A3 C1..DA), the Greek (A6 A1..B8) and the Cyrillic (A7 A1..C1)
// become their small forms, as the system's code page maps them.
std::string LowerGbk(std::string_view gbk) {
  std::string out(gbk);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
      continue;
    }
    // A lead byte at the very end has no partner and is kept as it is.
    if (!platform::text::IsLeadByte(c) || i + 1 >= out.size()) continue;
    unsigned char t = static_cast<unsigned char>(out[i + 1]);
    // The lead byte stays and only the second byte moves: A3 D6 becomes A3 F6, and in the Cyrillic
    // row below A7 A1 becomes A7 D1.
    if ((c == 0xA3 && t >= 0xC1 && t <= 0xDA) || (c == 0xA6 && t >= 0xA1 && t <= 0xB8))
      out[i + 1] = static_cast<char>(t + 0x20);
    else if (c == 0xA7 && t >= 0xA1 && t <= 0xC1)
      out[i + 1] = static_cast<char>(t + 0x30);
    // Steps over the second byte, which may itself lie in the range A to Z and would otherwise be
    // lower-cased as a Latin letter, changing the character.
    ++i;
  }
  return out;
}

// The files the last "文件" and "站点名称" items named; they hold for the
// life of the library, so a later line may rely on an earlier one.
std::string& SavedPageFile() {
  static std::string file;
  return file;
}
std::string& SiteDefinitionFile() {
  static std::string file;
  return file;
}


std::string SiteCacheFolder() {
  // A longer path is cut to 260 characters plus the terminator, never written past the buffer.
  char folder[261];
  std::snprintf(folder, sizeof folder,
                "C:\\Documents and Settings\\%s\\Application Data\\Macromedia\\Dreamweaver MX 2004\\Configuration\\SiteCache",
                platform::process::UserName().c_str());
  return folder;
}

// UTF-16LE bytes of a GBK text.
std::string Utf16Le(const std::string& gbk) {
  std::string bytes;
  for (char16_t c : platform::text::GbkToUtf16(gbk).value_or(std::u16string())) {
    // Low byte first, so the letter K (004B) is written as 4B 00.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

char LowerLatin(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The needle occurs at some byte offset of the haystack, Latin letters
// compared without case.
bool ContainsBytesNoCase(const std::string& haystack, const std::string& needle) {
  if (needle.size() > haystack.size()) return false;
  // Every byte offset is tried, not just even ones, so the needle need not be aligned to two-byte
  // units. An empty needle matches at once.
  for (size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
    size_t k = 0;
    while (k < needle.size() && LowerLatin(haystack[at + k]) == LowerLatin(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

}  // namespace

// The range is ignored. Every argument counts in the total, so one with a name other than htm, or
// one whose page cannot be read, stays unmet.
CQbxMarkCollect CWebPageMarker::MarkRawHtml(const char* rangeText, CQbxStringLinkQueue& args) {
  (void)rangeText;
  CQbxMarkCollect counter;
  counter.AddTotal(args.GetCount());
  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    if (!NameIsOneOf(item.GetNameString(), "htm")) continue;
    std::string page;
    if (!ReadPageFile(page)) {
      ReportErrorText("打开文件有问题!");
      continue;
    }
    std::string value = item.GetRealValueString();
    // In "hello<hl>world" the mark at 5 becomes CR LF and the search resumes at 7, just past it.
    // This runs before lower-casing, so only the lower-case form of the mark is replaced.
    for (size_t at = value.find("<hl>"); at != std::string::npos; at = value.find("<hl>", at + 2))
      value.replace(at, 4, "\r\n");
    if (LowerGbk(page).find(LowerGbk(value)) != std::string::npos)
      counter.AddOk(1);
  }
  return counter;
}

// The range pass also records the file it names, which is how the arguments can give just the two
// texts. If it fails, the arguments are not tested, and a file they name is not recorded.
CQbxMarkCollect CWebPageMarker::MarkSavedPage(const char* rangeText, CQbxStringLinkQueue& args) {
  CQbxStringLinkQueue rangeArgs;
  CQbxMarkRuleTextLine::SpliteArgument(rangeArgs, rangeText);
  if (TestSavedPage(rangeArgs, 1).GetCompletePercent() < kFileCheckThreshold) {
    CQbxMarkCollect counter;
    counter.AddTotal(args.GetCount());
    return counter;
  }
  return TestSavedPage(args, 2);
}

CQbxMarkCollect CWebPageMarker::TestSavedPage(CQbxStringLinkQueue& args, int pass) {
  CQbxMarkCollect counter;
  try {
    counter.AddTotal(args.GetCount());
    std::string first, second;
    for (int k = 0; k < args.GetCount(); ++k) {
      CQbxMarkRuleItemValue item;
      item.SetItem(args.GetItem(k));
      const char* name = item.GetNameString();
      if (NameIsOneOf(name, "文件")) {
        // Recorded before the existence check, so a missing file also replaces the earlier one and
        // later searches fail on it.
        SavedPageFile() = PageTopFolderFile(item.GetRealValueString());
        if (platform::fs::Exists(SavedPageFile()))
          counter.AddOk(1);
        else
          ReportErrorText("file not exist!");
      } else if (NameIsOneOf(name, "includeText1")) {
        first = item.GetRealValueString();
      } else if (NameIsOneOf(name, "includeText2")) {
        second = item.GetRealValueString();
      }
    }
    // The search waits until all items are read, so the order of the file and text items does not
    // matter.
    std::string text;
    if (!drassik::ReadTextUpToNul(SavedPageFile(), text)) {
      ReportErrorText("file open error!");
    } else if (!first.empty() && !second.empty()) {
      if (text.find(first) != std::string::npos) counter.AddOk(1);
      if (text.find(second) != std::string::npos) counter.AddOk(1);
    }
    // The marking pass is all or nothing below the threshold: two of three met is about 67 percent
    // and becomes 0 of 3. The range pass keeps its partial count, since the caller compares it.
    if (pass == 2 && counter.GetCompletePercent() < kFileCheckThreshold) {
      counter.Clear();
      counter.AddTotal(args.GetCount());
    }
  } catch (const std::exception&) {
    counter.AddTotal(args.GetCount());
  }
  return counter;
}

// Unlike the saved page check, the second pass keeps partial credit: one of two arguments met
// gives 50 percent.
CQbxMarkCollect CWebPageMarker::MarkSite(const char* rangeText, CQbxStringLinkQueue& args) {
  CQbxStringLinkQueue rangeArgs;
  CQbxMarkRuleTextLine::SpliteArgument(rangeArgs, rangeText);
  if (TestSite(rangeArgs).GetCompletePercent() < kFileCheckThreshold) {
    CQbxMarkCollect counter;
    counter.AddTotal(args.GetCount());
    return counter;
  }
  return TestSite(args);
}

// Items are handled in order and the folder item reads the definition path at once, so a site name
// must come before it, in the same list or an earlier one.
CQbxMarkCollect CWebPageMarker::TestSite(CQbxStringLinkQueue& args) {
  CQbxMarkCollect counter;
  counter.AddTotal(args.GetCount());
  const std::string cache = SiteCacheFolder();
  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    const std::string value = item.GetValueString();
    if (NameIsOneOf(name, "站点名称")) {
      std::string folder = cache + "\\" + value;
      // Set whether or not the site exists, so naming an unknown site makes the folder items after
      // it fail.
      SiteDefinitionFile() = folder + ".dws";
      if (platform::fs::IsDirectory(folder) && platform::fs::Exists(SiteDefinitionFile())) counter.AddOk(1);
    } else if (NameIsOneOf(name, "站点文件夹")) {
      // The folder is taken under the page's top folder and must exist on disk before the
      // definition is opened.
      std::string folder = PageTopFolderFile(value);
      if (!platform::fs::IsDirectory(folder)) continue;
      if (!platform::fs::Exists(SiteDefinitionFile())) {
        ReportErrorText("file not exist！");
        continue;
      }
      std::string bytes;
      if (!platform::fs::ReadWholeFile(SiteDefinitionFile(), bytes)) {
        ReportErrorText("打开文件有问题!");
        continue;
      }
      // The definition holds its paths in UTF-16LE, so the folder is converted before the search.
      // D:\KS\mysite is found in a definition naming D:\ks\MySite\.
      if (ContainsBytesNoCase(bytes, Utf16Le(folder))) counter.AddOk(1);
    }
  }
  return counter;
}

namespace drassik {

// Text after the first NUL byte is dropped, so searches by the callers never see it.
bool ReadTextUpToNul(const std::string& path, std::string& text) {
  text.clear();
  if (!platform::fs::ReadWholeFile(path, text)) return false;
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return true;
}

// The text is sought as the bytes given, with no conversion, and the file is not cut at a NUL. A
// missing or unreadable file is reported through the engine and counts as not found.
bool FileContainsNoCase(const std::string& path, const std::string& text, CWebPageMarker& engine) {
  if (!platform::fs::Exists(path)) {
    engine.ReportErrorText("file not exist！");
    return false;
  }
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes)) {
    engine.ReportErrorText("打开文件有问题!");
    return false;
  }
  return ContainsBytesNoCase(bytes, text);
}

}  // namespace drassik
