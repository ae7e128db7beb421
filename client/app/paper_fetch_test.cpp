// The paper fetch steps on a paper packed by Squale from a fixture folder:
// the worker unpacks it and reports by message, the unpacked folder equals
// the source (diff -r), the header is stamped and checked, the backup is a
// copy; bad archives and papers of another test or candidate.
#include "client/app/paper_fetch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include "helpers/squale/planted_links_testutil.h"
#include "helpers/squale/squale.h"
#include "platform/module/module.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace client::paper {
namespace {

// The value itself is not used; its initializer calls UseQtApp at program start, ahead of the
// fixtures that need Qt events.
static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
constexpr int kKey = 0x4D;

// Mirrors the layout CheckLocalPaper reads: 1128 bytes with the text from byte 40. The 11
// characters of "  paper-07 " fill bytes 40 to 50 and zeros follow.
std::string TempTts(const std::string& check) {
  std::string block(1128, '\0');
  block.replace(40, check.size(), check);
  return block;
}

// Each test starts with a packed archive in the exam folder and the unpacked original under SRC to
// compare with. The unpack result comes back as a posted message, which the attached handler
// collects in results_.
class PaperFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velmora::test::PaperDescription p;
    p.candidateId = "0000";
    p.categories.push_back({"单项选择题", 0, 0, "2", {}});
    velmora::test::PaperQuestion q;
    q.text = "question";
    q.tag = "DX1";
    q.standard = "A";
    p.categories[0].questions.push_back(q);
    // Blanks and small letters here against PAPER-07 in the context make the check depend on
    // trimming and on ignoring case.
    p.files.push_back({"Temp.TTS", TempTts("  paper-07 ")});
    p.files.push_back({"Word\\a.txt", "some words"});
    p.files.push_back({"Word\\m.txt", helpers::kMemberBytes});
    // An empty folder has no file to carry it, so the later folder comparison shows whether the
    // archive restores it.
    p.folders.push_back("empty");
    source_ = root_.drive('D') / "SRC" / "SUBTEST.0012";
    std::string error;
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // half-built folder.
    ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, source_, &error)) << error;
    // The exam folder must exist before the archive is packed into it.
    std::filesystem::create_directories(root_.drive('D') / "EXAM" / "KS");
    platform::module::Library squale("Squale.dll");
    auto pack = squale.Function<HlCompressFunction>("HlCompress");
    ASSERT_TRUE(pack);
    ASSERT_TRUE(pack("D:\\SRC\\SUBTEST.0012", "D:\\EXAM\\KS\\SUBTEST.0012.HLC", 0));
    target_.setObjectName("login");
    handle_ = platform::ui::MessageBus::Attach(&target_, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
      if (id == kUnpackDone) results_.push_back(static_cast<int>(w));
      return platform::ui::LParam(1);
    });
    context_.paperFolder = "D:\\EXAM\\KS\\";
    context_.key = kKey;
    // The surrounding blanks must not reach the header, which is expected to hold 2014A0001.
    context_.examineeId = " 2014A0001 ";
    context_.testflag = "T2014";
    context_.paperCheckText = "PAPER-07";
    context_.paperNumber = 12;
  }
  // The handler holds a pointer to this fixture, so it is detached before the fixture goes away.
  void TearDown() override { platform::ui::MessageBus::Detach(handle_); }

  // Runs the real worker and handles Qt events until its message arrives, since a posted message
  // is delivered only when this thread processes events. If none arrives the result is -1, which
  // is not one of the unpack codes. The worker's destructor joins the thread on return.
  int Unpack(const std::string& archive) {
    CPaperUnpackWorker worker;
    EXPECT_TRUE(worker.Start(archive, "D:\\EXAM\\KS\\", handle_));
    EXPECT_TRUE(velmora::test::WaitFor([this] {
      QCoreApplication::processEvents();
      return !results_.empty();
    }));
    return results_.empty() ? -1 : results_.back();
  }
  std::filesystem::path Exam() { return root_.drive('D') / "EXAM" / "KS"; }

  velmora::test::TempRoot root_;
  std::filesystem::path source_;
  QObject target_;
  platform::ui::WindowHandle handle_ = 0;
  std::vector<int> results_;
  PaperContext context_;
};

