// The objective categories, marked by the dispatcher itself: single and
// multiple choice, choice fill-in, true/false and the fill-in kinds whose
// answers live in the ID string file.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "foundation/paper/paper_records.h"
#include "grading/dispatcher/dispatcher_text.h"
#include "grading/dispatcher/id_string_file.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "grading/support/grader_text.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"

namespace quillon {

namespace fd = foundation;

namespace {

// The header line (name and 46 dashes) and the footer line of a category.
struct CategoryLines {
  const char* header;
  const char* footer;
};

// An unknown type gets empty strings, not null pointers, because MarkObjective builds a
// std::string from both fields.
CategoryLines LinesOf(int type) {
  switch (type) {
    case fd::kCategorySingleChoice:
      return {"单项选择题----------------------------------------------", "【单项选择题】总结...."};
    case fd::kCategoryMultipleChoice:
      return {"多项选择题----------------------------------------------", "【多项选择题】总结...."};
    case fd::kCategoryChoiceFillIn:
      return {"选择填空题----------------------------------------------", "【选择填空题】总结...."};
    case fd::kCategoryTrueFalse:
      return {"判断题----------------------------------------------", "【判断题】总结...."};
    case fd::kCategoryFillIn:
      return {"填空题----------------------------------------------", "【填空题】总结...."};
    case fd::kCategoryProgramFillIn:
      return {"编程题填空----------------------------------------------", "【编程填空题】总结...."};
    case fd::kCategoryNetwork:
      return {"网络应用题----------------------------------------------", "【网络应用题】总结...."};
    default:
      return {"", ""};
  }
}

// Full-width characters that answers may be typed with, and what they
// count as.
constexpr std::array<std::pair<const char*, const char*>, 33> kFullWidth = {{
    {"（", "("}, {"＜", "<"}, {"，", ","}, {"！", "!"}, {"＞", ">"}, {"。", "."}, {"＊", "*"},
    {"＠", "@"}, {"＝", "="}, {"＋", "+"}, {"％", "%"}, {"＿", "_"}, {"－", "-"}, {"；", ";"},
    {"＾", "^"}, {"／", "/"}, {"：", ":"}, {"＆", "&"}, {"）", ")"}, {"“", "\""}, {"＄", "$"},
    {"｛", "{"}, {"”", "\""}, {"＃", "#"}, {"｝", "}"}, {"‘", "'"}, {"｀", "`"}, {"［", "["},
    {"’", "'"}, {"～", "~"}, {"］", "]"}, {"？", "?"}, {"＼", "\\"},
}};

// A one-byte answer as text ("" for a zero byte).
std::string ByteText(uint8_t b) { return b == 0 ? std::string() : std::string(1, static_cast<char>(b)); }

// Slots that a record names (at most the ten it has).
size_t SlotCount(const fd::QuestionRecord& record) {
  // The cut keeps the loops over answer bytes inside the record when its stored count is too
  // large.
  return std::min<size_t>(record.slotCount(), fd::kAnswerSlots);
}

bool ReadAt(platform::fs::File& file, int64_t offset, void* buffer, size_t size) {
  // A short read counts as failure, but the buffer may already be partly overwritten, so callers
  // must not use it after a false result.
  return offset >= 0 && file.Seek(offset, 0) == offset && file.Read(buffer, size) == static_cast<int64_t>(size);
}

// The question's text as stored, when it lies inside the paper file.
std::string ReadQuestionText(platform::fs::File& file, const fd::QuestionRecord& record, uint8_t key) {
  const int64_t offset = record.textOffset(), length = record.textLength();
  const int64_t size = file.Size();
  // The bounds are checked in 64 bits before the string is allocated, so a damaged length can
  // neither reserve a huge buffer nor read past the file's end.
  if (offset < 0 || length <= 0 || offset + length > size) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if (!ReadAt(file, offset, text.data(), text.size())) return {};
  fd::ScrambleBytes(text.data(), text.size(), key);
  // The stored length may include padding; the text ends at its first NUL, which can only be found
  // after unscrambling.
  text.resize(strnlen(text.c_str(), text.size()));
  return text;
}

// A section's text with blanks trimmed and "\r", "\n" and " " removed.
std::string CompactSection(const char* section) {
  std::string text = TrimBlanks(section);
  // Byte-wise removal works on double-byte text, since none of these three values can be a trail
  // byte in GBK. " 0.5 " between line breaks becomes "0.5".
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
  return text;
}

bool Contains(std::string_view text, std::string_view part) { return grading::FindText(text, part) != std::string::npos; }

std::string UpperLetters(std::string text) { return platform::text::UpperAscii(text); }

// KindCode comes from the menu entry, while the tag, the elective mark and the sub index come from
// the question. The elective mark is stored in TopicIndex.
MarkResultItem MakeItem(int sequence, const fd::QuestionRecord& record, const fd::SysMenuRecord& menu,
                        const char* categoryName, double full, double score) {
  MarkResultItem item;
  item.Sequence = sequence;
  SetResultText(item.Tag, sizeof item.Tag, record.tag());
  item.KindCode = menu.subKind;
  SetResultText(item.CategoryName, sizeof item.CategoryName, categoryName ? categoryName : "");
  item.TopicIndex = record.electiveMark();
  item.SubIndex = record.subIndex();
  item.FullScore = static_cast<float>(full);
  item.Score = static_cast<float>(score);
  return item;
}

}  // namespace

// Bit 0 stands for A and bit 25 for Z; other characters are skipped. Order, case and repeats
// vanish, so "CA1-A" and "ac" both give 5, and comparing two results compares two sets of letters.
int32_t CMarkDispatcher::LettersToBits(const std::string& text) {
  int32_t bits = 0;
  for (char c : platform::text::UpperAscii(text))
    if (c >= 'A' && c <= 'Z') bits |= int32_t{1} << (c - 'A');
  return bits;
}

// Expects a record whose answer bytes have already been XORed with the key, as MarkObjective does.
// The two sides are stored differently: a candidate slot holds a Y at the position of the chosen
// letter, a standard slot holds the letter itself. Both strings are filled for the caller's log
// line whatever the result.
bool CMarkDispatcher::MatchChoiceLetters(const fd::QuestionRecord& record, std::string& standardLetters,
                                         std::string& candidateLetters) {
  candidateLetters.clear();
  standardLetters.clear();
  // All ten candidate slots are read, not just the named ones, so a choice beyond the standard
  // answer's slots still counts as a wrong letter.
  for (size_t k = 0; k < fd::kAnswerSlots; ++k) {
    const uint8_t chosen = record.candidateByte(k);
    if (chosen == 'Y' || chosen == 'y') candidateLetters += static_cast<char>('A' + k);
  }
  for (size_t k = 0; k < SlotCount(record); ++k)
    if (record.standardByte(k) != 0) standardLetters += static_cast<char>(record.standardByte(k));
  standardLetters = UpperLetters(standardLetters);
  return LettersToBits(standardLetters) == LettersToBits(candidateLetters);
}

// Gives each chosen letter an equal part of the full score, and nothing at all once one wrong
// letter is chosen. With 6 points, standard ABC and choice AC this is 6 / 3 * 2 = 4. The divisor
// is the record's slot count.
float CMarkDispatcher::ScoreChoiceAverage(const fd::QuestionRecord& record, std::string& standardLetters,
                                          std::string& candidateLetters) {
  // Called for the two letter strings; whether they match exactly does not matter here.
  MatchChoiceLetters(record, standardLetters, candidateLetters);
  const size_t n = SlotCount(record);
  if (candidateLetters.empty() || n == 0) return 0.0f;
  for (char letter : candidateLetters)
    if (standardLetters.find(letter) == std::string::npos) return 0.0f;
  const double full = AtoF(record.scoreText());
  return static_cast<float>(full / static_cast<double>(n) * static_cast<double>(candidateLetters.size()));
}

// Shares the full score out by weight. With 8 points and weights A=1,B=1,C=2 the total is 4, so
// choosing C alone earns 8 * 2 / 4 = 4. The weights must arrive in upper case and without blanks,
// as MarkObjective prepares them, because letters are searched as "C=" and the number is taken
// from the third character on.
float CMarkDispatcher::ScoreChoicePower(const fd::QuestionRecord& record, const std::string& weights,
                                        std::string& standardLetters, std::string& candidateLetters) {
  MatchChoiceLetters(record, standardLetters, candidateLetters);
  // W: every item's weight, "L=w" without its first two characters.
  double total = 0.0;
  // The bound includes weights.size(), so an empty last item is visited once and adds 0; start
  // then moves past the end and the loop stops.
  for (size_t start = 0; start <= weights.size();) {
    size_t end = weights.find(',', start);
    if (end == std::string::npos) end = weights.size();
    std::string item = weights.substr(start, end - start);
    total += item.size() > 2 ? AtoF(std::string_view(item).substr(2)) : 0.0;
    start = end + 1;
  }
  double sum = 0.0;
  for (char letter : candidateLetters) {
    // One wrong letter cancels whatever the letters before it have earned.
    if (standardLetters.find(letter) == std::string::npos) return 0.0f;
    // A chosen letter without an entry of its own earns nothing.
    const size_t at = weights.find(std::string{letter, '='});
    if (at == std::string::npos) continue;
    size_t end = weights.find(',', at);
    if (end == std::string::npos) end = weights.size();
    std::string item = TrimBlanks(std::string_view(weights).substr(at, end - at));
    sum += item.size() > 2 ? AtoF(std::string_view(item).substr(2)) : 0.0;
  }
  // Without usable weights the total is 0 and the division below would have no meaning.
  if (total == 0.0) return 0.0f;
  return static_cast<float>(AtoF(record.scoreText()) * sum / total);
}

// Brings a typed answer and a standard answer to one form, so that plain string equality can
// decide. The order matters: full-width stops must become "." before six dots are joined into the
// ellipsis, so seven full-width stops end as the ellipsis and one dot. Full-width digits and
// letters are not in the table and stay different from their ASCII forms.
void CMarkDispatcher::NormalizeAnswerText(std::string& text) {
  text = TrimBlanks(platform::text::UpperAscii(text));
  RemoveAll(text, " ");
  // One pass over the characters, so that a trail byte and the next lead
  // byte are never taken for a full-width character.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const std::string_view ch(text.data() + i, platform::text::CharBytes(text, i));
    const auto hit = std::find_if(kFullWidth.begin(), kFullWidth.end(), [&](const auto& p) { return ch == p.first; });
    // A character without an entry is copied whole, both bytes of it if it has two.
    out += hit != kFullWidth.end() ? std::string_view(hit->second) : ch;
    i += ch.size();
  }
  ReplaceAll(out, "......", "……");
  text = std::move(out);
}

