// The session with the image editor and the scope chain of a rule line.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "platform/automation/photoshop_codes.h"
#include "platform/automation/servers.h"
#include "platform/time/clock.h"

namespace lumbrel {
namespace {

using test::Exam;
namespace psm = test::psm;
namespace code = platform::automation::photoshop::code;
using platform::automation::DispId;

// The line most rules here start with, because document scopes need the editor and its open file
// first.
constexpr const char* kOpen = "OpenFile 答案.psd\r\n";

// Each test starts with one answer file of two layers: 标题 is index 1 and the padded 背景 is index 2.
// The index and name cases below rely on this order.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = exam_.PutAnswer("答案.psd");
    title_ = psm::AddLayer(*doc_, "标题", psm::kTextLayer);
    psm::AddLayer(*doc_, " 背景 ");  // names are compared trimmed
  }
  Exam exam_;
  // Kept so that a test can empty the editor's file list and put the same document back.
  std::shared_ptr<psm::DocumentModel> doc_;
  std::shared_ptr<psm::LayerModel> title_;
};

// 7.0, 8.0 and 10.0.1 pass the gate, while 9.0 and 11.0 are refused. A refusal returns 10000, the
// result that marks an answer as ungradable, and not 0, which would be a mark.
TEST_F(Dispatcher, VersionGate) {
  struct Case {
    const char* version;
    double result;
    int code;
  } cases[] = {
      {"7.0", 0.0, 0}, {"8.0", 0.0, 0}, {"10.0.1", 0.0, 0}, {"9.0", 10000.0, kCodeBadVersion}, {"11.0", 10000.0, kCodeBadVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    psm::RunningEditor().version = c.version;
    // Set back for each row, so the count of 1 below belongs to this run alone.
    psm::RunningEditor().quitCount = 0;
    EXPECT_EQ(exam_.Grade(kOpen), c.result);
    ASSERT_EQ(exam_.Lines().size(), 1u);
    EXPECT_EQ(exam_.Lines()[0].code, c.code);
    // The editor is told to quit at the end of the run, accepted or not.
    EXPECT_EQ(psm::RunningEditor().quitCount, 1);
  }
  // Five runs but three opened files: a refused version ends the run before the answer file is
  // opened.
  EXPECT_EQ(psm::RunningEditor().opened.size(), 3u);
  EXPECT_EQ(psm::RunningEditor().opened[0], "D:\\KS\\0001\\PS1\\答案.psd");
  EXPECT_TRUE(psm::RunningEditor().userVisible);
}

// An empty version reading is repeated after a pause, five readings at most. The fake clock adds
// up the pauses, so the test need not wait for them.
TEST_F(Dispatcher, AnEditorStillStartingIsAskedFiveTimes) {
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  psm::RunningEditor().emptyVersionReadings = 4;  // the fifth reading answers
  EXPECT_EQ(exam_.Grade(kOpen), 0.0);
  EXPECT_EQ(exam_.Lines()[0].code, 0);
  // Four empty readings give four pauses of 30, and the fifth reading answers without another
  // pause.
  EXPECT_EQ(clock.slept(), 4u * 30);

  psm::RunningEditor().emptyVersionReadings = 1000;  // never answers
  EXPECT_EQ(exam_.Grade(std::string(kOpen) + "&10 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n"), 10000.0);
  ASSERT_EQ(exam_.Lines().size(), 1u);  // the run ends at the fatal line
  EXPECT_EQ(exam_.Lines()[0].code, kCodeNoVersion);
  // Five readings were used up and then the run gave up.
  EXPECT_EQ(psm::RunningEditor().emptyVersionReadings, 1000 - 5);
  // The clock was not set back, so the first run's 120 is still in the sum. The second run adds
  // 120 and not 150, as nothing is waited for after the fifth reading.
  EXPECT_EQ(clock.slept(), 4u * 30 + 4u * 30);
  // The clock is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  platform::time::SetClock(nullptr);
}

// A fault in the answer file gives the mark 0, in contrast to the 10000 of an editor failure. The
// run still ends at the OpenFile line, so the second rule line is never logged.
TEST_F(Dispatcher, AMissingOrReadOnlyAnswerFileStopsTheRun) {
  std::string rule = "OpenFile 没有.psd\r\n&10 RANGE::Document->Exist\r\n";
  EXPECT_EQ(exam_.Grade(rule), 0.0);
  ASSERT_EQ(exam_.Lines().size(), 1u);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeNoAnswerFile);
  // The file is looked for before the editor is asked to open it.
  EXPECT_TRUE(psm::RunningEditor().opened.empty());

  // A file that exists but is read-only gets the same code as a missing one.
  ASSERT_TRUE(platform::fs::SetAttributes("D:\\KS\\0001\\PS1\\答案.psd", platform::fs::kAttrReadOnly));
  EXPECT_EQ(exam_.Grade(kOpen), 0.0);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeNoAnswerFile);
  EXPECT_EQ(exam_.Grade("OpenFile\r\n"), 0.0);  // no file name at all
  EXPECT_EQ(exam_.Lines()[0].code, kCodeNoAnswerFile);
}

