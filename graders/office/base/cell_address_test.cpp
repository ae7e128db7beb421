/*
 * Checks the address classes in two ways. The first test describes thousands of texts with
 * Describe, has a Python script describe the same texts, and compares the two reports line by
 * line. The other tests pin down what the peer report leaves out: the numbers left behind by a
 * failed parse, reversed ranges, variants and the limits of the letter conversion.
 */
#include "graders/office/base/cell_address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/temp_root.h"

namespace office {
namespace {

// Stands in for an empty text so that each report line keeps the same number of space-separated
// fields.
std::string Or(const std::string& text) { return text.empty() ? "-" : text; }

// The same report the independent reader prints, from our classes.
std::string Describe(const std::string& text) {
  // Each text must yield exactly three lines, cell, range and r1c1, because the comparison finds
  // the text by dividing the line index by three. A change to the format has to be made in the
  // peer script as well.
  std::ostringstream out;
  CCellAddress cell;
  bool ok = cell.Parse(text.c_str());
  if (ok) {
    out << "cell 1 " << cell.GetColumn() << " " << cell.GetRow() << " " << cell.ToText(false) << " "
        << cell.ToText(true) << " " << cell.ToR1C1Text() << "\n";
  } else {
    // Fixed values instead of the stored ones, since a failed parse may leave part of its numbers
    // in the cell.
    out << "cell 0 -1 -1 - - -\n";
  }
  CCellRange range, single, r1c1;
  bool rangeOk = range.Parse(text.c_str(), false);
  bool singleOk = single.Parse(text.c_str(), true);
  int32_t l, t, r, b;
  range.GetBounds(l, t, r, b);
  out << "range " << (rangeOk ? 1 : 0) << " " << l << " " << t << " " << r << " " << b << " "
      << Or(range.ToText(true)) << " " << Or(range.ToR1C1Text()) << " " << (singleOk ? 1 : 0) << "\n";
  bool r1c1Ok = r1c1.ParseR1C1(text.c_str(), true);
  out << "r1c1 " << (r1c1Ok ? 1 : 0) << " " << Or(r1c1.ToText(true)) << "\n";
  return out.str();
}

TEST(CellAddress, AgreesWithAnIndependentReader) {
  std::vector<std::string> texts = {
      "A1", "a1", "IV65536", "$IV$65536", "$B$2:C3", "b2:b2", "B2", ":B2", "B2:", "D10:A1", "IW1", "A65537",
      "A0", "AB", "1A", "A1B", "$$A1", "A$$1", " A1", "A 1", "-A1", "AAA1", "A00001", "ZZ1", "Z1", "AA1",
      "AZ1", "BA1", "A1:IV65536", "A1:B2:C3", "A99999999999", "ABCDEFGHIJKLMNOPQRSTUVWXY1", "ABCDEFGHIJKLMNOPQRSTUVWX1",
      "R1C1", "r65536c256", "R1C1:R3C4", "R3C4:R1C1", "R0C1", "R1C257", "RC1", "R1C", "R1C1X", "$R1C1", "",
      "a1:c4", "AAAAAAAAAAAAAAAAAAAAAAAAA:A1", "A1:AAAAAAAAAAAAAAAAAAAAAAAAAA1",
  };
  // Runs four columns past the last one. ColumnToLetters returns "" there, so "IW" takes its
  // place. The multipliers keep the rows valid (260 * 251 = 65260), so only the column leaves its
  // range.
  for (int column = 1; column <= 260; ++column) {
    std::string letters = column <= 256 ? CCellAddress::ColumnToLetters(column) : "IW";
    texts.push_back(letters + std::to_string(column * 250));
    texts.push_back("R" + std::to_string(column * 251) + "C" + std::to_string(column));
  }
  // A fixed seed gives the same texts on each run, so a difference can be reproduced. The alphabet
  // holds mostly characters that occur in addresses, which makes near misses likely; lengths run
  // from 0 to 11.
  std::mt19937 random(28);
  const std::string alphabet = "AbIvZ$:019 Rc-";
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int n = random() % 12; n > 0; --n) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }

  velmora::test::TempRoot temp;
  std::filesystem::path input = temp.root() / "addresses.txt";
  std::string data, expected;
  for (const std::string& text : texts) {
    // One text per line, so a text must not contain a line break; the empty text becomes an empty
    // line.
    data += text + "\n";
    expected += Describe(text);
  }
  velmora::test::WriteFile(input, data);
  std::string output;
  std::filesystem::path peer = velmora::test::SourceDir() / "graders/office/base/cell_address_peer.py";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), peer.string(), input.string()}, &output), 0);
  // Line by line, so that a difference names its text.
  std::istringstream ours(expected), theirs(output);
  std::string a, b;
  for (size_t i = 0; std::getline(ours, a); ++i) {
    ASSERT_TRUE(std::getline(theirs, b));
    // Three report lines per text: index 7 belongs to texts[2].
    EXPECT_EQ(a, b) << "text \"" << texts[i / 3] << "\"";
  }
  // The peer must not have printed more lines than expected.
  EXPECT_FALSE(std::getline(theirs, b));
}

TEST(CellAddress, KeepsWhatItReadOnFailure) {
  CCellAddress cell;
  EXPECT_FALSE(cell.Parse("A0"));
  EXPECT_EQ(cell.GetColumn(), 1);
  EXPECT_EQ(cell.GetRow(), 0);
  // Three letters convert to column -1, yet the row is still read and stored.
  EXPECT_FALSE(cell.Parse("AAA1"));
  EXPECT_EQ(cell.GetColumn(), -1);
  EXPECT_EQ(cell.GetRow(), 1);
  EXPECT_FALSE(cell.Parse("A1B"));
  EXPECT_EQ(cell.GetColumn(), -1);
  EXPECT_FALSE(cell.Parse("ABCDEFGHIJKLMNOPQRSTUVWXY"));  // 25 letters, no digits
  // 25 characters are read; from 26 on the text is refused unread.
  EXPECT_TRUE(cell.Parse(("A" + std::string(23, '0') + "1").c_str()));
  EXPECT_EQ(cell.GetRow(), 1);
  // The row goes from 1 back to -1, which shows that the reset comes before the length check.
  EXPECT_FALSE(cell.Parse(("A" + std::string(24, '0') + "1").c_str()));
  EXPECT_EQ(cell.GetRow(), -1);
}

TEST(CellAddress, RangesAndVariants) {
  CCellRange range;
  EXPECT_FALSE(range.Parse("D10:A1", false));  // both cells read, the range reversed
  // The member still holds the corner as read, while GetTopLeft hides it because the range is
  // invalid.
  EXPECT_EQ(range.m_TopLeft.ToText(false), "D10");
  EXPECT_EQ(range.GetTopLeft().GetColumn(), -1);
  EXPECT_EQ(range.CellCount(), -1);
  ASSERT_TRUE(range.Parse("A1:C4", false));
  EXPECT_EQ(range.CellCount(), 12);
  EXPECT_EQ(range.TopLeftVariant().ToText(), "$A$1");
  CCellAddress invalid;
  EXPECT_EQ(invalid.ToVariant().ToText(), "");
  EXPECT_EQ(CCellAddress::ColumnToLetters(0), "");
  EXPECT_EQ(CCellAddress::ColumnToLetters(257), "");
  EXPECT_EQ(CCellAddress::LettersToColumn("iv"), 256);
  EXPECT_EQ(CCellAddress::LettersToColumn("IW"), -1);
  EXPECT_EQ(CCellAddress::LettersToColumn("A1"), -1);
}

}  // namespace
}  // namespace office