TEST_F(PaperFetchTest, UnpacksChecksAndBacksUpThePaper) {
  ASSERT_EQ(Unpack(PaperArchiveName("D:\\EXAM\\KS", 12, 3, 1)), kUnpacked);
  // The archive lies in the folder it is unpacked into, so it must be gone or the folder
  // comparison below would report an extra file.
  EXPECT_FALSE(std::filesystem::exists(Exam() / "SUBTEST.0012.HLC"));
  EXPECT_EQ(velmora::test::Run({"diff", "-r", source_.string(), Exam().string()}), 0);
  EXPECT_EQ(velmora::test::Run({"cmp", (source_ / "KSSJ.TTS").string(), (Exam() / "KSSJ.TTS").string()}), 0);

  // No shuffle function is set in the context, so this run only stamps, checks and backs up.
  ProcessOutcome outcome = ProcessUnpackedPaper(kUnpacked, context_);
  EXPECT_EQ(outcome.next, ProcessOutcome::kGoOn) << outcome.message;
  foundation::KSHEAD head{};
  ASSERT_TRUE(ReadKsHead("D:\\EXAM\\KS", kKey, &head));
  EXPECT_STREQ(head.candidateId, "2014A0001");
  EXPECT_STREQ(head.examFlag, "T2014");
  EXPECT_EQ(head.paperNumber, 12);
  // The backup is the stamped paper.
  EXPECT_EQ(velmora::test::Run({"diff", "-r", Exam().string(), (root_.drive('D') / "HLBACKUP" / "KS").string()}), 0);
}

// A candidate's link or hard link where a paper's member lands is replaced
// by the member, or the unpack fails; nothing outside changes, as root and
// as the ordinary user.
TEST_F(PaperFetchTest, ALinkWhereAMemberLandsIsReplacedOrRefusedAndNothingOutsideChanges) {
  namespace sfs = std::filesystem;
  const sfs::path outside = root_.drive('D') / "outside", master = root_.drive('D') / "master.HLC";
  // Each round empties the exam folder and an unpack removes its archive, so a copy is kept
  // outside to start every round afresh.
  sfs::copy_file(Exam() / "SUBTEST.0012.HLC", master);
  // The first pass runs as the current user. The second repeats each case without root's rights,
  // which is possible only when the test itself runs as root.
  for (const bool ordinary : {false, true}) {
    if (ordinary && geteuid() != 0) continue;  // this user already is the ordinary one
    for (const auto& c : helpers::PlantedLinks()) {
      SCOPED_TRACE(std::string(c.label) + (ordinary ? ", as nobody" : ""));
      sfs::remove_all(Exam());
      sfs::remove_all(outside);
      sfs::create_directories(Exam());
      sfs::copy_file(master, Exam() / "SUBTEST.0012.HLC");
      helpers::MakeOutside(outside);
      c.plant(Exam() / "Word", outside);
      // The code is returned as text so that the direct call and the call through AsOrdinaryUser
      // give the same type.
      const auto unpack = [&]() -> std::string {
        return std::to_string(UnpackPaper("D:\\EXAM\\KS\\SUBTEST.0012.HLC", "D:\\EXAM\\KS\\"));
      };
      const std::string result = ordinary ? velmora::test::AsOrdinaryUser(root_.root(), unpack) : unpack();
      // Replacing the link and refusing the archive are both accepted. CheckPlanted is told which
      // one happened, and an empty answer from it means nothing was wrong.
      ASSERT_TRUE(result == std::to_string(kUnpacked) || result == std::to_string(kUnpackFailed)) << result;
      EXPECT_EQ(helpers::CheckPlanted(c, Exam() / "Word", outside, result == std::to_string(kUnpacked)), "");
    }
  }
}