TEST_F(Dispatcher, EditorFailuresMakeTheAnswerUngradable) {
  // Not installed: the start fails with a box, reading the version fails.
  psm::RunningEditor().installed = false;
  EXPECT_EQ(exam_.Grade(kOpen), 10000.0);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeStartFailed);
  EXPECT_EQ(exam_.Boxes(), std::vector<std::string>{"启动失败"});
  psm::RunningEditor().installed = true;

  // The editor cannot open the file.
  psm::RunningEditor().files.clear();
  EXPECT_EQ(exam_.Grade(kOpen), 10000.0);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeOpenFailed);
  // Without the document back in place, the next case could fail for the wrong reason.
  psm::RunningEditor().files.push_back(doc_);

  // The version member itself fails.
  psm::RunningEditor().failingMembers = {code::kVersion};
  EXPECT_EQ(exam_.Grade(kOpen), 10000.0);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeStartFailed);
}

// Once the file is open, a failing document collection is only a code on its line. The run goes
// on, so two lines are logged and the result is 0, not 10000.
TEST_F(Dispatcher, DocumentsThatCannotBeHadAreLineCodes) {
  psm::RunningEditor().failingMembers = {code::kDocuments};
  EXPECT_EQ(exam_.Grade(std::string(kOpen) + "&10 RANGE::Document->Exist\r\n"), 0.0);
  ASSERT_EQ(exam_.Lines().size(), 2u);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeNoDocuments);
  EXPECT_EQ(exam_.Lines()[1].code, kCodeNoDocument);  // an application but no document

  // Here the collection itself is had and fetching the document from it fails, which has a code of
  // its own.
  psm::RunningEditor().failingMembers = {code::kItem};
  exam_.Grade(kOpen);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeNoDocumentOne);
}

// Without an OpenFile line there is no application to ask, so the scope fails before any document
// or layer is looked up.
TEST_F(Dispatcher, DocumentScopeBeforeOpenFile) {
  EXPECT_EQ(exam_.Grade("&10 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n"), 0.0);
  EXPECT_EQ(exam_.Lines()[0].code, kCodeNoApplication);
}

