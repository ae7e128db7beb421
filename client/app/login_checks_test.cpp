// The login checks against a real MariaDB exam-site database, with the mysql
// client as the independent writer and reader of the rows.
#include "client/app/login_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/db/exam_site_connection.h"
#include "client/db/exam_site_db.h"
#include "client/app/login_testutil.h"
#include "client/db/site_account_testutil.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/testkit/tcp_relay.h"

namespace {

using client::LoginInput;
using client::LoginRoute;
using client::LoginState;

// Stands in for the dialogs and records what each was given. By default both confirmations answer
// 1 and the Internet is out of reach, so a test sets only the answer it is about.
struct FakeUi : client::LoginUi {
  void ShowLoginMessage(const std::string& text) override { messages.push_back(text); }
  void ShowSystemMessage(const std::string& text) override { system.push_back(text); }
  int RunLoginConfirm(const EnvRuleInfo&, const StudentInfoRecord& candidate, const ElectModRecord& module,
                      const std::string& notice) override {
    confirmed.push_back(candidate.ExamineeID);
    seenNotice = notice;
    seenModule = module.ElectModText3;
    return confirmResult;
  }
  int RunConfirmText(const std::string& notice) override {
    texts.push_back(notice);
    return textResult;
  }
  bool InternetReachable() override {
    ++probes;
    return internet;
  }
  // messages holds the refusals, system the database error texts, confirmed the ticket numbers
  // shown for confirmation, and texts the notices of the second dialog.
  std::vector<std::string> messages, system, confirmed, texts;
  std::string seenNotice, seenModule;
  int confirmResult = 1, textResult = 1, probes = 0;
  bool internet = false;
};

using client::test::Sets;

// Each test gets its own site with scene '1' and candidate 1001. state_ and ui_ carry over between
// logins within a test, so tests clear the messages before they count them again.
class LoginChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_login", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(client::test::Connect(site_, connection_, &why)) << why;
    // The last value is the State column. With 1 this scene is the active one, which modes without
    // an own slot need in order to get through.
    ASSERT_TRUE(site_.Sql("insert into sceneno values ('T1','1',2026,12,14,0,0,11,30,5,9,1)"));
    AddStudent("1001", "ExamineeName='LI', CurrCode=0");
  }

  void AddStudent(const std::string& id, const std::string& values) {
    ASSERT_TRUE(site_.Sql("insert into studentinfo set testflag='T1', ExamineeID='" + id + "', " + values));
  }

  // Loads the settings row as the login does at opening.
  void Settings(const std::string& sets, int mock = 0, int modules = 1) {
    // The old row goes first, so a test may call this repeatedly and still have one settings row.
    // The four backslashes become two in the C++ string and one in the database.
    ASSERT_TRUE(site_.Sql("delete from testenvset; insert into testenvset set ExamID='T1', PaperFolder='D:\\\\EXAM',"
                          " examnotice='NOTICE', TestSets='" + sets + "', EnvValue6=" + std::to_string(mock) +
                          ", EnvValue21=" + std::to_string(modules)));
    client::db::CExamSiteDb db;
    db.AttachConnection(connection_.handle());
    ASSERT_TRUE(db.LoadTestEnvSet(&state_.settings)) << db.GetLastErrorText();
    std::string message;
    // The message is dropped; an invalid pair of bytes would show up later as kMsgIncomplete,
    // because RunLoginChecks refuses mode -1.
    state_.mode = client::GetLoginMode(state_.settings, &message);
  }

  LoginRoute Login(LoginInput input) { return client::RunLoginChecks(connection_.handle(), input, &state_, ui_); }

  // Gives the message only if there is exactly one. Otherwise the text, such as "<2 messages>",
  // fails the comparison and tells how many there were.
  std::string Only() const { return ui_.messages.size() == 1 ? ui_.messages[0] : "<" + std::to_string(ui_.messages.size()) + " messages>"; }

  velmora::test::ExamSiteTestDb site_;
  client::db::ExamSiteConnection connection_;
  LoginState state_;
  FakeUi ui_;
};

