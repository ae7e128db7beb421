// The questions of a paper folder as the independent Python reader
// (paper_struct.py "dump") sees them, and the options of a shuffled choice
// question by their new labels.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "tests/testkit/temp_root.h"

namespace velmora::test {

struct DumpedQuestion {
  int offset = 0, length = 0;
  std::string standard, text;
};

inline std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// (category, question) → question.
inline std::map<std::pair<int, int>, DumpedQuestion> DumpPaper(const std::filesystem::path& folder, int key) {
  std::string out;
  EXPECT_EQ(Run({Python(), (SourceDir() / "tests/peers/paper/paper_struct.py").string(), "dump", folder.string(),
                 std::to_string(key)},
                &out),
            0);
  std::map<std::pair<int, int>, DumpedQuestion> questions;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    int category = 0, index = 0;
    words >> kind;
    if (kind != "question") continue;
    words >> category >> index;
    DumpedQuestion q;
    for (std::string word; words >> word;) {
      size_t eq = word.find('=');
      std::string name = word.substr(0, eq), value = word.substr(eq + 1);
      if (name == "offset") q.offset = std::stoi(value);
      if (name == "length") q.length = std::stoi(value);
      if (name == "standard") q.standard = Unhex(value);
      if (name == "text") q.text = Unhex(value);
    }
    questions[{category, index}] = q;
  }
  return questions;
}

// Option texts by their new label, read from a shuffled head: each option
// is " X . text" up to the next paragraph mark or the closing brace.
inline std::map<char, std::string> LabelledOptions(const std::string& text) {
  std::map<char, std::string> options;
  for (size_t at = text.find(" . "); at != std::string::npos; at = text.find(" . ", at + 3)) {
    char label = text[at - 1];
    size_t end = text.find_first_of("\\}", at + 3);
    options[label] = text.substr(at + 3, end - at - 3);
  }
  return options;
}

}  // namespace velmora::test
