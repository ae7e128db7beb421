/*
 * Turns the dispatcher's marking log into a score report, and appends lines to a separate run-time
 * log. BuildScoreReport loads and unscrambles the marking log, then hands it to FormatScoreReport,
 * which reads it once, line by line. That pass writes the detail pieces straight to report, while
 * summary, results and practical gather what belongs above them. The summary is complete only
 * after the last line, so a marker holds its place until then.
 */
#include "client/examscreen/screen/score_report.h"

#include <cstdio>

#include "client/examscreen/screen/hand_in.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace velmora::examscreen {

namespace {

using platform::text::FindText;

// Literals are compiled as GBK text.
std::string G(std::string_view gbk) { return std::string(gbk); }

bool Contains(std::string_view text, std::string_view part) { return FindText(text, part) != std::string::npos; }

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  size_t at = 0;
  while ((at = FindText(text, from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Resuming after the inserted text keeps a replacement that contains the searched text from
    // being replaced again.
    at += to.size();
  }
}

constexpr const char kMarker[] = "mxhaldenvv";
constexpr const char kSeparator[] = "halden\r\n";

// The question of a fill-in line, "第%d题 第%d空" (one line per blank);
// 0 for any other line.
int BlankLineQuestion(std::string_view x) {
  const std::string di = G("第"), ti = G("题 第"), kong = G("空");
  if (x.substr(0, di.size()) != di) return 0;
  size_t at = di.size();
  // The bound stops the number at six digits, so it cannot overflow; a seventh digit then fails
  // the match that follows.
  int number = 0;
  while (at < x.size() && x[at] >= '0' && x[at] <= '9' && number < 100000) number = number * 10 + (x[at++] - '0');
  if (number == 0 || x.substr(at, ti.size()) != ti) return 0;
  at += ti.size();
  const size_t digits = at;
  while (at < x.size() && x[at] >= '0' && x[at] <= '9') ++at;
  return at > digits && x.substr(at, kong.size()) == kong ? number : 0;
}

}  // namespace

std::string WithBackslash(std::string_view folder) {
  std::string text(folder);
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}

// Works in place and keeps the length. With key 0x5c the byte 0x41 becomes 0x14, then 0x48; the
// reverse does the XOR first.
void ScrambleBuffer(std::string& data, unsigned char key, bool scramble) {
  ScrambleBuffer(reinterpret_cast<uint8_t*>(data.data()), data.size(), scramble ? 1 : 0, key);
}

void FormatScoreReport(std::string log, std::string& report, const QuestionRtf& rtfOf) {
  // A blank of a fill-in question carries its verdict and no score: right
  // only when it says so (an unmarked one says nothing).
  static const std::string kBlankRight = G(" 正确! ");
  static const std::string kDi = G("第"), kWrongMark = G("\t得分： 0.00"), kRight = G("正确"), kWrong = G("错误"),
                           kExplain = G("\r\n解析："), kSummaryHead = G("总结...."), kTotal = G("总得分"),
                           kTotalIs = G("总得分="), kScoreIs = G("得分: "), kBracket = G("【"), kScore = G("得分"),
                           kCandidateTotal = G("考生总成绩"), kFull = G("(满分"),
                           kTop = G("*********************************成绩概要*********************************\n"),
                           kDetail = G("\n\n*********************************详细成绩*********************************\n");
  // A practical question the dispatcher could not mark (its answer missing,
  // say) is reset to 0 with no score line: the summary lists it all the
  // same, under the heading "【label】----" its lines began with. A reset
  // line may also note a second marking ("(Pt0)") that a score line then
  // follows: the zero stands only when the question's lines end without
  // one, so each question is listed once.
  static const std::string kOpen = G("【"), kClose = G("】"), kReset = G("阅卷重置("), kZero = G("得分:  0.00 ");
  std::string summary, results, practical;
  bool resetWithoutScore = false;
  // Runs at each dashed heading and once after the last line, the two points where a practical
  // question's lines are known to have ended.
  const auto listResetQuestion = [&] {
    if (resetWithoutScore) summary += practical + kZero + "\n";
    resetWithoutScore = false;
    practical.clear();
  };
  int block = 0, question = 0, summaries = 0;
  // The loop needs a line end after the last line: without one, find gives npos, end + 1 wraps to
  // 0 and the log would be read again from its start.
  if (log.empty() || log.back() != '\n') log += '\n';
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    std::string x = log.substr(start, end - start);
    start = end + 1;
    // Worked out before x is cut below, since the test needs the question number at the start of
    // the line.
    const bool blankWrong = BlankLineQuestion(x) != 0 && !Contains(x, kBlankRight);
    if (Contains(x, "-------")) {
      listResetQuestion();
      ++block;
      question = 0;
      results.clear();
    }
    if (block == 1 && question == 0 && Contains(x, "------")) report += kMarker;
    if (block != 0 && question > 0 && BlankLineQuestion(x) == question) {
      // A further blank of the question just listed: its explanation goes
      // under that question, and one wrong blank makes the question wrong.
      const std::string m = kDi + std::to_string(question) + G("题");
      x = x.substr(m.size());
      // results ends with the verdict and one tab or line break, hence the extra 1. The verdict
      // only changes from right to wrong, so a later right blank cannot undo an earlier wrong one.
      if ((Contains(x, kWrongMark) || blankWrong) && results.size() >= kRight.size() + 1 &&
          results.compare(results.size() - kRight.size() - 1, kRight.size(), kRight) == 0) {
        results.replace(results.size() - kRight.size() - 1, kRight.size(), kWrong);
      }
      x = kExplain + x + "\n";
    } else if (block != 0 && Contains(x, kDi)) {
      // Questions are counted, not read from the line. If the line lacks the counted number, its
      // last size - m.size() + 1 bytes are kept: "第 tail" as question 11 has 7 GBK bytes against
      // 6, which leaves "il".
      ++question;
      const std::string m = kDi + std::to_string(question) + G("题");
      size_t at = FindText(x, m);
      if (at != std::string::npos) {
        x = x.substr(at + m.size());
      } else {
        const long keep = static_cast<long>(x.size()) - static_cast<long>(m.size()) + 1;
        x = keep > 0 ? x.substr(x.size() - static_cast<size_t>(keep)) : std::string();
      }
      results += m + (question < 10 ? "   " : "  ") + (Contains(x, kWrongMark) || blankWrong ? kWrong : kRight) +
                 (question % 5 == 0 ? "\n" : "\t");
      x = kExplain + x + "\n";
      // Both counters start from 1 here, while rtfOf counts from 0. Without a callback the piece
      // is still written, holding just "rtf".
      const std::string rtf = rtfOf ? rtfOf(block - 1, question - 1) : std::string();
      report += m + kSeparator + rtf + "rtf" + kSeparator;
    }
    size_t head = FindText(x, kSummaryHead);
    if (head != std::string::npos) {
      // Adds only the label, with no line end: the total found next completes the same summary
      // line.
      summary += x.substr(0, head);
      ++summaries;
    }
    if (summaries > 0) {
      size_t total = FindText(x, kTotal);
      if (total != std::string::npos) {
        // The total runs up to the first double blank: "总得分=8.00  (满分12)" gives "得分: 8.00".
        // Without a double blank only the line end and the results are added.
        std::string y = x.substr(total);
        size_t blanks = y.find("  ");
        y = blanks == std::string::npos ? std::string() : y.substr(0, blanks);
        ReplaceAll(y, kTotalIs, kScoreIs);
        summary += y + "\n" + results;
        summaries = 0;
      }
    }
    // Comes after the flush at the dashes above, so the previous question is listed under its own
    // label before practical takes the new one.
    const size_t close = x.compare(0, kOpen.size(), kOpen) == 0 ? FindText(x, kClose) : std::string::npos;
    if (close != std::string::npos && x.compare(close + kClose.size(), 6, "------") == 0)
      practical = x.substr(0, close + kClose.size());
    if (!practical.empty() && Contains(x, kReset)) resetWithoutScore = true;
    if (Contains(x, kBracket) && (Contains(x, kScore) || Contains(x, kCandidateTotal))) {
      size_t full = FindText(x, kFull);
      summary += (full == std::string::npos ? x : x.substr(0, full)) + "\n";
      resetWithoutScore = false;
      practical.clear();
    }
    report += x + "\n" + kSeparator;
  }
  // The last practical question has no heading after it, and its zero must be in summary before
  // the markers are replaced.
  listResetQuestion();
  ReplaceAll(report, kMarker, kTop + summary + kDetail);
}

