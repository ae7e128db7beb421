/*
 * Checks the section listing and the requirement lists through their public functions, with
 * expected texts written out in full. The section tests cover marker handling, text order,
 * trimming and folders. The list tests run a table of small inputs on a fresh object each, then
 * push one object to its limits over several Parse calls.
 */
#include "grading/dispatcher/question_sections.h"

#include <gtest/gtest.h>

#include "tests/testkit/temp_root.h"

namespace {

using quillon::CRequirementLists;

TEST(QuestionSections, HMarkersStayInsideTheRuleText) {
  foundation::CSectionText sections;
  sections.SetRuleText("&&D&&\r\nrule\r\n&&H&&x\r\n&&G&&\r\nA");
  // The line break after a marker is not part of the section, while the one before the next marker
  // is.
  EXPECT_STREQ(quillon::GetRuleText(sections), "rule\r\n&&H&&x\r\n");
  EXPECT_STREQ(sections.FindItem('G'), "A");
}

TEST(QuestionSections, FullTextListsTheSectionsInTextOrder) {
  EXPECT_EQ(quillon::GetFullText(nullptr), "");
  EXPECT_EQ(quillon::GetFullText("plain text"), "要求和阅卷格式的全文本:\r\n做题要求:\r\nplain text");
  // "shown" is missing from the result because the text has markers. The empty section A must
  // still be listed, which tells it apart from keys that do not occur.
  EXPECT_EQ(quillon::GetFullText("shown\r\n&&Z&&\r\nwork\r\n&&D&&\r\nrule &&H&& kept\r\n&&A&&\r\n"),
            "要求和阅卷格式的全文本:\r\n做题要求:\r\n"
            "\r\nItem(Z): work\r\n"
            "\r\nItem(D): rule &&H&& kept\r\n"
            "\r\nItem(A): ");
}

TEST(QuestionSections, TrimSeparators) {
  char text[] = " ,\r\n a, b \n,";
  // Separators between "a" and "b" stay, since only the ends are trimmed.
  quillon::TrimSeparators(text);
  EXPECT_STREQ(text, "a, b");
  char empty[] = ", ,";
  quillon::TrimSeparators(empty);
  EXPECT_STREQ(empty, "");
}

TEST(QuestionSections, PictureFolders) {
  velmora::test::TempRoot root;
  EXPECT_EQ(quillon::PictureFolder(1), "C:\\RECYCLED");
  EXPECT_EQ(quillon::PictureFolder(2), "C:\\WINDOWS\\");
  EXPECT_EQ(quillon::PictureFolder(0), "C:\\WINDOWS\\JPG");
  EXPECT_EQ(CRequirementLists().pictureFolder(), "C:\\WINDOWS\\JPG");
}

TEST(RequirementLists, ParsesDownloadsAndPictures) {
  struct Case {
    std::string text;
    std::vector<std::string> downloads;
    std::vector<std::pair<std::string, std::string>> pictures;
  };
  // One character over kMaxValueLength, so its entry ends the download list and the valid "ok.doc"
  // after it is not taken.
  const std::string longName(61, 'n');
  const std::vector<Case> cases = {
      {"DownLoad=a.doc,DownLoad=b.xls 图1=pic1.jpg", {"a.doc", "b.xls"}, {{"图1", "pic1.jpg"}}},
      {"\r\n download=x.txt\r\nsee 图二=two.jpg and 图3=three.png,", {"x.txt"}, {{"图二", "two.jpg"}, {"图3", "three.png"}}},
      {"text first DownLoad=late.doc", {}, {}},
      {"DownLoad=" + longName + " DownLoad=ok.doc", {}, {}},
      {"图1 without equals", {}, {}},
      {"图1=a.jpg 图2=", {}, {{"图1", "a.jpg"}, {"图2", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CRequirementLists lists;
    lists.Parse(c.text.c_str());
    EXPECT_EQ(lists.downloads(), c.downloads);
    // Copied into pairs because Picture has no equality operator for EXPECT_EQ to use.
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const auto& p : lists.pictures()) pictures.emplace_back(p.name, p.value);
    EXPECT_EQ(pictures, c.pictures);
  }
}

TEST(RequirementLists, DumpAndLimits) {
  CRequirementLists lists;
  lists.Parse("DownLoad=a.doc 图1=p.jpg");
  EXPECT_EQ(lists.Dump(), "示意图列表:\r\n\r\n1:图1--p.jpg\r\nDownLoad列表:\r\n\r\n1:a.doc");

  std::string downloads;
  // The 40 entries take 670 bytes, below the text limit, so it is the cap of 31 that stops the
  // list.
  for (int i = 0; i < 40; ++i) downloads += "DownLoad=f" + std::to_string(i) + ".doc ";
  std::string pictures;
  for (int i = 0; i < 20; ++i) pictures += "图" + std::to_string(i) + "=" + std::string(50, 'p') + " ";
  CRequirementLists full;
  full.Parse(downloads.c_str());
  EXPECT_EQ(full.downloads().size(), 31u);
  full.Parse(pictures.c_str());  // only the first 1000 characters count
  EXPECT_LT(full.pictures().size(), 20u);
  // The first pass stored 18 pictures, as the rest lay beyond the limit. The same text again adds
  // 14 more and then meets the cap of 32, which shows that Parse appends.
  full.Parse(pictures.c_str());
  EXPECT_EQ(full.pictures().size(), 32u);
  // The dump keeps 1023 bytes, never half a character.
  EXPECT_GE(full.Dump().size(), 1022u);
  EXPECT_LE(full.Dump().size(), 1023u);
}

}  // namespace