// A name that matches no layer is a normal outcome and not an error: NoExist earns its 5 points
// and the line code stays 0. Range names, locator names and commands are matched without regard to
// case, and an unknown command scores 0 without a code.
TEST_F(Dispatcher, ExistAndNoExist) {
  struct Case {
    const char* line;
    double score;
  } cases[] = {
      {"&5 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist", 5},
      {"&5 RANGE::Document->RANGE::ArtLayer(name=标题)->NoExist", 0},
      {"&5 RANGE::Document->RANGE::ArtLayer(name=不存在)->NoExist", 5},
      {"&5 RANGE::Document->RANGE::ArtLayer(name=不存在)->Exist", 0},
      {"&5 range::document->range::artlayer(NAME=背景)->exist", 5},
      {"&5 RANGE::Document->RANGE::ArtLayer(index=2)->Exist", 5},
      {"&5 RANGE::Document->RANGE::ArtLayer(name=背景)->Unknown", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(exam_.LastScore(std::string(kOpen) + c.line + "\r\n"), c.score);
    EXPECT_EQ(exam_.Lines().back().code, 0);
  }
  // NoExist holds while an earlier line left the scope at the missing layer.
  EXPECT_EQ(exam_.LastScore(std::string(kOpen) + "RANGE::Document->RANGE::ArtLayer(name=不存在)->Exist\r\n&5 NoExist\r\n"), 5);
}

// Unlike an unknown name, an index outside 1 to 2 sets a code on the line. 3 is the first value
// past the two layers, and text that is no number is treated alike.
TEST_F(Dispatcher, LayerIndexOutOfRange) {
  for (const char* index : {"3", "0", "-1", "x"}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(exam_.LastScore(std::string(kOpen) + "&5 RANGE::Document->RANGE::ArtLayer(index=" + index + ")->Exist\r\n"), 0);
    EXPECT_EQ(exam_.Lines().back().code, kCodeNoSuchLayer);
  }
}

// A command used in the wrong scope scores 0 and reports one fixed text. Depending on the command,
// it goes to a message box or to the hook, and each row fills just one of the two columns.
TEST_F(Dispatcher, ScopeErrorsShowBoxesOrGoToTheHook) {
  struct Case {
    const char* line;
    const char* box;   // "" when none
    const char* hook;  // "" when none
  } cases[] = {
      {"RANGE::Document->LayerText(Font=黑体)", "LayerFont必须从属于Range::ArtLayer", ""},
      {"RANGE::Document->LinkedLayer(链接图层=a)", "LayerFont必须从属于Range::ArtLayer", ""},
      {"RANGE::Document->LayerProperty(Name=a)", "LayerProperty必须从属于Range::ArtLayer", ""},
      {"RANGE::Document->LayerPosition(x1=0)", "LayerPosition必须从属于Range::ArtLayer", ""},
      {"RANGE::Document->LayerStyle(图层样式=投影)", "LayerStyle必须从属于Range::ArtLayer", ""},
      {"RANGE::Document->KeyWord(KeyWord1=a)", "LayerFont必须从属于RANGE::Record", ""},
      {"RANGE::Document->RANGE::ArtLayer(name=标题)->PSDInfo(Width=400)", "LayerFont必须从属于Range::Document", ""},
      {"RANGE::Document->RANGE::ArtLayer(name=标题)->SaveJPG", "SaveJPG必须从属于Range::Layer", ""},
      {"RANGE::ArtLayer(name=标题)->Exist", "RANGE::ArtLayer需要从属于RANGE::Document", ""},
      {"RANGE::Document->RANGE::ArtLayer(id=3)->Exist", "RANGE::ArtLayer必须具有定位标志", ""},
      {"RANGE::Operation(name=旋转)->MarkOperation", "", "RANGE::Operation must follow with RANGE::PSDLog!"},
      {"RANGE::PSDLog->RANGE::Operation(op=旋转)->MarkOperation", "", "the argv of the RANGE::Operation is wrong!"},
      {"Range::OperateFile(OpenImage=a.jpg,SaveImage=b.psd)->markOperateFile", "",
       "Range::OperateFile must follow with RANGE::PSDLog!"},
      {"RANGE::Document->markOperateFile", "", "markOperateFile must follow with Range::Operation!"},
      {"RANGE::Document->MarkOperation", "", "MarkOperate must follow with Range::Operation!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The boxes are compared as a whole list below, so messages from the row before must be gone.
    exam_.ClearMessages();
    EXPECT_EQ(exam_.LastScore(std::string(kOpen) + "&10 " + c.line + "\r\n"), 0);
    EXPECT_EQ(exam_.Boxes(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    // The hook is only searched for the text, so other messages may stand beside it; the boxes
    // above must match exactly.
    if (*c.hook) {
      EXPECT_NE(std::find(exam_.Hooked().begin(), exam_.Hooked().end(), c.hook), exam_.Hooked().end());
    }
  }
}

// The first line leaves the scope at the layer and the second names no range. NoExist may use such
// a leftover scope, but LayerText may not: it shows the box, although the scope still reads as
// layer afterwards.
TEST_F(Dispatcher, ALayerCommandNeedsTheLayerOfItsOwnLine) {
  exam_.LastScore(std::string(kOpen) +
                  "RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n&10 LayerText(Font=黑体)\r\n");
  EXPECT_EQ(exam_.Boxes(), std::vector<std::string>{"LayerFont必须从属于Range::ArtLayer"});
  EXPECT_EQ(exam_.state().m_Scope, PsdScopeLayer);
}

TEST_F(Dispatcher, AMemberThatFailsEndsTheChain) {
  // Reading the layer names fails: the chain ends in the document scope and
  // the line's command is whatever token the chain stopped at (the
  // locator), so the line scores 0 and nothing is shown.
  psm::RunningEditor().failingMembers = {code::kName};
  EXPECT_EQ(exam_.LastScore(std::string(kOpen) + "&10 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n"), 0);
  EXPECT_EQ(exam_.Lines().back().code, 0);
  EXPECT_EQ(exam_.state().m_Scope, PsdScopeDocument);
  EXPECT_EQ(exam_.LastScore(std::string(kOpen) + "&10 RANGE::Document->RANGE::ArtLayer(name=标题)->LinkedLayer\r\n"), 0);
  EXPECT_TRUE(exam_.Boxes().empty());
  // A later line without the failing member works again.
  psm::RunningEditor().failingMembers.clear();
  EXPECT_EQ(exam_.LastScore(std::string(kOpen) + "&10 RANGE::Document->RANGE::ArtLayer(index=1)->Exist\r\n"), 10);
}

TEST_F(Dispatcher, RecordAndLogPaths) {
  EXPECT_EQ(exam_.LastScore("&10 RANGE::Record->KeyWord(KeyWord1=a)\r\n"), 0);
  EXPECT_EQ(exam_.Lines().back().code, kCodeNoRecord);
  // The path is filled in even though the file is missing. The record lies in the parent of the
  // answer folder PS1.
  EXPECT_EQ(exam_.state().m_RecordPath, "D:\\KS\\0001\\P_R.txt");

  exam_.WriteRecord("Photoshop 已启动\n");
  exam_.LastScore("RANGE::Record->KeyWord\r\n");
  EXPECT_EQ(exam_.Lines().back().code, 0);
  EXPECT_EQ(exam_.state().m_Scope, PsdScopeRecord);

  // OpenLog: the log beside the exam root, copied to COPY_R.txt there.
  Exam::Write("D:\\KS\\history.log", "log text");
  exam_.Grade("OpenLog history.log\r\n");
  // The copy goes beside the log, and the answer folder keeps its own value.
  EXPECT_EQ(exam_.state().m_LogCopyPath, "D:\\KS\\COPY_R.txt");
  EXPECT_EQ(Exam::Read("D:\\KS\\COPY_R.txt"), "log text");
  EXPECT_EQ(exam_.state().m_AnswerFolder, "D:\\KS\\0001\\PS1\\");

  // Two messages come from two lines: OpenLog reports the missing file, and the run continues to
  // the PSDLog range, which then finds no text to work on.
  exam_.Grade("OpenLog missing.log\r\n&10 RANGE::PSDLog->RANGE::Operation(name=a)->MarkOperation\r\n");
  EXPECT_EQ(exam_.Hooked(), (std::vector<std::string>{"log not exist!", "open log file error or log file is blank!"}));
  // Without a name there is nothing to look for, so the line gets a code and the log state is set
  // to refused.
  exam_.Grade("OpenLog\r\n");
  EXPECT_EQ(exam_.Lines().back().code, kCodeNoLogName);
  EXPECT_EQ(exam_.state().m_LogState, kLogRefused);
}

// Missing image names are fatal: three lines are given and two are logged, the second with the
// code. An operation range without its argument gets a code as well.
TEST_F(Dispatcher, OperateFileAndOperationArguments) {
  // Without both image names the run stops.
  EXPECT_EQ(exam_.Grade("&10 RANGE::Record->Exist\r\n&5 RANGE::PSDLog->Range::OperateFile(OpenImage=a.jpg)->markOperateFile\r\n"
                        "&5 RANGE::Record->Exist\r\n"),
            0.0);
  ASSERT_EQ(exam_.Lines().size(), 2u);
  EXPECT_EQ(exam_.Lines()[1].code, kCodeNoImageNames);
  // An operation without its argument.
  exam_.LastScore("&10 RANGE::PSDLog->RANGE::Operation->MarkOperation\r\n");
  EXPECT_EQ(exam_.Lines().back().code, kCodeBadOperation);
  // Settings.
  exam_.Grade("SetArgvRelativeScore 1\r\nSetTargetRangeRelativeScore 1\r\n");
  EXPECT_EQ(exam_.state().m_ArgvRelativeScore, 1);
  EXPECT_EQ(exam_.state().m_TargetRangeRelativeScore, 1);
  // Without a value the setting reads 0, although the run before had set it to 1.
  exam_.Grade("SetArgvRelativeScore\r\n");
  EXPECT_EQ(exam_.state().m_ArgvRelativeScore, 0);
}

// A server of "Photoshop.Application" that gives no layer collection: the
// grader drives any server by dispatch id.
class BareDocument : public platform::automation::DispatchObject {
 public:
  // The property exists and answers, but with an empty value in place of an object. That differs
  // from a failing member, which the tests above cover.
  BareDocument() : DispatchObject("Document") {
    AddProperty(code::kArtLayers, "ArtLayers", [](const auto&) -> platform::automation::Variant { return {}; });
  }
};
// Offers just the members a run needs to get from OpenFile to the document. A further member
// called by the grader on that way would have to be added here too.
class BareApplication : public platform::automation::DispatchObject {
 public:
  BareApplication() : DispatchObject("Application") {
    // Must be a version that the gate accepts, or the run would end before any layer is asked for.
    AddProperty(code::kVersion, "Version", [](const auto&) -> platform::automation::Variant { return "8.0"; });
    AddProperty(
        code::kUserVisible, "Visible", [](const auto&) -> platform::automation::Variant { return true; },
        [](const platform::automation::Variant&) {});
    // Returns no document: the grader gets it from Documents, not from the result of Open.
    AddMethod(code::kOpen, "Open", [](const auto&) -> platform::automation::Variant { return {}; });
    AddMethod(code::kQuit, "Quit", [](const auto&) -> platform::automation::Variant { return {}; });
    // Each reading builds a new collection, and its Item gives a new bare document whatever index
    // is asked for.
    AddProperty(code::kDocuments, "Documents", [](const auto&) -> platform::automation::Variant {
      auto docs = std::make_shared<Documents>();
      return platform::automation::ObjectPtr(docs);
    });
  }
  class Documents : public platform::automation::DispatchObject {
   public:
    Documents() : DispatchObject("Documents") {
      AddProperty(code::kItem, "Item", [](const auto&) -> platform::automation::Variant {
        return platform::automation::ObjectPtr(std::make_shared<BareDocument>());
      });
    }
  };
};

TEST_F(Dispatcher, NoLayerCollection) {
  // The registry outlives the test, so the factory that was replaced is kept and registered again
  // at the end. Otherwise later tests would be given the bare server.
  auto previous = platform::automation::registerServer(
      "Photoshop.Application", [] { return std::make_shared<BareApplication>(); });
  EXPECT_EQ(exam_.LastScore(std::string(kOpen) + "&10 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n"), 0);
  EXPECT_EQ(exam_.Lines().back().code, kCodeNoLayers);
  platform::automation::registerServer("Photoshop.Application", previous);
}

// Broken chains, stray brackets and a weight without a command must neither stop the program nor
// earn points. How many lines get logged is left open; those that are must score 0.
TEST_F(Dispatcher, ALineWithoutCommandOrWithGarbage) {
  for (const char* line : {"RANGE::Document", "RANGE::Document->", "->", "(", ")", "RANGE::Document(((", "&3"}) {
    SCOPED_TRACE(line);
    exam_.Grade(std::string(kOpen) + line + "\r\n");
    for (const auto& l : exam_.Lines()) EXPECT_EQ(l.score, 0);
  }
}

}  // namespace
}  // namespace lumbrel
