// Option shuffling on paper folders written by the paper fixture and read
// back by the independent Python reader of the paper files.
#include "client/app/option_shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/peers/paper/paper_struct_dump.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
// Writer, shuffler and reader are all given this one key, so the three work on the same paper.
constexpr int kKey = 0x5A;
std::pair<int, int> K(int category, int question) { return {category, question}; }

using Dumped = velmora::test::DumpedQuestion;
std::map<std::pair<int, int>, Dumped> Dump(const fsys::path& folder) { return velmora::test::DumpPaper(folder, kKey); }
std::map<char, std::string> Labelled(const std::string& text) { return velmora::test::LabelledOptions(text); }

// Builds a minimal RTF question in the form the shuffler looks for: each option follows a \par
// mark and starts with HL_, its letter and an equals sign. Options Apple and Banana give
// HL_A=Apple and HL_B=Banana. The tail lands after the closing brace, so a caller can leave out
// the &&H&& marker to make a question that must be refused.
std::string Question(const std::string& stem, const std::vector<std::string>& options, const std::string& tail) {
  std::string text = "{\\rtf1\\ansi " + stem + "\\par\\pard";
  for (size_t k = 0; k < options.size(); ++k) text += "\\par HL_" + std::string(1, char('A' + k)) + "=" + options[k];
  return text + "\\par }" + tail;
}

// Gives each test a paper folder of its own: Write fills it, Shuffle rewrites it in place, and
// Dump reads it before and after for comparison. The shuffler is passed in by the test, so one
// test can run two of them over the same folder.
class OptionShuffleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test programs that run at the same time out
    // of each other's folder.
    folder_ = fsys::temp_directory_path() / ("velmora-shuffle-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left behind.
    fsys::remove_all(folder_);
  }
  void TearDown() override { fsys::remove_all(folder_); }

  void Write(const std::vector<velmora::test::PaperCategory>& categories) {
    velmora::test::PaperDescription paper;
    paper.candidateId = "1001";
    paper.categories = categories;
    std::string error;
    // A fatal assertion here ends Write only, not the test that called it.
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, kKey, folder_, &error)) << error;
  }

  bool Shuffle(client::CChoiceShuffler& shuffler) {
    return shuffler.ShuffleChoiceOptions(kKey, (folder_ / "SysMenu.tts").string(), (folder_ / "KSSJ.TTS").string());
  }

  static velmora::test::PaperQuestion Q(const std::string& text, const std::string& answer) {
    velmora::test::PaperQuestion q;
    q.text = text;
    q.standard = answer;
    return q;
  }

  fsys::path folder_;
};

