/*
 * Turns a text script into a list of candidate steps, one per line, or into the first error with
 * its line number. ParseCandidateScript cuts the lines and passes over blank ones and comments,
 * and ParseLine picks the rules by the first word. Word takes each argument off the front of the
 * remaining text, so the order of its calls is the order of the arguments. Nothing is carried out
 * here, and one bad line discards the steps already read.
 */
#include "client/app/candidate_script.h"

#include "platform/text/text.h"

namespace client {

namespace {

// Counted in bytes of the raw line, blanks at both ends included.
constexpr size_t kMaxLine = 4096;

std::string Trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r");
  // A text of blanks alone has no first character to cut from and becomes empty.
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// The next blank-separated word of rest, which loses it.
std::string Word(std::string* rest) {
  const std::string text = Trim(*rest);
  const size_t end = text.find_first_of(" \t");
  // With nothing left this gives an empty word, which the callers take as a missing argument.
  std::string word = text.substr(0, end);
  *rest = end == std::string::npos ? std::string() : text.substr(end);
  return word;
}

// A path inside the candidate folder: relative, no drive, no "." or "..".
bool RelativePath(const std::string& gbk, std::string* out) {
  std::string joined;
  size_t start = 0;
  // The comparison includes the end of the text so that the part after a last separator is looked
  // at too. "a\" has the parts "a" and "" and is refused, as are an empty text, a leading
  // separator and a doubled one. "a/b" comes out as "a\b".
  while (start <= gbk.size()) {
    size_t end = gbk.find_first_of("\\/", start);
    if (end == std::string::npos) end = gbk.size();
    const std::string part = gbk.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) return false;
    joined += (joined.empty() ? "" : "\\") + part;
    start = end + 1;
  }
  *out = joined;
  return !joined.empty();
}

// "+R+H": pairs of a sign and one of R, H, A (any case).
bool ValidChanges(const std::string& changes) {
  // An even length keeps the i + 1 below inside the text. An empty text passes, so the caller has
  // to refuse it first.
  if (changes.size() % 2 != 0) return false;
  for (size_t i = 0; i < changes.size(); i += 2) {
    if (changes[i] != '+' && changes[i] != '-') return false;
    if (std::string_view("RHArha").find(changes[i + 1]) == std::string_view::npos) return false;
  }
  return true;
}

// Returns false so that a caller can report the error and give up in one statement.
bool Fail(std::string* error, int line, const std::string& why) {
  *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

bool ParseLine(const std::string& utf8, int line, std::vector<CandidateStep>* steps, std::string* error) {
  // Converted before it is split, so the words and texts stored in a step are GBK.
  std::optional<std::string> gbk = platform::text::Utf8ToGbk(utf8);
  if (!gbk) return Fail(error, line, "not UTF-8 text that GBK can hold");
  std::string rest = *gbk;
  const std::string verb = Word(&rest);
  CandidateStep step;
  step.line = line;
  if (verb == "choose") {
    step.kind = CandidateStep::kChoose;
    step.first = Word(&rest);
    step.second = Word(&rest);
    if (step.first.empty() || step.second.empty() || !Trim(rest).empty())
      return Fail(error, line, "choose wants a question tag and the letters");
    // Small letters become capitals, so "ac" is stored as "AC". Order and repeats are kept as
    // written.
    for (char& c : step.second) {
      c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
      if (c < 'A' || c > 'F') return Fail(error, line, "the letters are A to F");
    }
  } else if (verb == "copy" || verb == "move") {
    step.kind = verb == "copy" ? CandidateStep::kCopy : CandidateStep::kMove;
    // The operands run from left to right, which makes the first word the source of step.first and
    // the second that of step.second. Anything left over is an error, so a path cannot contain a
    // blank.
    if (!RelativePath(Word(&rest), &step.first) || !RelativePath(Word(&rest), &step.second) || !Trim(rest).empty())
      return Fail(error, line, verb + " wants two paths inside the candidate folder");
  } else if (verb == "write" || verb == "edit") {
    step.kind = verb == "write" ? CandidateStep::kWrite : CandidateStep::kEdit;
    if (!RelativePath(Word(&rest), &step.first))
      return Fail(error, line, verb + " wants a path inside the candidate folder");
    // The whole rest of the line, inner blanks included. It may be empty.
    step.second = Trim(rest);
  } else if (verb == "desktopdir") {
    step.kind = CandidateStep::kDesktopDir;
    if (!RelativePath(Word(&rest), &step.first) || !Trim(rest).empty())
      return Fail(error, line, "desktopdir wants a folder name");
  } else if (verb == "attrib") {
    step.kind = CandidateStep::kAttrib;
    if (!RelativePath(Word(&rest), &step.first)) return Fail(error, line, "attrib wants a path inside the candidate folder");
    step.second = Word(&rest);
    if (step.second.empty() || !Trim(rest).empty() || !ValidChanges(step.second))
      return Fail(error, line, "attrib wants changes such as +R+H (R, H or A, each after + or -)");
  } else if (verb == "zip" || verb == "shortcut") {
    step.kind = verb == "zip" ? CandidateStep::kZip : CandidateStep::kShortcut;
    if (!RelativePath(Word(&rest), &step.first) || !RelativePath(Word(&rest), &step.second) || !Trim(rest).empty())
      return Fail(error, line, verb + " wants two paths inside the candidate folder");
  } else if (verb == "type" || verb == "zero") {
    step.kind = verb == "type" ? CandidateStep::kType : CandidateStep::kZero;
    step.first = Word(&rest);
    step.second = Trim(rest);
    if (step.first.empty() || step.second.empty()) return Fail(error, line, verb + " wants a question tag and a text");
  } else if (verb == "fill") {
    step.kind = CandidateStep::kFill;
    step.first = Word(&rest);
    const std::string blank = Word(&rest);
    step.second = Trim(rest);
    // At most two characters, all digits, so the conversion below can neither fail nor overflow.
    // "0" and "11" pass here and are refused by the range check.
    if (blank.size() > 2 || blank.empty() || blank.find_first_not_of("0123456789") != std::string::npos)
      return Fail(error, line, "fill wants a question tag, a blank number and a text");
    step.blank = std::stoi(blank);
    if (step.first.empty() || step.second.empty() || step.blank < 1 || step.blank > 10)
      return Fail(error, line, "fill wants a question tag, a blank number (1 to 10) and a text");
  } else if (verb == "save") {
    step.kind = CandidateStep::kSave;
    if (!RelativePath(Word(&rest), &step.first) || !RelativePath(Word(&rest), &step.second) || !Trim(rest).empty())
      return Fail(error, line, "save wants a path inside the candidate folder and one inside the files folder");
  } else if (verb == "handin") {
    // Sets no kind, so the step keeps the one a new CandidateStep has.
    if (!Trim(rest).empty()) return Fail(error, line, "handin takes nothing");
  } else {
    return Fail(error, line, "unknown step \"" + verb + "\"");
  }
  steps->push_back(std::move(step));
  return true;
}

}  // namespace

// An empty script gives an empty list, not an error.
std::optional<std::vector<CandidateStep>> ParseCandidateScript(std::string_view text, std::string* error) {
  std::vector<CandidateStep> steps;
  int line = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Blank lines and comments are counted too, so the number in an error is the line's place in
    // the text.
    ++line;
    if (end - start > kMaxLine) {
      Fail(error, line, "too long");
      return std::nullopt;
    }
    const std::string content = Trim(text.substr(start, end - start));
    start = end + 1;
    // Tested after trimming, so an indented "#" starts a comment as well. Further along a line it
    // is ordinary text.
    if (content.empty() || content[0] == '#') continue;
    if (!ParseLine(content, line, &steps, error)) return std::nullopt;
  }
  return steps;
}

}  // namespace client