// A ticket typed while the database cannot be reached (its cable pulled)
// is told so, not that it does not exist, in the name-list and in the
// self-registration mode; once the database answers again, the same
// connection finds or registers the candidate.
TEST_F(LoginChecksTest, ATicketTypedWhileTheDatabaseIsOutOfReachIsNoWrongTicket) {
  struct Case {
    std::string sets;
    LoginInput input;
  } cases[] = {{Sets({{7, '1'}, {12, '0'}}), {"1001"}}, {Sets({{7, '0'}}), {"2002", "WANG"}}};
  // The first case runs NameListChecks for the existing candidate, the second SelfRegistration for
  // a ticket that is not yet in the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets);
    Settings(c.sets);
    velmora::test::TcpRelay relay(static_cast<int>(site_.port()));
    ASSERT_GT(relay.port(), 0);
    client::db::ExamSiteAccount account = client::test::SiteAccount(site_);
    account.port = static_cast<unsigned>(relay.port());
    client::db::ExamSiteConnection through;
    std::string error;
    ASSERT_TRUE(through.Open("127.0.0.1", site_.database(), account, &error)) << error;
    // Cut only after Open has succeeded, so the failure hits the first statement of the login and
    // not the connecting. The fixture's own connection does not go through the relay.
    relay.Cut();
    ui_ = FakeUi();
    EXPECT_EQ(client::RunLoginChecks(through.handle(), c.input, &state_, ui_), LoginRoute::kRefused);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{client::kMsgSiteUnreachable});
    ASSERT_TRUE(relay.Mend());
    ui_ = FakeUi();
    // The same handle is used again without a new Open, so the connection has to recover by itself
    // once the relay is mended.
    EXPECT_EQ(client::RunLoginChecks(through.handle(), c.input, &state_, ui_), LoginRoute::kNewCandidate);
    EXPECT_TRUE(ui_.messages.empty()) << Only();
    EXPECT_EQ(ui_.confirmed, std::vector<std::string>{c.input.ticket});
  }
}

TEST(LoginModeTest, ModesFromTheNameListAndMethodBytes) {
  // Two rows fix the order of the checks: '0' with '7' is mode 2 although 7 is no known method,
  // and '2' with '0' reports the name list although the method is valid.
  struct Case {
    char nameList, method;
    int mode;
    const char* message;
  } cases[] = {
      {'1', '0', 0, ""}, {'1', '1', 1, ""}, {'0', '7', 2, ""}, {'1', '3', 3, ""},
      {'1', '2', -1, client::kMsgUnknownMethod}, {'2', '0', -1, client::kMsgUnknownNameList},
  };
  for (const Case& c : cases) {
    EnvRuleInfo info{};
    std::string sets = Sets({{7, c.nameList}, {12, c.method}});
    // std::string::copy adds no terminator; the zero-initialised struct supplies the bytes after
    // the copied ones.
    sets.copy(info.TestSets, sets.size());
    std::string message;
    EXPECT_EQ(client::GetLoginMode(info, &message), c.mode) << c.nameList << c.method;
    EXPECT_EQ(message, c.message);
  }
}

TEST(LoginInputTest, OnlyDigitsLettersAndWideCharacters) {
  // The empty text passes because completeness is a separate check. The two control bytes are 8
  // and 16, and the Chinese name consists of bytes of 128 and above.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"", true},          {"0123abcXYZ", true}, {"张三", true},  {"\x08\x10", true},
               {" 1001", false},    {"1001 ", false},     {"10'01", false}, {"a\"b", false},
               {"1;drop", false},   {"a-b", false},       {"a\\b", false},  {"\t", false}};
  for (const Case& c : cases) EXPECT_EQ(client::IsAllowedInput(c.text), c.ok) << c.text;
}

TEST(LoginInputTest, DerivedPasswordIsSixDigitsAndStable) {
  std::string a = client::DeriveLoginPassword("1001", 6);
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(a, client::DeriveLoginPassword("1001", 6));
  // Shows that the ticket number enters the hash; a result that depended on the salt and length
  // alone would pass the checks above.
  EXPECT_NE(a, client::DeriveLoginPassword("1002", 6));
}

TEST_F(LoginChecksTest, TicketOnlyAdmitsANewCandidateAfterConfirmation) {
  Settings(Sets({{7, '1'}, {12, '0'}}));
  EXPECT_EQ(Login({"1001"}), LoginRoute::kNewCandidate);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(ui_.confirmed, std::vector<std::string>{"1001"});
  EXPECT_EQ(ui_.seenNotice, "NOTICE");
  // The slot comes from the active scene, because scene byte 8 is not '1' here.
  EXPECT_STREQ(state_.slot.TestCCID, "1");
  EXPECT_EQ(ui_.probes, 0);  // no Internet watch byte
}

TEST_F(LoginChecksTest, RefusalsBeforeAnyStatement) {
  Settings(Sets({{7, '1'}, {12, '0'}}));
  // The cases stop at different depths: bad characters first, even in the third field that this
  // mode does not use, then the empty ticket, and last 9999, which is well formed and fails only
  // when its row is looked up.
  struct Case {
    LoginInput input;
    const char* message;
  } cases[] = {
      {{" 1001"}, client::kMsgBadCharacters},   {{"1001 "}, client::kMsgBadCharacters},
      {{"1001' or '1'='1"}, client::kMsgBadCharacters}, {{"1001", "", "", "x\""}, client::kMsgBadCharacters},
      {{""}, client::kMsgIncomplete},           {{"9999"}, client::kMsgNoTicket},
  };
  for (const Case& c : cases) {
    ui_.messages.clear();
    EXPECT_EQ(Login(c.input), LoginRoute::kRefused) << c.input.ticket;
    EXPECT_EQ(Only(), c.message) << c.input.ticket;
  }
  EXPECT_TRUE(ui_.confirmed.empty());
}

