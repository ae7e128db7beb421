// Words that must occur in the record in a given order, and words that must
// not occur between them (KeyWord).
#include <array>

#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

constexpr int kSlots = 10;

// "KeyWord3" gives 3 for the prefix "KEYWORD"; 0 when the name is not the
// prefix followed by a decimal number.
int SlotOf(std::string_view name, std::string_view prefix) {
  std::string upper = Upper(name);
  if (!StartsWith(upper, prefix) || upper.size() == prefix.size()) return 0;
  int j = 0;
  for (char c : upper.substr(prefix.size())) {
    if (c < '0' || c > '9') return 0;
    j = j * 10 + (c - '0');
    if (j > 1000) return 0;
  }
  return j;
}

// Where value occurs in text: with letter case unless the value begins with
// ".", else without.
size_t FindWord(std::string_view text, std::string_view value) {
  if (!value.empty() && value[0] == '.') return Find(text, value);
  return Find(Upper(text), Upper(value));
}

}  // namespace

double CheckKeyWord(PsdGradingState& state, const Token& command) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) {
    state.m_LineError = kCodeNoRecordCopy;
    return 0;
  }
  const std::string& text = copy.text;
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;

  struct Role {
    bool keyword = false, excluded = false;
    int slot = 0;
  };
  std::vector<Role> roles(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const Token* argument = ArgumentAt(state, command, i);
    if (!argument) continue;
    int j = SlotOf(argument->GetName(), "KEYWORD");
    bool excluded = false;
    if (j == 0) {
      j = SlotOf(argument->GetName(), "NOKEYWORD");
      excluded = true;
    }
    if (j < 1 || j > i || j > kSlots) continue;  // higher numbers are ignored
    roles[i] = {!excluded, excluded, j};
  }

  std::array<std::string, kSlots + 2> search{};   // where keyword j is looked for
  std::array<std::string, kSlots + 2> segment{};  // after keyword j, cut before keyword j + 1
  std::array<bool, kSlots + 2> searchSet{};
  search[1] = text;
  searchSet[1] = true;
  int met = 0;
  for (int i = 1; i <= n; ++i) {
    if (!roles[i].keyword) continue;
    const std::string& value = ArgumentAt(state, command, i)->GetValue();
    int j = roles[i].slot;
    if (j == 1) {
      size_t at = Find(text, value);
      if (at == npos) return 0;
      segment[1] = text.substr(at + value.size());
      search[2] = text.substr(at);
      searchSet[2] = true;
      ++met;
      continue;
    }
    if (!searchSet[j]) continue;
    size_t at = FindWord(search[j], value);
    if (at == npos) continue;
    size_t cut = FindWord(segment[j - 1], value);
    if (cut != npos) segment[j - 1].resize(cut);
    segment[j] = search[j].substr(at + value.size());
    search[j + 1] = search[j].substr(at);
    searchSet[j + 1] = true;
    ++met;
  }
  for (int i = 1; i <= n; ++i) {
    if (!roles[i].excluded) continue;
    const std::string& value = ArgumentAt(state, command, i)->GetValue();
    if (FindWord(segment[roles[i].slot], value) == npos) ++met;
  }
  return static_cast<double>(met) / n;
}

}  // namespace lumbrel