// Marks one category and returns its total. The steps are: read the list head, open a result
// section, then for each question apply section G, remove the key, score by type, add one result
// item and log, and at the end write the summary. Elective points are part of the total and are
// also summed separately. The caller supplies the open paper and the category's offset;
// m_PaperKey, m_LogMode and, for fill-in kinds, m_ListFilePath must be set before.
double CMarkDispatcher::MarkObjective(int categoryOffset, platform::fs::File& paperFile, int categoryType,
                                      double* electiveScore, const char* categoryName, fd::SysMenuRecord record) {
  double electiveLocal = 0.0;
  // The reference stands for the caller's variable or a local one, so the scoring code below need
  // not test for null. It is reset to 0 whatever the caller left in it.
  double& elective = electiveScore ? *electiveScore : electiveLocal;
  elective = 0.0;
  const uint8_t key = static_cast<uint8_t>(m_PaperKey & 0xFF);

  // The block: question count and the category's score text. A count that
  // is negative or runs past the file's end is cut to the records present.
  int64_t count = 0;
  uint8_t head[fd::kListHeadSize] = {};
  // If the head cannot be read, count stays 0; the category still gets its section, header and
  // summary, but no items.
  if (ReadAt(paperFile, categoryOffset, head, sizeof head)) {
    count = std::max<int64_t>(0, fd::ReadInt32(head));
    // Room is what lies between the first record and the file's end. It can be negative for an
    // offset near the end, which is why it is raised to 0 before the division.
    const int64_t room = paperFile.Size() - fd::QuestionRecordOffset(categoryOffset, 0);
    count = std::min<int64_t>(count, std::max<int64_t>(0, room) / static_cast<int64_t>(fd::kQuestionRecordSize));
  }

  const CategoryLines lines = LinesOf(categoryType);
  WriteLog(std::string(lines.header) + "\r\n");

  MarkResultSection section;
  section.CategoryType = categoryType;
  SetResultText(section.CategoryName, sizeof section.CategoryName, categoryName ? categoryName : "");
  // The count is written before the questions are marked. It stays true because each branch of the
  // switch below adds exactly one item per question; a new branch must do the same.
  section.ItemCount = static_cast<int32_t>(count);
  m_Results.AddSection(section);

  int correct = 0, electiveCorrect = 0;
  double total = 0.0;
  for (int q = 0; q < count; ++q) {
    fd::QuestionRecord question;
    if (!ReadAt(paperFile, fd::QuestionRecordOffset(categoryOffset, q), question.bytes.data(), question.bytes.size()))
      question = fd::QuestionRecord{};

    // Section G scales the question's full score.
    m_Sections.SetRuleText(ReadQuestionText(paperFile, question, key).c_str());
    // The rule text is set anew for each question. Section X is read from the same text further
    // down, so nothing may replace it in between.
    const std::string factor = CompactSection(m_Sections.FindItem('G'));
    if (!factor.empty()) {
      // The product is printed with six decimals and cut to nine characters: 0.5 * 3 gives
      // "1.500000", while 4.4 * 25 gives "110.000000" and loses its last digit.
      std::string scaled = Fixed6(AtoF(factor) * AtoF(question.scoreText())).substr(0, 9);
      // The field is cleared first, so a shorter new text leaves no digits of the old one behind.
      // Writing into the record matters because ScoreChoiceAverage and ScoreChoicePower read the
      // score text again.
      std::memset(&question.bytes[140], 0, fd::kScoreTextSize);
      question.setScoreText(scaled);
    }
    const double full = AtoF(question.scoreText());
    // Removes the key in place, on this copy of the record. It must happen exactly once and before
    // any scoring, since a second XOR would bring the coded bytes back.
    for (size_t k = 0; k < fd::kAnswerSlots; ++k) {
      question.setCandidateByte(k, question.candidateByte(k) ^ key);
      question.setStandardByte(k, question.standardByte(k) ^ key);
    }
    const bool isElective = question.electiveMark() == 1;
    const size_t n = SlotCount(question);
    // The log counts questions from 1, while the result item keeps the zero-based q as its
    // sequence.
    const std::string number = "第" + std::to_string(q + 1) + "题";

    switch (categoryType) {
      case fd::kCategorySingleChoice:
      case fd::kCategoryTrueFalse: {
        // The raw bytes are compared, so case counts: a "c" given for a standard "C" is wrong
        // here, unlike in multiple choice.
        const bool right = question.candidateByte(0) == question.standardByte(0);
        const double score = right ? full : 0.0;
        if (right) {
          ++correct;
          if (isElective) ++electiveCorrect, elective += full;
          total += full;
        }
        m_Results.AddItem(MakeItem(q, question, record, categoryName, full, score));
        if (m_LogMode != 3)
          WriteLog(number + "\t答案=" + ByteText(question.standardByte(0)) + " \t学生=" +
                   ByteText(question.candidateByte(0)) + " \t" + (right ? "正确" : "错误") + "\t得分：" +
                   Fixed52(score) + "\t本题分值：" + Fixed52(full) + "\r\n");
        break;
      }
      case fd::kCategoryMultipleChoice: {
        // Brings the mode to one form: " Power: A=1, B=1, C=2 " becomes "POWER:A=1,B=1,C=2", ready
        // for the weight search. AVERAGE wins when both words occur.
        std::string mode = platform::text::UpperAscii(TrimBlanks(m_Sections.FindItem('X')));
        RemoveAll(mode, " ");
        std::string standard, chosen;
        double score = 0.0;
        bool fullyCorrect = false;
        const bool average = Contains(mode, "AVERAGE"), power = !average && Contains(mode, "POWER:");
        if (average || power) {
          score = average ? ScoreChoiceAverage(question, standard, chosen)
                          : ScoreChoicePower(question, TrimBlanks(std::string_view(mode).substr(6)), standard, chosen);
          // The division leaves rounding noise, so values within 0.0001 of either end are set to
          // it. The second test also caps a score above full, and it alone decides whether a
          // question marked by share counts as fully correct.
          if (score < 0.0001) {
            score = 0.0;
          } else if (full - score < 0.0001) {
            score = full;
            fullyCorrect = true;
          }
        } else {
          fullyCorrect = MatchChoiceLetters(question, standard, chosen);
          score = fullyCorrect ? full : 0.0;
        }
        // A partly right question adds its points to the totals below but not to the number of
        // correct ones.
        if (fullyCorrect) {
          ++correct;
          if (isElective) ++electiveCorrect;
        }
        total += score;
        if (isElective) elective += score;
        m_Results.AddItem(MakeItem(q, question, record, categoryName, full, score));
        WriteLog(number + "\t得分：" + Fixed52(score) + "\t本题分值：" + Fixed52(full) + "\t标准答案：" + standard +
                 "\t考生答案：" + chosen + "\r\n");
        break;
      }
      case fd::kCategoryChoiceFillIn: {
        double score = 0.0;
        // The question's score text is worth one blank here, not the whole question. Standard AB
        // against AC at 2 points earns 2 of 4, and the correct count goes up per blank.
        for (size_t k = 0; k < n; ++k) {
          const bool right = question.candidateByte(k) == question.standardByte(k);
          if (right) {
            ++correct;
            if (isElective) ++electiveCorrect, elective += full;
            total += full;
            score += full;
          }
          WriteLog(number + " 第" + std::to_string(k + 1) + "空\t答案=" + ByteText(question.standardByte(k)) +
                   " \t学生=" + ByteText(question.candidateByte(k)) + " \t" + (right ? "正确" : "错误") +
                   "\t本题分值：" + Fixed52(full) + "\r\n");
        }
        m_Results.AddItem(MakeItem(q, question, record, categoryName, full * static_cast<double>(n), score));
        break;
      }
      case fd::kCategoryFillIn:
      case fd::kCategoryProgramFillIn:
      case fd::kCategoryNetwork: {
        double score = 0.0;
        for (size_t k = 0; k < n; ++k) {
          std::string line = number + " 第" + std::to_string(k + 1) + "空\t";
          // Without the ID string file the blank gets a bare log line and no points. The item
          // after the loop still carries the full score of all blanks.
          if (!platform::fs::Exists(m_ListFilePath)) {
            WriteLog(line + "\r\n");
            continue;
          }
          // For these kinds the standard byte is not an answer but the ID of a string, and the
          // candidate's text lies 1000 higher. The byte is read as signed, so 0xC8 is looked up as
          // -56 and the answer as 944.
          const int32_t id = static_cast<int8_t>(question.standardByte(k));
          std::string standard = TrimBlanks(IdStringLookup(m_ListFilePath.c_str(), id));
          std::string given = IdStringLookup(m_ListFilePath.c_str(), id + 1000);
          NormalizeAnswerText(given);
          given = TrimBlanks(given);

          std::string alternatives, matched;
          bool right = false;
          // Each round cuts the text behind the first closing tag, so standard gets shorter until
          // no tag is left.
          for (size_t end; (end = grading::FindText(standard, "[/HL]")) != std::string::npos;) {
            std::string piece = TrimBlanks(std::string_view(standard).substr(0, end + 5));
            standard = TrimBlanks(std::string_view(standard).substr(end + 5));
            // Opening and closing tag take 4 + 5 = 9 characters. A piece that does not begin with
            // the opening tag, for example because loose text stands before it, is skipped as a
            // whole.
            if (piece.rfind("[HL]", 0) != 0 || piece.size() < 9) continue;
            piece = TrimBlanks(std::string_view(piece).substr(4, piece.size() - 9));
            if (!alternatives.empty()) alternatives += " 或 ";
            // The list for the log takes the alternative as it is written in the file, before the
            // normalising below changes case and punctuation.
            alternatives += piece;
            NormalizeAnswerText(piece);
            // No answer matches nothing, not even an empty alternative.
            if (!given.empty() && piece == given) {
              right = true;
              matched = piece;
              // The list may be incomplete after this, which does no harm: the line for a right
              // answer shows matched, not alternatives.
              break;
            }
          }
          if (right) {
            ++correct;
            if (isElective) ++electiveCorrect, elective += full;
            total += full;
            score += full;
            line += "分值 = " + Fixed52(full) + "\t 正确! \t正确答案 = " + matched + "\t学生答案 = " + given;
          } else {
            line += "分值 = " + Fixed52(full) + "\t 错误! \t正确答案 = " + alternatives + "\t学生答案 = " + given;
          }
          WriteLog(line + "\r\n");
        }
        m_Results.AddItem(MakeItem(q, question, record, categoryName, full * static_cast<double>(n), score));
        break;
      }
      default:
        // A type without scoring rules still gets its item, with score 0, so that the section's
        // item count holds.
        m_Results.AddItem(MakeItem(q, question, record, categoryName, full, 0.0));
        break;
    }
  }

  if (m_LogMode == 3) {
    WriteLog("总得分=" + Fixed52(total) + "\r\n\r\n");
  } else {
    WriteLog(std::string(lines.footer) + "\r\n");
    // The first number counts questions, but for the fill-in kinds the correct count is in blanks
    // and can therefore be the larger one.
    WriteLog("总题数（总空数）=" + std::to_string(count) + "  总正确数=" + std::to_string(correct) +
             "  总得分=" + Fixed52(total) + "  选修正确数=" + std::to_string(electiveCorrect) +
             "  选修得分=" + Fixed52(elective) + "\r\n\r\n");
  }
  return total;
}

}  // namespace quillon