TEST(OptionShuffleTextTest, OptionsMoveAndTakeTheLabelOfTheirPlace) {
  std::string text = Question("Q?", {"Apple", "Banana", "Cherry", "Date"}, "&&H&&T");
  std::string out;
  // Position m takes the option whose letter index is 3 - P[m]: C, D, A, B.
  ASSERT_TRUE(client::ShuffleQuestionText(text, {1, 0, 3, 2}, &out));
  // Each HL_A= style marker becomes a label of the same five characters, a blank, the letter, a
  // blank, a dot and a blank. The blank that stood before the closing brace is gone and C has one
  // more in front, so the total length still matches.
  EXPECT_EQ(out, "{\\rtf1\\ansi Q?\\par\\pard\\par  A . Cherry\\par  B . Date\\par   C . Apple\\par  D . Banana\\par}&&H&&T");
  EXPECT_EQ(out.size(), text.size());
  EXPECT_EQ(Labelled(out), (std::map<char, std::string>{{'A', "Cherry"}, {'B', "Date"}, {'C', "Apple"}, {'D', "Banana"}}));
  EXPECT_EQ(out.substr(out.find("&&H&&")), "&&H&&T");
  EXPECT_EQ(out.find("HL_"), std::string::npos);
  EXPECT_EQ(client::CountOptions(out), 0);  // a second run finds no markers

  // A head that loses text after the last brace is padded with blanks.
  std::string loose = Question("Q?", {"Apple", "Banana"}, "") + "xyz&&H&&tail";
  ASSERT_TRUE(client::ShuffleQuestionText(loose, {1, 0}, &out));
  EXPECT_EQ(out.size(), loose.size());
  // Three blanks take the place of the three characters xyz, which keeps &&H&& at its old offset.
  EXPECT_NE(out.find("}   &&H&&tail"), std::string::npos) << out;

  // Each text breaks one condition for a usable question. The last case matters because \pard
  // begins with the letters of \par and must not be taken for a paragraph mark.
  struct Bad {
    const char* why;
    std::string text;
  } bad[] = {
      {"no tail marker", Question("Q?", {"a", "b"}, "")},
      {"one marker", Question("Q?", {"a"}, "&&H&&")},
      {"out of order", "{\\par HL_B=b\\par HL_A=a}&&H&&"},
      {"no paragraph mark", "{HL_A=a HL_B=b}&&H&&"},
      {"only pard", "{\\pard HL_A=a\\pard HL_B=b}&&H&&"},
  };
  for (const Bad& b : bad) {
    // Counting and shuffling have to agree: a text that counts zero options must also be refused
    // by the shuffle.
    EXPECT_EQ(client::CountOptions(b.text), 0) << b.why;
    EXPECT_FALSE(client::ShuffleQuestionText(b.text, {1, 0}, &out)) << b.why;
  }
}

TEST(OptionShuffleTextTest, PermutationAndSmallestLetter) {
  client::CChoiceShuffler shuffler;
  for (int n : {1, 2, 4, 15}) {
    // The order itself is not tested, only that each index from 0 to n - 1 occurs exactly once,
    // down to the single-option case.
    shuffler.MakePermutation(n);
    std::vector<int> sorted = shuffler.permutation();
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(n);
    for (int i = 0; i < n; ++i) expected[i] = i;
    EXPECT_EQ(sorted, expected);
  }
  std::string letters = "DBAB";
  // A letter that is taken is overwritten with Z, which puts it behind the remaining answers. DBAB
  // gives A and becomes DBZB, then gives B and becomes DZZB.
  EXPECT_EQ(client::CChoiceShuffler::TakeSmallestLetter(letters), 'A');
  EXPECT_EQ(client::CChoiceShuffler::TakeSmallestLetter(letters), 'B');
  EXPECT_EQ(letters, "DZZB");  // the first on a tie
}

