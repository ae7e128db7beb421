#include "helpers/windowfinder/window_finder.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace {

namespace win = platform::windows;
namespace text = platform::text;

// At most limit - 1 bytes of the text, never half a double-byte character.
std::string_view Cut(std::string_view s, size_t limit) {
  if (s.size() < limit) return s;
  size_t end = 0;
  for (size_t i = 0; i < limit - 1;) {
    size_t step = text::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + step > limit - 1) break;
    i += step;
    end = i;
  }
  return s.substr(0, end);
}

template <size_t N>
void CopyCut(char (&field)[N], const char* value) {
  std::string_view cut = Cut(value == nullptr ? "" : value, N);
  std::memcpy(field, cut.data(), cut.size());
  field[cut.size()] = '\0';
}

std::string ClassName(CWindowFinder::HWND window) {
  auto info = win::Describe(window);
  return info ? info->className : std::string();
}

}  // namespace

CWindowFinder::CWindowFinder() { std::memset(&search_, 0, sizeof search_); }
CWindowFinder::~CWindowFinder() = default;

int CWindowFinder::FindWindows(HWND* firstWindow, const char* title, int minChildren, int maxChildren,
                               bool caseSensitive, bool exactTitle, const char* childText, const char* className,
                               uint32_t processId) {
  std::memset(&search_, 0, sizeof search_);
  if (title == nullptr) return 0;
  CopyCut(search_.title, title);
  CopyCut(search_.childText, childText);
  CopyCut(search_.className, className);
  search_.minChildren = minChildren;
  search_.maxChildren = maxChildren;
  search_.caseSensitive = caseSensitive ? 1 : 0;
  search_.exactTitle = exactTitle ? 1 : 0;
  search_.processId = processId;
  if (!caseSensitive) {
    text::UpperAsciiInPlace(search_.title);
    text::UpperAsciiInPlace(search_.childText);
  }
  text::UpperAsciiInPlace(search_.className);
  search_.foundCount = 0;

  for (const win::WindowInfo& window : win::List()) {
    if (!Matches(window)) continue;
    if (search_.foundCount < kMaxFound) search_.found[search_.foundCount] = window.id;
    ++search_.foundCount;
  }
  if (firstWindow != nullptr) *firstWindow = search_.found[0];
  return search_.foundCount;
}

bool CWindowFinder::Matches(const win::WindowInfo& window) {
  const std::string title(Cut(window.title, kTitleLimit));
  const int children = CountChildWindows(window.id);
  if (search_.minChildren >= 0 && children < search_.minChildren) return false;
  if (search_.maxChildren >= 0 && children > search_.maxChildren) return false;
  if (search_.className[0] != '\0' && !text::EqualsNoCase(window.className, search_.className)) return false;
  if (search_.processId != 0 && static_cast<uint32_t>(window.pid) != search_.processId) return false;

  const bool caseSensitive = search_.caseSensitive != 0;
  if (search_.exactTitle != 0) {
    if (caseSensitive ? title != search_.title : !text::EqualsNoCase(title, search_.title)) return false;
  } else {
    const std::string haystack = caseSensitive ? title : text::UpperAscii(title);
    if (haystack.find(search_.title) == std::string::npos) return false;
  }

  if (search_.childText[0] != '\0') {
    std::string joined = GetChildrenText(window.id) != nullptr ? text_.get() : "";
    if (!caseSensitive) joined = text::UpperAscii(joined);
    if (joined.find(search_.childText) == std::string::npos) return false;
  }
  return true;
}

CWindowFinder::HWND CWindowFinder::GetFoundWindow(int index) const {
  int stored = search_.foundCount < kMaxFound ? search_.foundCount : kMaxFound;
  if (index < 0 || index >= stored) return 0;
  return search_.found[index];
}

int CWindowFinder::CountChildWindows(HWND window) {
  if (window == 0) return 0;
  return static_cast<int>(win::Children(window).size());
}

CWindowFinder::HWND CWindowFinder::GetChildWindow(HWND window, int index) {
  if (window == 0 || index < 0) return 0;
  std::vector<HWND> children = win::Children(window);
  return static_cast<size_t>(index) < children.size() ? children[static_cast<size_t>(index)] : 0;
}

const char* CWindowFinder::ReadWindowText(HWND window) {
  std::string s;
  if (window != 0) {
    s = Cut(win::Text(window), kWindowTextLimit);
    if (s.empty()) s = Cut(win::RequestText(window, kWindowTextLimit), kWindowTextLimit);
  }
  return KeepText(s.c_str());
}

const char* CWindowFinder::GetClassText(HWND window) {
  std::string s(window != 0 ? Cut(ClassName(window), kClassTextLimit) : std::string_view());
  return KeepText(s.c_str());
}

char* CWindowFinder::GetChildrenText(HWND window) {
  std::vector<std::string> texts;
  size_t total = 0;
  {
    CWindowFinder reader;
    for (HWND child : win::Children(window)) {
      texts.emplace_back(reader.ReadWindowText(child));
      total += texts.back().size() + 1;
    }
  }
  const size_t size = total + 512;
  std::string joined;
  joined.reserve(size);
  for (const std::string& t : texts)
    if (joined.size() + t.size() < size) joined += t;
  return KeepText(joined.c_str());
}

char* CWindowFinder::KeepText(const char* text, int length) {
  if (text == nullptr || length <= 0) {
    text_.reset();
    return nullptr;
  }
  // The text may lie in the old buffer: copy before letting it go.
  auto copy = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
  std::memcpy(copy.get(), text, static_cast<size_t>(length));
  copy[static_cast<size_t>(length)] = '\0';
  text_ = std::move(copy);
  return text_.get();
}

char* CWindowFinder::KeepText(const char* text) {
  if (text == nullptr) return KeepText(nullptr, 0);
  return KeepText(text, static_cast<int>(std::strlen(text)) + 1);
}
