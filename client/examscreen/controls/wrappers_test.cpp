// The wrappers against the registered stand-in controls: every method's
// dispatch id, argument kinds and result as the calling side fixes them,
// text references written back, placeholders when a control is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "client/examscreen/controls/feltran.h"
#include "client/examscreen/controls/hl_recode_wav.h"
#include "client/examscreen/controls/hlhl.h"
#include "client/examscreen/controls/sambric.h"
#include "client/examscreen/controls/tarnwick.h"
#include "platform/automation/error.h"
#include "platform/fs/fs.h"
#include "tests/peers/controls/control_testing.h"

namespace {

using namespace velmora::examscreen;
using platform::com::Variant;

class Wrappers : public ::testing::Test, velmora::test::WithApplication {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    // Registered in this process; the registration tests run the tool.
    for (const char* file : {"TarnwickStandin.ocx", "PernockStandin.ocx", "FeltranStandin.ocx", "SambricStandin.ocx",
                             "HLRecodeWavStandin.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  // A test may have switched to a root of its own.
  void SetUp() override {
    platform::fs::SetSystemRoot(root_->root());
    // The reset has to follow the change of root. The suite's registrations are still found
    // afterwards, so the tests need not repeat them.
    platform::registry::ResetForTests();
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // The last call the stand-in behind a wrapper saw: [id, arguments...].
  static std::vector<Variant> LastCall(CControlWnd& wrapper) {
    std::optional<Variant> log = wrapper.GetControl()->invoke(velmora::test::kStandinCallLog);
    // Without a log or a call the answer is an empty list, which cannot match an expected row,
    // since each row begins with a dispatch id.
    if (!log || log->Items().empty()) return {};
    return log->Items().back().Items();
  }
  static std::vector<int32_t> CallIds(CControlWnd& wrapper) {
    std::vector<int32_t> ids;
    const std::optional<Variant> log = wrapper.GetControl()->invoke(velmora::test::kStandinCallLog);
    for (const Variant& call : log->Items())
      ids.push_back(call.Items()[0].ToInt32());
    return ids;
  }

  static velmora::test::TempRoot* root_;
  QWidget dialog_;
};
velmora::test::TempRoot* Wrappers::root_ = nullptr;

TEST_F(Wrappers, ClassIdentifiersAndDynamicCreation) {
  const struct {
    const char* name;
    const char* clsid;
  } cases[] = {
      {"CFeltran", "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}"},
      {"CHlhl", "{610210C5-373F-41A0-9EAE-B55F1F68342B}"},
      {"CSambric", "{51EEF083-DF67-48E8-B1CD-82A3B207B0B6}"},
      {"CTarnwick", "{0D220224-F374-47D2-8C1C-FFAFE1922DC4}"},
      {"CHlRecodeWav", "{4A979F26-8E12-43CB-8A04-AB42A4F742BD}"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CControlWnd> wrapper = CControlWnd::CreateObject(c.name);
    ASSERT_NE(wrapper, nullptr) << c.name;
    // Checks the object's own class name against the one asked for, which catches a row of
    // CreateObject that pairs a name with the wrong class.
    EXPECT_STREQ(wrapper->GetRuntimeClassName(), c.name);
    EXPECT_STREQ(wrapper->GetClsid(), c.clsid);
    EXPECT_TRUE(wrapper->Create(QRect(10, 20, 300, 200), &dialog_, 1012)) << c.name;
    EXPECT_EQ(wrapper->GetControl()->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(wrapper->GetControl()->property("dlgCtrlID").toInt(), 1012);
    // The wrapper's identifier was compared above; here the control that was really made has to
    // carry it too.
    EXPECT_EQ(wrapper->GetControl()->clsid(), c.clsid);
  }
  EXPECT_EQ(CControlWnd::CreateObject("CWnd"), nullptr);
}

TEST_F(Wrappers, EveryMethodCallsItsDispatchIdWithItsArgumentKinds) {
  CFeltran feltran;
  CHlhl hlhl;
  CSambric sambric;
  CTarnwick tarnwick;
  CHlRecodeWav recorder;
  for (CControlWnd* w : std::initializer_list<CControlWnd*>{&feltran, &hlhl, &sambric, &tarnwick, &recorder})
    ASSERT_TRUE(w->Create(QRect(0, 0, 100, 100), &dialog_, 1)) << w->GetRuntimeClassName();
  // These strings are passed by reference and change as the rows run, so a row's expected text
  // depends on the rows before it. GetRtf turns other from "two" into "one", so AppendRtf is
  // expected to see "one" twice; AppendRtf then leaves the joined text in text, which is what
  // GetSelTxt passes in.
  std::string text = "{\\rtf1 one}", other = "{\\rtf1 two}";
  std::string sheet = "D:\\KS\\0101.HLA";
  const std::string wav = "D:\\rec.wav";
  // Handed to the player and then to the recorder, while wav keeps the expected text apart from
  // any write-back. The recorder's row therefore also needs the player to have left the name as it
  // was.
  std::string wavRef = wav;
  // Written from the wrappers' description: id, then the arguments with
  // their kinds (text, bool for BOOL, 32-bit integers for short and long).
  const struct {
    CControlWnd* wrapper;
    // Runs only in the loop below, after the whole table has been built, so the calls cannot alter
    // the expected values. Rows must keep their order because they share strings.
    std::function<void()> call;
    std::vector<Variant> expected;
  } cases[] = {
      {&feltran, [&] { feltran.SetRtf(text); }, {2, "{\\rtf1 one}"}},
      {&feltran, [&] { feltran.GetRtf(other); }, {1, "{\\rtf1 two}"}},
      {&feltran, [&] { feltran.AppendRtf(text, other); }, {5, "{\\rtf1 one}", "{\\rtf1 one}"}},
      {&feltran, [&] { feltran.ShowRuler(true); }, {6, true}},
      {&feltran, [&] { feltran.ShowToolbar(false); }, {7, false}},
      {&feltran, [&] { feltran.SetReadOnly(true); }, {11, true}},
      {&feltran, [&] { feltran.ClearRtf(); }, {14}},
      {&feltran, [&] { feltran.SetBkGnd(0x00C0FFEE); }, {17, 0x00C0FFEE}},
      {&feltran, [&] { feltran.GetSelTxt(text); }, {18, "{\\rtf1 one}{\\rtf1 one}"}},
      {&feltran, [&] { feltran.InsertTxt(other); }, {19, "{\\rtf1 one}"}},
      {&feltran, [&] { feltran.SetSel(3, 7); }, {20, 3, 7}},
      {&feltran, [&] { feltran.FindText("HLGAP"); }, {21, "HLGAP"}},
      {&hlhl, [&] { hlhl.HLAdjustAnswerUI(4, 2); }, {1, 4, 2}},
      {&hlhl, [&] { hlhl.HLInitAnswerControl(sheet); }, {2, "D:\\KS\\0101.HLA"}},
      {&hlhl, [&] { hlhl.FeltranSaveToXml(); }, {5}},
      {&sambric, [&] { sambric.SetFileFlag(false); }, {1, false}},
      {&sambric, [&] { sambric.ToPlayFileName(wavRef); }, {2, wav}},
      {&sambric, [&] { sambric.SetPlayFlag(false, 0); }, {4, false, 0}},
      {&tarnwick, [&] { tarnwick.Show(); }, {1}},
      {&tarnwick, [&] { tarnwick.SetQuestionRtf("{\\rtf1 q}"); }, {2, "{\\rtf1 q}"}},
      {&tarnwick, [&] { tarnwick.SetTypingMinutes("10"); }, {3, "10"}},
      {&tarnwick, [&] { tarnwick.HandIn(); }, {4}},
      {&tarnwick, [&] { tarnwick.SetPaperKey(77); }, {5, 77}},
      {&tarnwick, [&] { tarnwick.SetCandidateNumber("0101"); }, {6, "0101"}},
      {&tarnwick, [&] { tarnwick.StartTyping(); }, {10}},
      {&tarnwick, [&] { tarnwick.ExitTyping(1); }, {12, 1}},
      {&tarnwick, [&] { tarnwick.QuestionShown(); }, {13}},
      {&tarnwick, [&] { tarnwick.PrepareStart(); }, {14}},
      {&tarnwick, [&] { tarnwick.SetPaperFolder("D:\\"); }, {15, "D:\\"}},
      {&tarnwick, [&] { tarnwick.IsStartEnabled(); }, {16}},
      {&recorder, [&] { recorder.SetRecordFile(wavRef); }, {1, wav}},
  };
  int row = 0;
  for (const auto& c : cases) {
    // Puts the row's number, counted from 0, into a failure message; the rows have no names of
    // their own.
    SCOPED_TRACE(row++);
    c.call();
    EXPECT_EQ(c.wrapper->GetLastStatus(), platform::com::S_OK);
    EXPECT_EQ(LastCall(*c.wrapper), c.expected);
  }
}

TEST_F(Wrappers, TextReferencesComeBackAndResultsAreHandedOn) {
  CFeltran feltran;
  ASSERT_TRUE(feltran.Create(QRect(0, 0, 100, 100), &dialog_, 1041));
  std::string rtf = "{\\rtf1 abc HLGAP def}";
  // A failed call would answer 0 as well, so it is the text read back into got below that proves
  // the control took this one.
  EXPECT_EQ(feltran.SetRtf(rtf), 0);
  std::string bad = "plain";
  EXPECT_EQ(feltran.SetRtf(bad), 2);  // the control's answer, unchanged
  std::string got;
  // The refused text did not replace the earlier one: GetRtf still returns rtf.
  EXPECT_EQ(feltran.GetRtf(got), 0);
  EXPECT_EQ(got, rtf);
  // The position counts from 0 in the raw text, markup included: "{\rtf1 " takes 7 characters and
  // "abc " another 4, which gives 11.
  EXPECT_EQ(feltran.FindText("HLGAP"), 11);
  // Not found is -1, which keeps it apart from the 0 of a failed call.
  EXPECT_EQ(feltran.FindText("nowhere"), -1);
  // The end is exclusive: 11 plus the 5 letters of HLGAP is 16.
  feltran.SetSel(11, 16);
  std::string selected;
  feltran.GetSelTxt(selected);
  EXPECT_EQ(selected, "HLGAP");
  std::string a = "{\\rtf1 a}", b = "{\\rtf1 b}";
  EXPECT_TRUE(feltran.AppendRtf(a, b));
  // The joined text comes back through the first argument, so the caller's own string has grown.
  EXPECT_EQ(a, "{\\rtf1 a}{\\rtf1 b}");
}

TEST_F(Wrappers, MissingControlsAreEmptyPlaceholdersThatAnswerZero) {
  // Its empty root hides the suite's registrations for this test; SetUp puts the shared root back
  // for the next one.
  velmora::test::TempRoot empty;  // nothing registered
  CTarnwick tarnwick;
  EXPECT_FALSE(tarnwick.Create(QRect(0, 0, 50, 50), &dialog_, 1144));
  ASSERT_NE(tarnwick.GetControl(), nullptr);
  EXPECT_TRUE(tarnwick.GetControl()->IsPlaceholder());
  tarnwick.SetCandidateNumber("0101");
  // A placeholder is a control object without the method, so the status differs from the E_POINTER
  // of a wrapper that has no control at all.
  EXPECT_EQ(tarnwick.GetLastStatus(), platform::automation::kErrorMemberNotFound);
  EXPECT_EQ(tarnwick.IsStartEnabled(), 0);  // QUIZ_START stays hidden

  CFeltran never;  // never created
  std::string rtf = "{\\rtf1 x}";
  // The zero comes from the wrapper itself, since there is no control to ask.
  EXPECT_EQ(never.SetRtf(rtf), 0);
  EXPECT_EQ(never.GetLastStatus(), platform::com::E_POINTER);

  // A control that goes with its dialog leaves a wrapper that answers zero.
  CHlhl hlhl;
  {
    // The control is created as a child of panel, so it is destroyed with panel at the end of the
    // block, while hlhl lives on outside it.
    QWidget panel;
    // A root of its own is needed because the empty one is still in force, and the control has to
    // be registered for Create to succeed.
    velmora::test::TempRoot registered;
    ASSERT_EQ(velmora::test::RunRegsvr(registered, "PernockStandin.ocx", false), 0);
    ASSERT_TRUE(hlhl.Create(QRect(0, 0, 50, 50), &panel, 1098));
  }
  EXPECT_EQ(hlhl.FeltranSaveToXml(), 0);
  // The wrapper's guarded pointer has turned null by now, so the call ends at the null check and
  // does not touch the destroyed control.
  EXPECT_EQ(hlhl.GetLastStatus(), platform::com::E_POINTER);
}

}  // namespace