TEST_F(PaperFetchTest, ArchiveNames) {
  // The folder is given without and then with a closing backslash, and both names must contain
  // exactly one.
  EXPECT_EQ(PaperArchiveName("D:\\EXAM\\KS", 12, 3, 2), "D:\\EXAM\\KS\\00120003.HLC");
  EXPECT_EQ(PaperArchiveName("D:\\EXAM\\KS\\", 12, 3, 1), "D:\\EXAM\\KS\\SUBTEST.0012.HLC");
  EXPECT_EQ(BackupFolderOf("D:\\EXAM\\KS\\"), "D:\\HLBACKUP\\KS");
  // EXAM is replaced wherever it occurs, also inside a longer folder name, so EXAMS becomes
  // HLBACKUPS.
  EXPECT_EQ(BackupFolderOf("C:\\EXAMS\\EXAM"), "C:\\HLBACKUPS\\HLBACKUP");
}

TEST_F(PaperFetchTest, BadArchivesStayWithTheirMessage) {
  EXPECT_EQ(Unpack("D:\\EXAM\\KS\\SUBTEST.0099.HLC"), kUnpackFailed);  // never arrived
  std::filesystem::rename(Exam() / "SUBTEST.0012.HLC", Exam() / "SUBTEST.0013.HLC");
  EXPECT_EQ(Unpack("D:\\EXAM\\KS\\SUBTEST.0013.HLC"), kUnpackFailed);  // packed under another name
  ProcessOutcome outcome = ProcessUnpackedPaper(kUnpackFailed, context_);
  // A failed unpack returns before any step touches the folder, and the login stays where it is.
  EXPECT_EQ(outcome.next, ProcessOutcome::kStay);
  EXPECT_EQ(outcome.message, "无法展开试卷。请确认硬盘写权限。本地考试工作目录夹被独占，请手动删除EF");
  EXPECT_STREQ(UnpackFailureMessage(kNoSquale), "无法展开试卷。LF");
  // A number outside the enum falls through to the default text.
  EXPECT_STREQ(UnpackFailureMessage(7), "Unknow Unpack Error.");
}

TEST_F(PaperFetchTest, PapersOfAnotherTestRestartWithoutAMessage) {
  ASSERT_EQ(Unpack(PaperArchiveName("D:\\EXAM\\KS", 12, 0, 1)), kUnpacked);
  PaperContext other = context_;
  other.paperCheckText = "paper-08";
  // Without a shuffle function the steps can be repeated on the same folder, so the outcome and
  // its message are fetched by separate calls.
  EXPECT_EQ(ProcessUnpackedPaper(kUnpacked, other).next, ProcessOutcome::kRestart);
  EXPECT_EQ(ProcessUnpackedPaper(kUnpacked, other).message, "");
  // The header holds the last 19 characters of a 20-character testflag,
  // and the check compares those: the login goes on.
  PaperContext longFlag = context_;
  // The flag has 20 characters, one more than the header keeps, so its leading A is dropped on
  // both sides of the comparison.
  longFlag.testflag = "ABCDEFGHIJ0123456789";
  EXPECT_EQ(ProcessUnpackedPaper(kUnpacked, longFlag).next, ProcessOutcome::kGoOn);
  EXPECT_TRUE(CheckLocalPaper("D:\\EXAM\\KS", kKey, "2014a0001", "abcdefghij0123456789", "paper-07"));
  // The flag and paper text match here, so the candidate number alone causes the refusal.
  EXPECT_FALSE(CheckLocalPaper("D:\\EXAM\\KS", kKey, "2014A0002", "ABCDEFGHIJ0123456789", "paper-07"));
  // The file is opened only if it exists, so without Temp.TTS the check fails and the login
  // restarts.
  std::filesystem::remove(Exam() / "Temp.TTS");
  EXPECT_EQ(ProcessUnpackedPaper(kUnpacked, context_).next, ProcessOutcome::kRestart);
  PaperContext shuffle = context_;
  // The shuffle comes before the header and the check, so its message appears although Temp.TTS is
  // already gone.
  shuffle.shuffleChoices = [] { return false; };
  EXPECT_EQ(ProcessUnpackedPaper(kUnpacked, shuffle).message, "无法进行试卷处理。请检查考试设置正确性。重新登录。");
}

}  // namespace
}  // namespace client::paper
