// Admission decisions from the exam-site records and the server time; the
// clock from a real MariaDB systemstate row; the folder clean-up on a
// temporary system root.
#include "client/app/admission.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "client/db/exam_site_connection.h"
#include "client/app/exam_folder_cases_testutil.h"
#include "client/app/login_testutil.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace {

// TestSets holds characters, so its first 30 positions are filled with the digit '0' rather than a
// zero byte. Position 0 carries the distribution and position 8 the scene byte. Leaving out
// latestMinutes means no latest entry, and mock 0 leaves the mock setting off.
EnvRuleInfo Settings(char distribution, char scene, int latestMinutes = 0, int mock = 0) {
  EnvRuleInfo info{};
  std::memset(info.TestSets, '0', 30);
  info.TestSets[0] = distribution;
  info.TestSets[8] = scene;
  info.EnvValue10 = latestMinutes;
  info.EnvValue6 = mock;
  return info;
}

// The date is written with dashes and the start as HH:MM, the way the record holds them. Both are
// copied with strcpy, so each text and its terminating zero have to fit the record's field.
StudentInfoRecord Candidate(const char* date, const char* start, int testId = 0) {
  StudentInfoRecord r{};
  std::strcpy(r.ExamDate, date);
  std::strcpy(r.StartTime, start);
  r.TestID = testId;
  return r;
}

// The day is fixed to 2026-12-14, the date the candidates here carry, so a case moves only the end
// time or the server time. The last two values are the lowest and highest paper number a random
// draw may give.
EnvRuleEntry Slot(int endHour, int endMinute, int lowest = 1, int highest = 9) {
  EnvRuleEntry e{};
  e.Year = 2026, e.Month = 12, e.Day = 14;
  e.SceneValue7 = endHour, e.SceneValue8 = endMinute;
  e.SceneValue9 = lowest, e.SceneValue10 = highest;
  return e;
}

// The server time has to be exactly fourteen digits that name a real moment. The date and time
// converters only rearrange text and check nothing, so a malformed start time passes through them.
TEST(AdmissionTextTest, DateAndTimeTexts) {
  EXPECT_EQ(client::DateTextToYYYYMMDD("2026-12-14"), "20261214");
  EXPECT_EQ(client::DateTextToYYYYMMDD("2026/01/05"), "20260105");
  EXPECT_EQ(client::TimeTextToHHMMSS("08:30"), "083000");
  EXPECT_EQ(client::TimeTextToHHMMSS("8:30"), "8:3000");  // not a time: refused below
  platform::time::LocalTime t;
  ASSERT_TRUE(client::ParseServerTime("20261214083005", &t));
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.hour, 8);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 5);
  // Each text breaks the form in its own way: empty, 13 and 15 digits, punctuation, month 13, 30
  // February, hour 25, minute 60, a letter at the end, and 29 February in a year that is no leap
  // year.
  for (const char* bad : {"", "2026121408300", "202612140830050", "2026-12-14 08:3", "20261314083005",
                          "20260230083005", "20261214250000", "20261214086000", "2026121408300x", "20250229000000"})
    EXPECT_FALSE(client::ParseServerTime(bad, &t)) << bad;
  // 2024 is a leap year, so the same day that is refused for 2025 above is accepted here.
  EXPECT_TRUE(client::ParseServerTime("20240229000000", &t));
}

