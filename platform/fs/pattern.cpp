// Windows wildcard matching of file names (GBK-aware, ASCII case folded).
#include "platform/fs/fs_internal.h"

namespace platform::fs {

namespace {

// The characters of a GBK text, one or two bytes each.
std::vector<std::string_view> Chars(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = text::CharBytes(s, i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

bool SameChar(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.size() == 1 ? detail::EqualsAsciiNoCase(a, b) : a == b;
}

// "*" and "?" over characters, iteratively with one backtrack point.
bool Glob(const std::vector<std::string_view>& p, const std::vector<std::string_view>& n) {
  size_t pi = 0, ni = 0, starP = SIZE_MAX, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == "*") {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == "?" || SameChar(p[pi], n[ni]))) {
      ++pi;
      ++ni;
    } else if (starP != SIZE_MAX) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == "*") ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view name) {
  auto p = Chars(pattern);
  auto n = Chars(name);
  if (Glob(p, n)) return true;
  // A final ".*" also matches a name without an extension ("*.*", "a.*").
  if (p.size() >= 2 && p[p.size() - 1] == "*" && p[p.size() - 2] == ".") {
    std::vector<std::string_view> shorter(p.begin(), p.end() - 2);
    if (name.find('.') == std::string_view::npos && Glob(shorter, n)) return true;
  }
  // A final "." matches the end of a name without an extension ("*.").
  if (!p.empty() && p.back() == "." && name.find('.') == std::string_view::npos) {
    std::vector<std::string_view> shorter(p.begin(), p.end() - 1);
    if (Glob(shorter, n)) return true;
  }
  return false;
}

}  // namespace platform::fs