TEST_F(LoginChecksTest, PasswordModeComparesTheDerivedDigits) {
  Settings(Sets({{7, '1'}, {12, '1'}}));
  std::string good = client::DeriveLoginPassword("1001", 6);
  // The third password changes just the last digit, adding one modulo 10 so that a 9 becomes 0 and
  // the length stays six. The second has nine characters.
  struct Case {
    std::string password;
    LoginRoute route;
  } cases[] = {
      {"", LoginRoute::kRefused},
      {good + "000", LoginRoute::kRefused},  // longer than 8: refused outright
      {good.substr(0, 5) + char('0' + (good[5] - '0' + 1) % 10), LoginRoute::kRefused},
      {good, LoginRoute::kNewCandidate},
  };
  for (const Case& c : cases) {
    ui_.messages.clear();
    EXPECT_EQ(Login({"1001", "", c.password}), c.route) << c.password;
  }
  // Speaks only for the last case, the correct password, since the loop clears the messages before
  // each login.
  EXPECT_EQ(ui_.messages.size(), 0u);
  Login({"1001", "", good + "000"});
  EXPECT_EQ(Only(), client::kMsgPasswordMismatch);
  ui_.messages.clear();
  Login({"1001"});
  EXPECT_EQ(Only(), client::kMsgIncomplete);
}

