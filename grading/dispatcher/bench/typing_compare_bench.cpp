// Time of the typing comparison on a long answer: a 5000-character standard
// text against a lightly edited copy and against an unrelated text, by units
// and by word tokens. The goal is well under a second each (a typing
// question is marked while the candidate waits).
//
//   typing_compare_bench [characters (5000)]
//
// Prints one line per comparison; exits 1 when one took a second or more.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "grading/dispatcher/typing_compare.h"
#include "platform/time/clock.h"

namespace {

// Double-byte GBK characters from a few hundred, as Chinese texts have.
std::string RandomGbk(std::mt19937& rng, int characters) {
  std::uniform_int_distribution<int> lead(0xB0, 0xB8), trail(0xA1, 0xFE);
  std::string text;
  for (int i = 0; i < characters; ++i) {
    text += static_cast<char>(lead(rng));
    text += static_cast<char>(trail(rng));
  }
  return text;
}

// About one character in twenty dropped, doubled or mistyped.
std::string Edited(std::mt19937& rng, const std::string& text) {
  std::uniform_int_distribution<int> roll(0, 19);
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const std::string c = text.substr(i, 2);
    const int r = roll(rng);
    if (r == 1) out += c + c;
    else if (r == 2) out += "错";
    else if (r != 0) out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int characters = argc > 1 ? std::atoi(argv[1]) : 5000;
  std::mt19937 rng(7);
  const std::string standard = RandomGbk(rng, characters);
  const std::string typed = Edited(rng, standard);
  const std::string other = RandomGbk(rng, characters);
  bool slow = false;
  for (const auto& [name, text] : {std::pair{"edited", &typed}, std::pair{"unrelated", &other}}) {
    for (bool words : {false, true}) {
      quillon::CTypingCompare compare;
      const uint32_t start = platform::time::SystemClock().TickCount();
      if (words)
        compare.CompareWords(standard.c_str(), text->c_str(), nullptr, true, true, 3, 13, 22);
      else
        compare.CompareSimple(standard.c_str(), text->c_str(), nullptr, true, true);
      const uint32_t ms = platform::time::SystemClock().TickCount() - start;
      std::printf("%d characters, %s, by %s: %u ms\n", characters, name, words ? "words" : "units", ms);
      slow = slow || ms >= 1000;
    }
  }
  return slow ? 1 : 0;
}
