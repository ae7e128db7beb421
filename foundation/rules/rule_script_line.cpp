/*
 * Cuts one rule line into an optional weight and a row of tokens, which callers then walk with a
 * cursor or ask for arguments. Parse sets up the delimiters anew for the mode, reads a leading "&"
 * weight and loops over the rest. Parentheses stay in the row as tokens, and the argument methods
 * rely on them to find where arguments begin and end. The line owns its tokens, so a pointer to
 * one is void after the next Clear or Parse.
 */
#include "foundation/rules/rule_script_line.h"

#include <charconv>

#include "foundation/text/number_format.h"
#include "platform/text/gbk_scan.h"

namespace foundation {
namespace {

// The second byte is read only after a "/", so the test never passes the closing NUL.
bool IsComment(const char* p) { return p[0] == '/' && p[1] == '/'; }

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// Appends the character at p (two bytes for a double-byte character) and
// moves past it.
void TakeChar(const char*& p, std::string& out) {
  size_t n = platform::text::CharBytes(p);
  out.append(p, n);
  p += n;
}

}  // namespace

void CRuleScriptLine::Clear() {
  m_Tokens.clear();
  m_Cursor = 0;
}

void CRuleScriptLine::AddToken(const std::string& text, RuleTokenSplit split) {
  auto token = std::make_unique<CRuleScriptToken>();
  token->SetText(text.c_str(), 0, split);
  m_Tokens.push_back(std::move(token));
}

bool CRuleScriptLine::Parse(const char* text, int mode, RuleTokenSplit split) {
  Clear();
  m_Weight = 0;
  m_Delimiters.Clear();
  m_Delimiters.AddDropped(" ");
  m_Delimiters.AddDropped(",");
  m_Delimiters.AddKept("(");
  m_Delimiters.AddKept(")");
  // In these modes "a->b" gives the three tokens a, -> and b; in others it stays one token.
  if (mode >= 1 && mode <= 4) m_Delimiters.AddKept("->");
  if (!text) return false;

  // A rejected line keeps neither the tokens read so far nor its weight.
  auto reject = [this] {
    Clear();
    m_Weight = 0;
    return false;
  };

  const char* p = text;
  SkipBlanks(p);
  if (*p == '&') {
    const char* start = ++p;
    while (*p && *p != ' ' && *p != '&' && !IsComment(p)) ++p;
    std::string weight(start, p);
    if (weight.size() > kMaxTokenLength || !CRuleScriptToken().IsNumber(weight.c_str())) return reject();
    m_Weight = ParseDouble(weight);
  }
  // Looked at before any blank is skipped: "&5" and "&5//x" end here.
  if (*p == '\0' || IsComment(p)) return reject();
  SkipBlanks(p);
  // "&5 " ends here and is accepted, with a weight and no tokens.
  if (*p == '\0') return true;

  int length = 0;
  for (;;) {
    if (IsComment(p)) return true;
    std::string token;
    // An empty quoted text ("") is still an argument, so a rule that names
    // an empty value is not read as one that names none.
    bool quoted = false;
    if (!m_Delimiters.MatchDropped(p, length)) {
      bool taken = false;
      while (*p) {
        if (m_Delimiters.MatchKept(p, length) || IsComment(p)) break;
        // The test above has already ruled out a dropped delimiter at the first character, so it
        // is repeated only from the second on.
        if (taken && m_Delimiters.MatchDropped(p, length)) break;
        if (*p == '"') {
          // Delimiters and "//" inside quotes are plain text, and the quotes themselves are left
          // out: a"b c"d becomes the one token ab cd.
          quoted = true;
          ++p;
          while (*p && *p != '"') TakeChar(p, token);
          if (*p == '"') ++p;
        } else {
          TakeChar(p, token);
        }
        taken = true;
        if (token.size() > kMaxTokenLength) return reject();
      }
    }
    if (!token.empty() || quoted) AddToken(token, split);
    if (m_Delimiters.MatchDropped(p, length)) p += length;
    // Tried right after the dropped one, so "a (b" yields a and "(" in one pass, then b in the
    // next.
    if (m_Delimiters.MatchKept(p, length)) {
      AddToken(std::string(p, static_cast<size_t>(length)), split);
      p += length;
    }
    if (GetCount() > kMaxTokens) return reject();
    SkipBlanks(p);
    if (*p == '\0') return true;
  }
}

CRuleScriptToken* CRuleScriptLine::Current() const {
  return (m_Cursor >= 0 && m_Cursor < GetCount()) ? m_Tokens[static_cast<size_t>(m_Cursor)].get() : nullptr;
}

CRuleScriptToken* CRuleScriptLine::Next() {
  // From the last token the cursor moves to the count and the answer is null; further calls leave
  // it there.
  if (m_Cursor >= GetCount()) return nullptr;
  ++m_Cursor;
  return Current();
}

CRuleScriptToken* CRuleScriptLine::GetItem(int i) const {
  return (i >= 0 && i < GetCount()) ? m_Tokens[static_cast<size_t>(i)].get() : nullptr;
}

int CRuleScriptLine::IndexOf(const CRuleScriptToken* token) const {
  for (size_t i = 0; i < m_Tokens.size(); ++i) {
    if (m_Tokens[i].get() == token) return static_cast<int>(i);
  }
  return -1;
}

int CRuleScriptLine::GetArgumentCount(const CRuleScriptToken* token) const {
  int index = IndexOf(token);
  // Tells a token that is not in this line from one without arguments, which gives 0.
  if (index < 0) return -2;
  const CRuleScriptToken* open = GetItem(index + 1);
  if (!open || open->GetRawText() != "(") return 0;
  int count = 0;
  // Counts up to the first ")" or the end of the line. For "f(a,b)" the tokens are f ( a b ), so f
  // has 2 arguments; the comma was dropped.
  for (int i = index + 2; i < GetCount() && m_Tokens[static_cast<size_t>(i)]->GetRawText() != ")"; ++i) ++count;
  return count;
}

CRuleScriptToken* CRuleScriptLine::GetArgument(const CRuleScriptToken* token, int n) const {
  int count = GetArgumentCount(token);
  if (count <= 0 || n < 1 || n > count) return nullptr;
  // In that row f has index 0, so argument 2 is item 0 + 1 + 2 = 3, which is b.
  return GetItem(IndexOf(token) + 1 + n);
}

// Leaves the cursor behind the token and its parenthesised arguments. False means the token is
// foreign, is the last one or has no closing ")"; the cursor then stands at the end.
bool CRuleScriptLine::SkipArguments(const CRuleScriptToken* token) {
  int index = IndexOf(token);
  if (index < 0) {
    m_Cursor = GetCount();
    return false;
  }
  m_Cursor = index;
  CRuleScriptToken* t = Next();
  if (!t) return false;
  if (t->GetRawText() != "(") return true;
  do {
    t = Next();
    if (!t) return false;
  } while (t->GetRawText() != ")");
  // The result is ignored, since ")" may be the last token and the skip has still succeeded.
  Next();
  return true;
}

std::string CRuleScriptLine::Dump() const {
  // "%g" as printf writes it in the C locale, whatever locale is set.
  char number[64];
  auto res = std::to_chars(number, number + sizeof number, m_Weight, std::chars_format::general, 6);
  std::string text = "Mark=" + std::string(number, res.ptr) + " ";
  // Each token brings its own leading blank, so weight 5 with tokens a and b reads "Mark=5  a b",
  // with two blanks after the number.
  for (const auto& t : m_Tokens) text += " " + t->GetRawText();
  return text;
}

}  // namespace foundation