TEST_F(LoginChecksTest, NameOrIdentityNumberMode) {
  ASSERT_TRUE(site_.Sql("insert into studentinfopet set testflag='T1', ExamineeID='1001', IDNumber='11010119900101123x'"));
  Settings(Sets({{7, '1'}, {12, '3'}}));
  // The stored name is LI; both sides are upper-cased before they are compared. The same holds for
  // the identity number below, stored with a small x and typed with a capital one.
  EXPECT_EQ(Login({"1001", "li"}), LoginRoute::kNewCandidate);  // without regard to case
  EXPECT_EQ(Login({"1001", "WANG"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgNameMismatch);

  Settings(Sets({{7, '1'}, {12, '3'}, {22, '3'}}));
  ui_.messages.clear();
  EXPECT_EQ(Login({"1001", "11010119900101123X"}), LoginRoute::kNewCandidate);
  EXPECT_EQ(Login({"1001", "LI"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgIdMismatch);
  // A failing identity query shows its database text, then refuses.
  ASSERT_TRUE(site_.Sql("delete from studentinfopet"));
  // With the row gone the query fails, so two texts appear: the database error in the system box
  // and the mismatch as the login message.
  ui_.messages.clear();
  EXPECT_EQ(Login({"1001", "11010119900101123X"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgIdMismatch);
  ASSERT_EQ(ui_.system.size(), 1u);
  EXPECT_NE(ui_.system[0].find("GetIDNumberFromStudentInfoPet"), std::string::npos) << ui_.system[0];
}

TEST_F(LoginChecksTest, SelfRegistrationCreatesOrConfirmsTheCandidate) {
  Settings(Sets({{7, '0'}}));
  EXPECT_EQ(Login({"2002", "ZHAO"}), LoginRoute::kNewCandidate) << Only();
  EXPECT_EQ(site_.Rows("select ExamineeName, CurrCode from studentinfo where ExamineeID='2002'"), "ZHAO\t0\n");
  // No third field was typed, and the ticket number was stored as the identity number.
  EXPECT_EQ(site_.Rows("select IDNumber from studentinfopet where ExamineeID='2002'"), "2002\n");
  // Registering again with the same name counts as a login of the existing candidate; a different
  // name for the ticket is refused.
  EXPECT_EQ(Login({"2002", "zhao"}), LoginRoute::kNewCandidate);
  EXPECT_EQ(Login({"2002", "QIAN"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgRegisterFailed);
  ui_.messages.clear();
  EXPECT_EQ(Login({"2003"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgIncomplete);
}

TEST_F(LoginChecksTest, FinishedCandidateIsResetOnlyInAMockExam) {
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=3, TestID=4, HMark='88', ExamDate='2026-12-14' where ExamineeID='1001'"));
  Settings(Sets({{7, '1'}, {12, '0'}}), /*mock=*/0);
  EXPECT_EQ(Login({"1001"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgFinished);
  // Outside a mock exam the refusal comes from the dispatch by CurrCode, and the finished row
  // stays as it was.
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "3\n");

  // Scene byte '0': the slot columns are cleared as well.
  Settings(Sets({{7, '1'}, {12, '0'}}), /*mock=*/1);
  ui_.messages.clear();
  EXPECT_EQ(Login({"1001"}), LoginRoute::kNewCandidate) << Only();
  // The state must hold the row as read after the reset. With the old record CurrCode would still
  // be 3 and the route kRefused.
  EXPECT_EQ(state_.candidate.CurrCode, 0);
  EXPECT_EQ(site_.Rows("select CurrCode, TestID, HMark, ExamDate from studentinfo"), "0\t0\t\t\n");
}

TEST_F(LoginChecksTest, ConfirmationBackAndNoticeDialog) {
  Settings(Sets({{7, '1'}, {12, '0'}, {22, '4'}}));
  ui_.confirmResult = 2;
  EXPECT_EQ(Login({"1001"}), LoginRoute::kBack);
  // Leaving the first dialog must keep the second from opening, although byte 22 is '4' and asks
  // for it.
  EXPECT_TRUE(ui_.texts.empty());
  ui_.confirmResult = 1;
  ui_.textResult = 2;
  EXPECT_EQ(Login({"1001"}), LoginRoute::kBack);
  EXPECT_EQ(ui_.texts, std::vector<std::string>{"NOTICE"});
  ui_.textResult = 1;
  EXPECT_EQ(Login({"1001"}), LoginRoute::kNewCandidate);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(LoginChecksTest, ElectiveModuleAndSlots) {
  ASSERT_TRUE(site_.Sql("update studentinfo set EMkCode=7, TestCCID='2', ExamDate='2026-12-15' where ExamineeID='1001'"));
  // The module lookup runs only for a value above 1, so 2 switches it on. The later Settings calls
  // fall back to 1 and skip it.
  Settings(Sets({{7, '1'}, {12, '0'}}), 0, /*modules=*/2);
  EXPECT_EQ(Login({"1001"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgNoModule);
  ASSERT_TRUE(site_.Sql("insert into electmodcode values ('T1', 7, 'M7', 'WORD')"));
  ui_.messages.clear();
  EXPECT_EQ(Login({"1001"}), LoginRoute::kNewCandidate) << Only();
  EXPECT_EQ(ui_.seenModule, "WORD");

  // The candidate's own slot (scene byte '1').
  Settings(Sets({{7, '1'}, {8, '1'}, {12, '0'}}));
  // The candidate belongs to scene '2' on 15 December, while the table holds only scene '1' on the
  // 14th. The active scene must not stand in for the missing own one.
  EXPECT_EQ(Login({"1001"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgNoOwnSlot);
  // Now the own slot exists but has State 0, which gives a different refusal from a missing one.
  ASSERT_TRUE(site_.Sql("insert into sceneno values ('T1','2',2026,12,15,0,0,11,30,5,9,0)"));
  ui_.messages.clear();
  EXPECT_EQ(Login({"1001"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgSlotNotStarted);
  ASSERT_TRUE(site_.Sql("update sceneno set State=1 where TestCCID='2'"));
  EXPECT_EQ(Login({"1001"}), LoginRoute::kNewCandidate);
  EXPECT_EQ(state_.slot.Day, 15);

  // The active scene otherwise.
  Settings(Sets({{7, '1'}, {12, '0'}}));
  // Switches off both scenes, so no active one is left to find.
  ASSERT_TRUE(site_.Sql("update sceneno set State=0"));
  ui_.messages.clear();
  EXPECT_EQ(Login({"1001"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgNoActiveScene);
}

TEST_F(LoginChecksTest, InternetWatchAndDispatchByState) {
  Settings(Sets({{7, '1'}, {12, '0'}, {19, '1'}}));
  ui_.internet = true;
  EXPECT_EQ(Login({"1001"}), LoginRoute::kRefused);
  EXPECT_EQ(Only(), client::kMsgInternet);
  // The probe comes before the database checks, so a refusal here never reaches the confirmation.
  EXPECT_TRUE(ui_.confirmed.empty());
  ui_.internet = false;
  struct Case {
    int code;
    LoginRoute route;
  } cases[] = {{0, LoginRoute::kNewCandidate}, {5, LoginRoute::kNewCandidate}, {1, LoginRoute::kReady},
               {2, LoginRoute::kInExam},       {4, LoginRoute::kStopped}};
  for (const Case& c : cases) {
    ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=" + std::to_string(c.code)));
    EXPECT_EQ(Login({"1001"}), c.route) << c.code;
  }
  // One probe for the refused login and one for each of the five states: every login asks again.
  EXPECT_EQ(ui_.probes, 6);
}

}  // namespace
