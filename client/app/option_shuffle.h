// CChoiceShuffler: reorders the options of the paper's single-choice and
// multiple-choice questions in place (SysMenu.tts and KSSJ.TTS of an
// unpacked paper), relabels them " A . ", " B . " … and moves the stored
// correct answer with them. Every run draws a fresh order.
//
// An option begins after the last paragraph mark ("par", not "pard") before
// its "HL_%c=" marker; the text from "&&H&&" on is kept byte for byte, and
// the rebuilt head is padded with blanks so that every text keeps its length
// and offset. A question that cannot be shuffled ends its category's loop
// with false; the questions before it stay rewritten.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/paper/paper_records.h"
#include "platform/fs/fs.h"

namespace client {

class CChoiceShuffler {
 public:
  // True when the single-choice or the multiple-choice category was
  // shuffled completely.
  bool ShuffleChoiceOptions(int key, const std::string& sysMenuPath, const std::string& kssjPath);

  bool OpenPaperFiles(const std::string& sysMenuPath, const std::string& kssjPath);
  void ClosePaperFiles();
  bool LoadChoiceCategories(const std::string& sysMenuPath, const std::string& kssjPath);
  bool ShuffleSingleChoice(int key, const std::string& sysMenuPath, const std::string& kssjPath);
  bool ShuffleMultipleChoice(int key, const std::string& sysMenuPath, const std::string& kssjPath);
  // The numbers 0 … n − 1 in random order.
  void MakePermutation(int n);
  // The smallest character of letters (the first on a tie), overwritten
  // there with 'Z'.
  static char TakeSmallestLetter(std::string& letters);

  const std::vector<int>& permutation() const { return permutation_; }

  static constexpr int kMaxCategories = 64;
  static constexpr int kMaxOptions = 15;

 private:
  bool ShuffleBlock(int key, bool multiple, const std::string& sysMenuPath, const std::string& kssjPath);
  bool ShuffleQuestion(int key, bool multiple, int64_t recordOffset);

  int64_t singleOffset_ = -1, multipleOffset_ = -1;
  int32_t singleCount_ = -1, multipleCount_ = -1;
  platform::fs::File sysMenu_, kssj_;
  std::vector<foundation::SysMenuRecord> records_;
  std::vector<int> permutation_;
};

// The question text rebuilt with its options in the order of permutation
// (position m takes the option whose letter index is j − 1 − P[m]); false
// for a text that cannot be shuffled.
bool ShuffleQuestionText(const std::string& text, const std::vector<int>& permutation, std::string* out);
// The number of lettered options of a question text, 0 when it has no
// "&&H&&" or its markers are out of order.
int CountOptions(const std::string& text);

}  // namespace client