// The shuffled order is not known in advance, so this test follows the option texts instead of
// fixed letters: whatever letter the stored answer now holds must label the text that was correct
// before.
TEST_F(OptionShuffleTest, SingleAndMultipleChoiceOnAPaper) {
  const std::vector<std::string> fruit = {"Apple", "Banana", "Cherry", "Date"};
  velmora::test::PaperCategory single{"DX", 0, 0, "10", {Q(Question("Fruit?", fruit, "&&H&&keep this"), "B"),
                                                         Q(Question("Two?", {"One", "Two", "Three"}, "&&H&&"), "C")}};
  velmora::test::PaperCategory multiple{"DD", 1, 0, "10", {Q(Question("Red?", fruit, "&&H&&"), "AC")}};
  Write({single, multiple});
  auto before = Dump(folder_);
  ASSERT_EQ(before.size(), 3u);

  client::CChoiceShuffler shuffler;
  ASSERT_TRUE(Shuffle(shuffler));
  auto after = Dump(folder_);
  ASSERT_EQ(after.size(), 3u);
  for (auto& [at, q] : after) {
    // Unchanged offset and length show that a question is rewritten where it lies, without moving
    // its neighbours.
    EXPECT_EQ(q.offset, before[at].offset);
    EXPECT_EQ(q.length, before[at].length);
    EXPECT_EQ(q.text.size(), before[at].text.size());
    // All from &&H&& onward must survive byte for byte, such as the words "keep this" in the first
    // question.
    EXPECT_EQ(q.text.substr(q.text.find("&&H&&")), before[at].text.substr(before[at].text.find("&&H&&")));
    EXPECT_EQ(q.text.find("HL_"), std::string::npos);
  }
  auto first = Labelled(after[K(0, 0)].text);
  ASSERT_EQ(first.size(), 4u) << after[K(0, 0)].text;
  std::set<std::string> texts;
  for (auto& [label, text] : first) texts.insert(text);
  // No option may be lost or doubled by the move.
  EXPECT_EQ(texts, (std::set<std::string>{"Apple", "Banana", "Cherry", "Date"}));
  ASSERT_EQ(after[K(0, 0)].standard.size(), 10u);
  // The answer was B, Banana. If Banana now stands third, the stored answer must read C.
  EXPECT_EQ(first[after[K(0, 0)].standard[0]], "Banana");
  EXPECT_EQ(Labelled(after[K(0, 1)].text)[after[K(0, 1)].standard[0]], "Three");

  // A,C → the new letters of Apple and Cherry, ascending.
  auto red = Labelled(after[K(1, 0)].text);
  // The answer field is longer than the answer, so only its first two characters are compared.
  std::string chosen = after[K(1, 0)].standard.substr(0, 2);
  EXPECT_LT(chosen[0], chosen[1]);
  EXPECT_EQ((std::set<std::string>{red[chosen[0]], red[chosen[1]]}), (std::set<std::string>{"Apple", "Cherry"}));

  // The options carry labels now: a second run fails and changes nothing.
  client::CChoiceShuffler again;
  // The first run replaced the HL_ markers, so the second finds no options to count.
  EXPECT_FALSE(Shuffle(again));
  auto third = Dump(folder_);
  for (auto& [at, q] : third) EXPECT_EQ(q.text, after[at].text);
}

// The middle question lacks its tail marker. The one before it keeps its new form, and the one
// after it must stay untouched although it is well formed.
TEST_F(OptionShuffleTest, ABadQuestionStopsItsLoop) {
  const std::vector<std::string> abc = {"a1", "b1", "c1"};
  velmora::test::PaperCategory single{"DX", 0, 0, "10", {Q(Question("1", abc, "&&H&&"), "A"),
                                                         Q(Question("2", abc, ""), "A"),  // no "&&H&&"
                                                         Q(Question("3", abc, "&&H&&"), "A")}};
  velmora::test::PaperCategory badAnswer{"DD", 1, 0, "10", {Q(Question("4", abc, "&&H&&"), "D")}};
  Write({single, badAnswer});
  auto before = Dump(folder_);
  client::CChoiceShuffler shuffler;
  EXPECT_FALSE(Shuffle(shuffler));
  auto after = Dump(folder_);
  // This holds even if the shuffle happens to keep the order, because the HL_ markers are replaced
  // by labels in either case.
  EXPECT_NE(after[K(0, 0)].text, before[K(0, 0)].text);  // rewritten before the stop
  EXPECT_EQ(after[K(0, 1)].text, before[K(0, 1)].text);
  EXPECT_EQ(after[K(0, 2)].text, before[K(0, 2)].text);
  EXPECT_EQ(after[K(0, 2)].standard, before[K(0, 2)].standard);
  // A correct letter that is not among the options.
  EXPECT_EQ(after[K(1, 0)].text, before[K(1, 0)].text);
  EXPECT_EQ(after[K(1, 0)].standard, before[K(1, 0)].standard);

  client::CChoiceShuffler missing;
  // A menu file that does not exist must give false.
  EXPECT_FALSE(missing.ShuffleChoiceOptions(kKey, (folder_ / "none.tts").string(), (folder_ / "KSSJ.TTS").string()));
}

}  // namespace