bool BuildScoreReport(std::string_view paperFolder, std::string_view candidateId, unsigned char key,
                      std::string& report, const QuestionRtf& rtfOf) {
  const std::string path = WithBackslash(paperFolder) + std::string(candidateId) + ".log";
  if (!platform::fs::Exists(path)) return false;
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data)) return false;
  ScrambleBuffer(data, key, false);
  // Text from the first zero byte on is not part of the report.
  size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  FormatScoreReport(std::move(data), report, rtfOf);
  return true;
}

bool WriteRunTimeLog(std::string_view paperFolder, std::string_view candidateId, std::string_view note) {
  const platform::time::LocalTime now = platform::time::Now();
  char head[64];
  std::snprintf(head, sizeof head, "%04d.%02d.%02d %02d:%02d ExamID=", now.year, now.month, now.day, now.hour,
                now.minute);
  std::string line = head + std::string(candidateId) + "  " + std::string(note);
  // A note that brings its own line end does not get a second one.
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
  platform::fs::File file;
  if (!file.Open(WithBackslash(paperFolder) + "RunTimeLog.log", platform::fs::kAccessRead | platform::fs::kAccessWrite,
                 platform::fs::kShareRead | platform::fs::kShareWrite, platform::fs::kOpenAlways)) {
    return false;
  }
  // The file is opened with its old content kept, so writing must start at its end or earlier
  // lines would be overwritten.
  if (file.Seek(0, SEEK_END) < 0) return false;
  return file.Write(line.data(), line.size()) == static_cast<int64_t>(line.size());
}

}  // namespace velmora::examscreen