// An empty message means the candidate may enter. Both limits are inclusive: with a start at 08:00
// and 15 minutes allowed, 08:15:00 still enters and 08:15:01 does not, and a slot ending at 11:30
// is over from 11:30:01. A missing or cut-off server time is refused with its own message instead
// of being let through.
TEST(AdmissionTimeTest, SlotOverAndLatestEntry) {
  auto candidate = Candidate("2026-12-14", "08:00");
  struct Case {
    EnvRuleInfo settings;
    EnvRuleEntry slot;
    const char* now;
    std::string message;
  } cases[] = {
      {Settings('0', '1'), Slot(11, 30), "20261214113000", ""},  // ends exactly now
      {Settings('0', '1'), Slot(11, 30), "20261214113001", "当前场次时间已过。拒绝登录。"},
      {Settings('0', '1'), Slot(11, 30), "20261215000000", "当前场次时间已过。拒绝登录。"},
      {Settings('0', '1', 15), Slot(11, 30), "20261214081500", ""},  // 900 s after the start
      {Settings('0', '1', 15), Slot(11, 30), "20261214081501", "最晚入场时间已过。拒绝登录。"},
      {Settings('0', '1', 15), Slot(11, 30), "20261214070000", ""},  // early
      {Settings('0', '0', 15), Slot(11, 30), "20261214110000", ""},  // scene byte '0': start offset 0
      {Settings('0', '1', 0), Slot(11, 30), "20261214110000", ""},   // no limit
      {Settings('0', '1'), Slot(11, 30), "", std::string(client::kNoServerTime)},
      {Settings('0', '1'), Slot(11, 30), "2026121411300", std::string(client::kNoServerTime)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(client::RefuseByTime(c.settings, candidate, c.slot, c.now), c.message) << c.now;
  // The count is positive before the start and negative after it: 07:59:59 is 1 second early, and
  // 08:15:01 is 15 * 60 + 1 = 901 seconds late.
  EXPECT_EQ(client::SecondsUntilStart(Settings('0', '1'), candidate, "20261214075959"), 1);
  EXPECT_EQ(client::SecondsUntilStart(Settings('0', '1'), candidate, "20261214081501"), -901);
  // With scene byte '0' the answer is 0 even without a server time. With '1' the time is needed,
  // and an empty one gives -1.
  EXPECT_EQ(client::SecondsUntilStart(Settings('0', '0'), candidate, ""), 0);
  EXPECT_EQ(client::SecondsUntilStart(Settings('0', '1'), candidate, ""), -1);
}

// The end is the smaller of now plus the exam length and the slot's end, as HH:MM. From 22:00 a
// length of 180 minutes would run to 01:00 the next day, so the slot end 23:59 wins; a length of 0
// ends at once.
TEST(AdmissionTimeTest, EndTimeIsTheEarlierOfLengthAndSlotEnd) {
  struct Case {
    const char* now;
    EnvRuleEntry slot;
    int lengthMinutes;
    const char* end;
  } cases[] = {
      {"20261214090000", Slot(9, 30), 90, "09:30"},   // the slot ends 30 minutes from now
      {"20261214090000", Slot(11, 0), 90, "10:30"},   // 120 minutes left: now + 90
      {"20261214090000", Slot(10, 30), 90, "10:30"},  // both at once
      {"20261214090040", Slot(23, 59), 90, "10:30"},  // seconds are dropped, not rounded
      {"20261214220000", Slot(23, 59), 180, "23:59"},
      {"20261214090000", Slot(23, 59), 0, "09:00"},
      {"20261214090000", Slot(8, 0), 90, "08:00"},    // a slot already over keeps its end
  };
  for (const Case& c : cases) {
    platform::time::LocalTime now;
    ASSERT_TRUE(client::ParseServerTime(c.now, &now));
    EXPECT_EQ(client::ExamEndTime(now, c.slot, c.lengthMinutes), c.end) << c.now << " " << c.lengthMinutes;
  }
}

TEST(AdmissionPaperTest, PaperNumberByDistribution) {
  int next = 0;
  std::vector<int> values;
  // Hands out the listed values in turn and starts over at the end, so a function that draws again
  // until a number fits cannot run off the list. The counter next then tells how many draws were
  // made.
  auto random = [&] { return values[next++ % values.size()]; };
  std::string message;
  auto candidate = Candidate("2026-12-14", "08:00", 12);

  // With highest 5 a draw r becomes |r| mod 5 + 1, so these values give 1, 3, 4, 3 and 5. Only the
  // last lies in the range 5..5, yet all ten calls have to return 5. The negative and the largest
  // int check that the sign and the size of a draw do no harm.
  values = {0, 7, -3, 2147483647, 4};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(client::ChoosePaperNumber(Settings('0', '1'), candidate, Slot(11, 30, 5, 5), 0, random, &message), 5);
  // Draws below the lowest are drawn again: 0 → 1, 1 → 2, 6 → 7.
  values = {0, 1, 6};
  // The counter goes back to 0 because the list has changed and the number of draws is checked
  // below.
  next = 0;
  EXPECT_EQ(client::ChoosePaperNumber(Settings('0', '1'), candidate, Slot(11, 30, 7, 9), 0, random, &message), 7);
  // Two draws were thrown away and the third was taken, so no draw is made beyond the first that
  // fits.
  EXPECT_EQ(next, 3);
  values = {-4};  // |r| mod highest + 1
  // 4 mod 9 is 4, plus 1 is 5.
  EXPECT_EQ(client::ChoosePaperNumber(Settings('0', '1'), candidate, Slot(11, 30, 1, 9), 0, random, &message), 5);

  // Lowest above highest, lowest 0 and highest 0 have to be refused before a draw. In 6..5 no draw
  // could reach the lowest and the redrawing would not end, and a highest of 0 would be a division
  // by zero. The message is cleared on each pass so that every range has to set it itself.
  for (auto slot : {Slot(11, 30, 6, 5), Slot(11, 30, 0, 5), Slot(11, 30, 1, 0)}) {
    message.clear();
    EXPECT_EQ(client::ChoosePaperNumber(Settings('0', '1'), candidate, slot, 0, random, &message), -1);
    EXPECT_EQ(message, "随机试卷号随机范围设置异常");
  }
  // With the mock setting on, distribution '0' takes the number passed in, 3, instead of drawing
  // one.
  EXPECT_EQ(client::ChoosePaperNumber(Settings('0', '1', 0, 1), candidate, Slot(11, 30), 3, random, &message), 3);
  // Distribution '1' takes the candidate's own TestID, 12, and the mock setting does not change
  // that.
  EXPECT_EQ(client::ChoosePaperNumber(Settings('1', '1', 0, 1), candidate, Slot(11, 30), 3, random, &message), 12);
  message.clear();
  EXPECT_EQ(client::ChoosePaperNumber(Settings('2', '1'), candidate, Slot(11, 30), 3, random, &message), -1);
  EXPECT_EQ(message, "未知的试卷分发模式。请检查数据库数据有效。");
}

// A bare drive is refused with and without its backslash, and keep.txt shows that the refusal
// comes before anything is removed. A folder is accepted with a trailing backslash, which is how
// the admission context spells the paper folder.
TEST(AdmissionFolderTest, DeleteFolderTreeNeverADrive) {
  // The root lives to the end of the test, and the D: paths below lead into it, as the checks
  // through root.drive('d') show.
  velmora::test::TempRoot root;
  velmora::test::WriteFile(root.drive('d') / "EXAM" / "sub" / "a.txt", "a");
  velmora::test::WriteFile(root.drive('d') / "keep.txt", "k");
  EXPECT_FALSE(client::DeleteFolderTree("D:\\"));
  EXPECT_FALSE(client::DeleteFolderTree("D:"));
  EXPECT_TRUE(std::filesystem::exists(root.drive('d') / "keep.txt"));
  EXPECT_TRUE(client::DeleteFolderTree("D:\\EXAM\\"));
  EXPECT_FALSE(std::filesystem::exists(root.drive('d') / "EXAM"));
  EXPECT_TRUE(std::filesystem::exists(root.drive('d') / "keep.txt"));
  EXPECT_FALSE(client::DeleteFolderTree("D:\\EXAM"));  // nothing left to remove
}

// The drive share C$ is in the list too: a name ending in $ gets no exemption.
TEST(AdmissionSharesTest, EveryShareIsDeleted) {
  client::SimulatedShares shares({"EXAM", "C$", "PRINT"});
  client::DeleteAllShares(shares);
  EXPECT_TRUE(shares.List().empty());
}

// Every failure has to leave the clock alone, which is why one recorder serves all the bad rows
// and is checked to be empty before the good row is tried.
TEST(AdmissionClockTest, ClockFromTheSystemStateRow) {
  velmora::test::ExamSiteTestDb site;
  std::string why;
  if (!site.Create("velmora_clock", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
  client::db::ExamSiteConnection connection;
  ASSERT_TRUE(client::test::Connect(site, connection, &why)) << why;

  client::RecordingClockSetter clock;
  EXPECT_FALSE(client::SetClockFromServer(connection.handle(), clock));  // no row
  for (const char* bad : {"garbage", "2026-12-14 08:30", "20261399000000"}) {
    // The old row is deleted in the same call, so the table holds just the text under test.
    ASSERT_TRUE(site.Sql(std::string("delete from systemstate; insert into systemstate values ('002', '") + bad + "')"));
    EXPECT_FALSE(client::SetClockFromServer(connection.handle(), clock)) << bad;
  }
  EXPECT_TRUE(clock.times().empty());
  // The '001' row holds a well-formed time from 2000. Getting 2026 below proves that the row is
  // chosen by its key '002' and not by its position.
  ASSERT_TRUE(site.Sql("delete from systemstate; insert into systemstate values ('001', '20000101000000'), "
                       "('002', '20261214083005')"));
  EXPECT_TRUE(client::SetClockFromServer(connection.handle(), clock));
  auto times = clock.times();
  ASSERT_EQ(times.size(), 2u);  // set twice in a row
  EXPECT_EQ(times[0].year, 2026);
  EXPECT_EQ(times[0].day, 14);
  EXPECT_EQ(times[0].hour, 8);
  EXPECT_EQ(times[0].second, 5);
  EXPECT_FALSE(client::SetClockFromServer(nullptr, clock));
}

// Stands in for the screen side of an admission. It records the messages and counts the photo and
// paper requests, while photoResult and localPaper let a test decide what the host answers.
struct FakeHost : client::AdmissionHost {
  void ShowLoginMessage(const std::string& text) override { messages.push_back(text); }
  bool RequestPhoto() override {
    ++photos;
    return photoResult;
  }
  bool ShowPaper() override {
    ++papers;
    return true;
  }
  bool CheckLocalPaper() override { return localPaper; }
  // 4 differs from the paper numbers 3 and 12 that the tests expect, so a number taken from the
  // list would show up.
  int ListChoice() override { return 4; }
  std::vector<std::string> messages;
  int photos = 0, papers = 0;
  bool photoResult = true, localPaper = false;
};

// Each test starts with one candidate row, a filled login state and two shares, but with no
// systemstate row. A test that needs the server time has to insert it.
class AdmissionFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_admit", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(client::test::Connect(site_, connection_, &why)) << why;
    // ProNum starts at 5, so a reset to 0 can be told from a row nobody touched.
    ASSERT_TRUE(site_.Sql("insert into studentinfo set testflag='T1', ExamineeID='1001', CurrCode=2, Code=0, ProNum=5"));
    login_.settings = Settings('0', '1', 15);
    login_.candidate = Candidate("2026-12-14", "08:00", 12);
    // The flag and the ID repeat those of the inserted row, so that database statements for this
    // candidate find it.
    std::strcpy(login_.candidate.testflag, "T1");
    std::strcpy(login_.candidate.ExamineeID, "1001");
    // A range of one number makes the random paper number certain: 3.
    login_.slot = Slot(11, 30, 3, 3);
    context_.connection = &connection_;
    context_.clock = &clock_;
    context_.shares = &shares_;
    context_.login = &login_;
    context_.paperFolder = "D:\\EXAM\\";
  }

  // Members are destroyed in reverse order, so the connection goes before its database and the
  // temporary root goes last. context_ only points at the members above it and has to stay below
  // them.
  velmora::test::TempRoot root_;
  velmora::test::ExamSiteTestDb site_;
  client::db::ExamSiteConnection connection_;
  client::RecordingClockSetter clock_;
  client::SimulatedShares shares_{{"EXAM", "D$"}};
  client::LoginState login_;
  client::AdmissionContext context_;
  FakeHost host_;
};

// One run of admissions in which the shares, the clock record and the folder carry over from step
// to step, so the order of the blocks matters.
TEST_F(AdmissionFlowTest, NewCandidate) {
  // No server time: -1 without a message.
  EXPECT_EQ(client::AdmitNewCandidate(context_, host_), -1);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(host_.photos, 0);

  ASSERT_TRUE(site_.Sql("insert into systemstate values ('002', '20261214113001')"));
  EXPECT_EQ(client::AdmitNewCandidate(context_, host_), -1);
  EXPECT_EQ(host_.messages, std::vector<std::string>{"当前场次时间已过。拒绝登录。"});
  // Both shares are still there because the time check comes before the clean-up. A refused
  // candidate changes nothing on the machine but its clock.
  EXPECT_EQ(shares_.List().size(), 2u);  // nothing else happened

  velmora::test::WriteFile(root_.drive('d') / "EXAM" / "old" / "KSSJ.TTS", "x");
  host_.messages.clear();
  // 08:15:00 is exactly 15 minutes after the start, the last second that is let in.
  ASSERT_TRUE(site_.Sql("update systemstate set value='20261214081500'"));
  EXPECT_EQ(client::AdmitNewCandidate(context_, host_), 0);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(host_.photos, 1);
  EXPECT_EQ(context_.paperNumber, 3);  // the random range 3..3
  EXPECT_TRUE(shares_.List().empty());
  EXPECT_FALSE(std::filesystem::exists(root_.drive('d') / "EXAM"));
  // The first call found no time and set nothing. The second and third set the clock twice each,
  // so index 2 is the first setting of the third call, at 08:15.
  ASSERT_EQ(clock_.times().size(), 4u);  // twice for each admission with a time
  EXPECT_EQ(clock_.times()[2].minute, 15);

  // A failed photo request ends the admission without a message of its own: the list checked at
  // the end holds only the text about the latest entry.
  host_.photoResult = false;
  EXPECT_EQ(client::AdmitNewCandidate(context_, host_), -1);
  ASSERT_TRUE(site_.Sql("update systemstate set value='20261214081501'"));
  EXPECT_EQ(client::AdmitNewCandidate(context_, host_), -1);
  EXPECT_EQ(host_.messages, std::vector<std::string>{"最晚入场时间已过。拒绝登录。"});
}

// A new candidate starts only where nothing of the last candidate's stays,
// however deep the last one's folders went; an empty folder that cannot
// itself go (a mount point) is no leftover. What stays stops the login.
// The moved candidate's photo request follows the same table.
TEST_F(AdmissionFlowTest, NewCandidateStartsOnlyWhereNothingOfTheLastCandidateStays) {
  ASSERT_TRUE(site_.Sql("insert into systemstate values ('002', '20261214081500')"));
  const std::filesystem::path exam = root_.drive('d') / "EXAM";
  for (const auto& c : client::test::ExamFolderCases()) {
    SCOPED_TRACE(c.label);
    host_.messages.clear();
    host_.photos = 0;
    std::string why;
    // What c.leave returns keeps the leftover's condition in force for as long as it is held. A
    // null means that this machine cannot produce the case, which is then printed and passed over
    // rather than failed.
    std::shared_ptr<void> hold = c.leave(exam, &why);
    if (!hold) {
      std::printf("case not made here: %s: %s\n", c.label, why.c_str());
      continue;
    }
    const int32_t result = client::AdmitNewCandidate(context_, host_);
    if (c.cleared) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(host_.messages.empty());
      EXPECT_EQ(host_.photos, 1);
      EXPECT_TRUE(!std::filesystem::exists(exam) || std::filesystem::is_empty(exam));
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(host_.messages, std::vector<std::string>{"无法清理残余的考生工作目录，请重新启动，手动清除后重试。CODE:1"});
      EXPECT_EQ(host_.photos, 0);  // no paper asked for
      EXPECT_TRUE(std::filesystem::exists(exam));
    }
    // Let go first, since whatever kept the admission from clearing the folder could stop
    // remove_all as well, and the next case needs a fresh start.
    hold.reset();
    std::filesystem::remove_all(exam);
  }
}

// The last candidate left a tree 3,000 folders deep (paths past 4,096
// bytes), with files on the way: the login's lock check and clean-up go
// through it in time, on the thread that logs in, and the new candidate
// starts on an empty folder.
TEST_F(AdmissionFlowTest, ANewCandidateIsAdmittedInTimeAfterATreeDeeperThanAPathCanName) {
  ASSERT_TRUE(site_.Sql("insert into systemstate values ('002', '20261214081500')"));
  const std::filesystem::path exam = root_.drive('d') / "EXAM";
  // Files are made relative to the open folder, because at such a depth the full path is too long
  // for a system call. Only levels divisible by 100 get one.
  ASSERT_TRUE(velmora::test::MakeDeepChain(exam / "deep", 3000, "the last candidate's", [](int fd, int level) {
    if (level % 100 != 0) return;
    const int file = openat(fd, "left.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
  }));
  // Starts as a refusal, so an admission that never ran cannot pass for a success.
  int32_t result = -1;
  velmora::test::EndsWithin("the admission after 3,000 levels", [&] { result = client::AdmitNewCandidate(context_, host_); });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(host_.photos, 1);
  EXPECT_TRUE(!std::filesystem::exists(exam) || std::filesystem::is_empty(exam));
  // The checks above do not end the test when they fail, so this line is still reached and takes
  // away a tree that the admission left behind.
  velmora::test::RemoveDeepChain(exam / "deep");
}

// The candidate's Code decides the path: 0 is refused, 2 resumes on this machine, and 3 goes on as
// a moved candidate. The result is -1 for a refusal, 1 for a resumed paper and 0 for a moved
// candidate. There is no systemstate row here, so none of these paths depends on the server time.
TEST_F(AdmissionFlowTest, CandidateInTheExam) {
  EXPECT_EQ(client::AdmitCandidateInExam(context_, host_), -1);
  EXPECT_EQ(host_.messages, std::vector<std::string>{"考生正在考试中。重新登陆需监考机进行“异常处理”。"});

  login_.candidate.Code = 2;
  host_.messages.clear();
  EXPECT_EQ(client::AdmitCandidateInExam(context_, host_), -1);
  EXPECT_EQ(host_.messages, std::vector<std::string>{"无法进行断电续考。重新登录失败。原因是本地已不存在考生试卷。"});
  // The flag is set even though the resume failed for want of a local paper, so it tells the path
  // taken and not its success.
  EXPECT_TRUE(context_.resume);
  host_.localPaper = true;
  EXPECT_EQ(client::AdmitCandidateInExam(context_, host_), 1);
  EXPECT_EQ(host_.papers, 1);
  // The 5 from the set-up has become 0 in the database.
  EXPECT_EQ(site_.Rows("select ProNum from studentinfo"), "0\n");

  // The same context is used again, so this also shows that the resume flag of the call before is
  // cleared. The paper number is the candidate's TestID, with no draw from the slot's range.
  login_.candidate.Code = 3;
  EXPECT_EQ(client::AdmitCandidateInExam(context_, host_), 0);
  EXPECT_FALSE(context_.resume);
  EXPECT_TRUE(context_.moved);
  EXPECT_EQ(context_.paperNumber, 12);
  EXPECT_EQ(host_.photos, 1);
}

}  // namespace
