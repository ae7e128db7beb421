/*
 * Shuffles the lettered options of choice questions inside the paper files. LoadChoiceCategories
 * takes each choice category's offset and question count into members, which the block loops then
 * use, so it has to run first. For each question the text is unscrambled with the key, cut into
 * stem, options and tail, rebuilt in a drawn order, and the answer letters are mapped through the
 * same permutation before record and text are written back. ShuffleQuestionText and CountOptions
 * use the same cutting code on a text in memory, without files.
 */
#include "client/app/option_shuffle.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

namespace client {

namespace fs = platform::fs;
using foundation::kQuestionRecordSize;

namespace {

// An option's index here is its letter's index, so the string needs at least kMaxOptions letters;
// it has exactly 15.
constexpr char kLetters[] = "ABCDEFGHIJKLMNO";
constexpr std::string_view kTailMarker = "&&H&&";
constexpr size_t kMarkerSize = 5;  // "HL_A="

std::string StartMarker(int letter) { return std::string("HL_") + kLetters[letter] + "="; }

// The stem runs through the "par" that opens option A, and each option but the last ends with the
// "par" that opens the next one. The tail begins with "&&H&&", and headSize is the length of
// everything before it, which the rebuilt head may not exceed.
struct QuestionCut {
  std::string stem, tail;
  std::vector<std::string> options;  // by letter index
  size_t headSize = 0;
};

// The last "par" before `end` that does not begin "pard"; npos when none.
size_t LastParagraphMark(const std::string& head, size_t end) {
  size_t at = end;
  while (at > 0) {
    // rfind accepts a match that starts at at - 1 or earlier, so setting at to a rejected match
    // moves the search strictly to the left and the loop ends.
    size_t found = head.rfind("par", at - 1);
    if (found == std::string::npos) return std::string::npos;
    if (found + 3 > end) {  // the mark must end before the marker
      at = found;
      continue;
    }
    if (found + 3 < head.size() && head[found + 3] == 'd') {
      at = found;
      continue;
    }
    return found;
  }
  return std::string::npos;
}

bool CutQuestion(const std::string& text, QuestionCut* cut) {
  size_t h = text.find(kTailMarker);
  if (h == std::string::npos) return false;
  std::string head = text.substr(0, h);
  cut->tail = text.substr(h);
  cut->headSize = head.size();
  const size_t n = head.size();
  // Searching the reversed head finds the last occurrence of each marker. In "xHL_A=y" (n = 7) the
  // reversed marker is at p = 1, and n - p = 6 is the index of "y". The loop stops at the first
  // missing letter, so markers A, B and D count as two.
  std::string reversed(head.rbegin(), head.rend());
  std::vector<size_t> after;  // position just after each marker, from A on
  for (int k = 0; k < CChoiceShuffler::kMaxOptions; ++k) {
    std::string marker = StartMarker(k);
    std::reverse(marker.begin(), marker.end());
    size_t p = reversed.find(marker);
    if (p == std::string::npos) break;
    after.push_back(n - p);
  }
  const size_t j = after.size();
  if (j < 2) return false;
  for (size_t k = 1; k < j; ++k)
    if (after[k] <= after[k - 1]) return false;
  std::vector<size_t> starts(j);
  size_t end = n;
  for (size_t k = j; k-- > 0;) {
    size_t par = LastParagraphMark(head, after[k] - kMarkerSize);
    if (par == std::string::npos) return false;
    starts[k] = par + 3;
    if (starts[k] > end) return false;
    end = starts[k];
  }
  cut->stem = head.substr(0, starts[0]);
  cut->options.resize(j);
  for (size_t k = 0; k < j; ++k) {
    size_t stop = k + 1 < j ? starts[k + 1] : n;
    cut->options[k] = head.substr(starts[k], stop - starts[k]);
  }
  // The closing brace, with whatever follows it, is taken off the last option, because another
  // option may end up last; Rebuild puts one brace back at the very end.
  std::string& last = cut->options[j - 1];
  if (size_t brace = last.rfind('}'); brace != std::string::npos) last.erase(brace);
  return true;
}

// Position m takes option j - 1 - p[m]: with three options and p = {0, 2, 1} the new order is C,
// A, B. p must hold each of 0 … j - 1 once.
bool Rebuild(const QuestionCut& cut, const std::vector<int>& p, std::string* out) {
  const int j = static_cast<int>(cut.options.size());
  std::string head = cut.stem;
  for (int m = 0; m < j; ++m) {
    std::string option = cut.options[j - 1 - p[m]];
    // The label has five characters like the marker it replaces, so relabelling leaves the length
    // alone; its letter is that of the new position, " B . " for m = 1.
    char label[6] = {' ', kLetters[m], ' ', '.', ' ', '\0'};
    for (int k = 0; k < j; ++k) {
      std::string marker = StartMarker(k);
      for (size_t at = option.find(marker); at != std::string::npos; at = option.find(marker, at + kMarkerSize))
        option.replace(at, kMarkerSize, label);
    }
    head += option;
  }
  head += '}';
  // A last option without a brace lost nothing in the cut, so the added one makes the head a byte
  // too long and the question is refused.
  if (head.size() > cut.headSize) return false;
  head.append(cut.headSize - head.size(), ' ');
  *out = head + cut.tail;
  return true;
}

// The position m whose P[m] is j − 1 − a.
int NewPosition(const std::vector<int>& p, int j, int a) {
  // Inverts the mapping in Rebuild: for j = 3 and p = {0, 2, 1}, option A (a = 0) looks for 2 and
  // moves to position 1, letter B.
  for (int m = 0; m < j; ++m)
    if (p[m] == j - 1 - a) return m;
  return -1;
}

bool ReadAt(fs::File& file, int64_t offset, void* data, size_t size) {
  return file.Seek(offset, 0) == offset && file.Read(data, size) == static_cast<int64_t>(size);
}

bool WriteAt(fs::File& file, int64_t offset, const void* data, size_t size) {
  return file.Seek(offset, 0) == offset && file.Write(data, size) == static_cast<int64_t>(size);
}

bool OpenWithRetries(fs::File& file, const std::string& path) {
  // Another program may hold the file a moment after the unpacking.
  for (int i = 0; i < 500; ++i)
    if (file.Open(path, fs::kAccessRead | fs::kAccessWrite, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting))
      return true;
  return false;
}

}  // namespace

bool ShuffleQuestionText(const std::string& text, const std::vector<int>& permutation, std::string* out) {
  QuestionCut cut;
  if (!CutQuestion(text, &cut) || permutation.size() != cut.options.size()) return false;
  return Rebuild(cut, permutation, out);
}

// Never gives 1, as CutQuestion refuses a text with fewer than two markers.
int CountOptions(const std::string& text) {
  QuestionCut cut;
  return CutQuestion(text, &cut) ? static_cast<int>(cut.options.size()) : 0;
}

bool CChoiceShuffler::OpenPaperFiles(const std::string& sysMenuPath, const std::string& kssjPath) {
  ClosePaperFiles();
  if (!OpenWithRetries(sysMenu_, sysMenuPath)) return false;
  if (!OpenWithRetries(kssj_, kssjPath)) {
    sysMenu_.Close();
    return false;
  }
  return true;
}

void CChoiceShuffler::ClosePaperFiles() {
  sysMenu_.Close();
  kssj_.Close();
}

bool CChoiceShuffler::LoadChoiceCategories(const std::string& sysMenuPath, const std::string& kssjPath) {
  if (!OpenPaperFiles(sysMenuPath, kssjPath)) return false;
  bool ok = false;
  uint8_t count[4];
  // More categories than the copy holds: the paper is refused.
  if (ReadAt(sysMenu_, 0, count, 4)) {
    int32_t n = foundation::ReadInt32(count);
    ok = n >= 0 && n <= kMaxCategories;
    records_.clear();
    for (int32_t i = 0; ok && i < n; ++i) {
      uint8_t raw[foundation::kSysMenuRecordSize];
      ok = ReadAt(sysMenu_, foundation::SysMenuRecordOffset(i), raw, sizeof raw);
      if (!ok) break;
      foundation::SysMenuRecord record = foundation::DecodeSysMenuRecord(raw);
      records_.push_back(record);
      if (record.type != foundation::kCategorySingleChoice && record.type != foundation::kCategoryMultipleChoice)
        continue;
      uint8_t questions[4];
      ok = ReadAt(kssj_, record.offset, questions, 4);
      if (!ok) break;
      bool single = record.type == foundation::kCategorySingleChoice;
      (single ? singleOffset_ : multipleOffset_) = record.offset;
      (single ? singleCount_ : multipleCount_) = foundation::ReadInt32(questions);
    }
  }
  ClosePaperFiles();
  return ok;
}

void CChoiceShuffler::MakePermutation(int n) {
  permutation_.clear();
  unsigned attempts = 0;
  while (static_cast<int>(permutation_.size()) < n) {
    ++attempts;
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // Adding attempts gives a new seed even when the clock reads the same twice. Repeated values
    // are dropped: draws 1, 1, 0, 2 for n = 3 leave {1, 0, 2}.
    std::mt19937 generator(static_cast<uint32_t>(now) + attempts);
    int value = static_cast<int>(generator() % static_cast<uint32_t>(n));
    if (std::find(permutation_.begin(), permutation_.end(), value) == permutation_.end())
      permutation_.push_back(value);
  }
}

char CChoiceShuffler::TakeSmallestLetter(std::string& letters) {
  if (letters.empty()) return '\0';
  auto smallest = std::min_element(letters.begin(), letters.end());  // first on a tie
  char c = *smallest;
  *smallest = 'Z';
  return c;
}

bool CChoiceShuffler::ShuffleQuestion(int key, bool multiple, int64_t recordOffset) {
  const uint8_t k = static_cast<uint8_t>(key);
  foundation::QuestionRecord record;
  if (!ReadAt(kssj_, recordOffset, record.bytes.data(), kQuestionRecordSize)) return false;
  int32_t offset = record.textOffset(), length = record.textLength();
  // Refused before the cast to size_t, which would turn a negative length into a huge one.
  if (offset < 0 || length < 0) return false;
  std::string text(static_cast<size_t>(length), '\0');
  if (!ReadAt(kssj_, offset, text.data(), text.size())) return false;
  foundation::ScrambleBytes(text.data(), text.size(), k);

  QuestionCut cut;
  if (!CutQuestion(text, &cut)) return false;
  const int j = static_cast<int>(cut.options.size());
  MakePermutation(j);
  bool identity = true;
  for (int m = 0; m < j; ++m) identity = identity && permutation_[m] == m;
  if (identity) MakePermutation(j);
  std::string rebuilt;
  if (!Rebuild(cut, permutation_, &rebuilt)) return false;

  size_t slots = multiple ? record.slotCount() : 1;
  if (slots > foundation::kAnswerSlots) return false;
  std::string letters;
  for (size_t s = 0; s < slots; ++s) {
    // strchr also matches the terminating zero, so the *found test keeps a decoded zero byte from
    // counting as index 15. A letter beyond the question's options is refused as well, before
    // anything is written.
    const char* found = std::strchr(kLetters, record.standardByte(s) ^ k);
    int a = found && *found ? static_cast<int>(found - kLetters) : -1;
    int m = a >= 0 && a < j ? NewPosition(permutation_, j, a) : -1;
    if (m < 0) return false;
    letters += kLetters[m];
  }
  // Writes the moved letters in ascending order: from "DB" the first call takes B and leaves "DZ",
  // the second takes D. 'Z' lies above every option letter, so a taken one is not picked again
  // early.
  for (size_t s = 0; s < slots; ++s) record.setStandardByte(s, static_cast<uint8_t>(TakeSmallestLetter(letters) ^ k));

  foundation::ScrambleBytes(rebuilt.data(), rebuilt.size(), k);
  return WriteAt(kssj_, recordOffset, record.bytes.data(), kQuestionRecordSize) &&
         WriteAt(kssj_, offset, rebuilt.data(), rebuilt.size());
}

bool CChoiceShuffler::ShuffleBlock(int key, bool multiple, const std::string& sysMenuPath,
                                   const std::string& kssjPath) {
  if (!OpenPaperFiles(sysMenuPath, kssjPath)) return false;
  int64_t block = multiple ? multipleOffset_ : singleOffset_;
  int32_t count = multiple ? multipleCount_ : singleCount_;
  for (int32_t i = 0; i < count; ++i)
    if (!ShuffleQuestion(key, multiple, foundation::QuestionRecordOffset(block, i))) {
      ClosePaperFiles();
      return false;
    }
  ClosePaperFiles();
  return true;
}

bool CChoiceShuffler::ShuffleSingleChoice(int key, const std::string& sysMenuPath, const std::string& kssjPath) {
  return ShuffleBlock(key, false, sysMenuPath, kssjPath);
}

bool CChoiceShuffler::ShuffleMultipleChoice(int key, const std::string& sysMenuPath, const std::string& kssjPath) {
  return ShuffleBlock(key, true, sysMenuPath, kssjPath);
}

bool CChoiceShuffler::ShuffleChoiceOptions(int key, const std::string& sysMenuPath, const std::string& kssjPath) {
  if (!LoadChoiceCategories(sysMenuPath, kssjPath)) return false;
  bool single = false, multiple = false;
  // The count is tested because ShuffleBlock returns true for an empty block, which would report a
  // shuffle that did not happen. A failure here does not keep the multiple-choice block from being
  // tried.
  if (singleOffset_ >= 0 && singleCount_ >= 1) single = ShuffleSingleChoice(key, sysMenuPath, kssjPath);
  if (multipleOffset_ >= 0 && multipleCount_ >= 1) multiple = ShuffleMultipleChoice(key, sysMenuPath, kssjPath);
  return single || multiple;
}

}  // namespace client
