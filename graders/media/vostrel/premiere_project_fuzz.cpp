// Fuzz target: a Premiere project file as the candidate saved it. The input
// is the project (and the title file beside it); it is graded by rule lines
// that use every scope word and check.
#include <cstdint>
#include <string>
#include <string_view>

#include "graders/media/vostrel/prem_grader.h"
#include "tests/fuzz/fuzz_kit.h"

// The rules stay fixed and only the file contents vary, so a failing input is reproduced from its
// bytes alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = velmora::fuzz::AsText(data, size);
  // The folder and file name must agree with the answer folder passed to Score and with the
  // OpenFile line, or the input would never be read.
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "PR1" / "prem.xml", text);
  // The title lies one level above the answer folder, under the name the Caption arguments give.
  // It gets the same bytes as the project, so one input reaches both readers.
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "t.prtl", text);
  static const char* const kRules =
      "&&D&&\r\n"
      "OpenFile prem.xml\r\n"
      "&1 RANGE::Document->RANGE::ImportProject(Project=a.avi) Exist(ProjectPath=a.avi)\r\n"
      "&1 RANGE::Document->RANGE::AddToTrack(Project=a.avi) Exist(ProjectPath=a.avi)\r\n"
      "&1 RANGE::Document->RANGE::TransitionVideo(FrontSrc=a.avi, TailSrc=b.avi) MarkTransitonPosition\r\n"
      "&1 RANGE::Document->RANGE::TransitionVideo(FrontSrc=a.avi, TailSrc=b.avi)->"
      "Range::VideoTransitionTrackItem(Mode=x) MarkVideoTransitionTrackItem(Alignment=居中在切口, 反转=false, "
      "Anti-aliasingQuality=中, 边框宽=2.5, 边框色=亮蓝色, 开始=10, 结束=90)\r\n"
      "&1 RANGE::Document->RANGE::TransitionVideo(Src=b.avi)->Range::VideoTransitionTrackItem(Mode=y) "
      "MarkVideoTransitionTrackItem(Alignment=结束在切口)\r\n"
      "&1 RANGE::Document->RANGE::FilterVideo(Src=a.avi)->RANGE::VideoFilterComponent(Mode=z) "
      "MarkVideoFilterComponent(Relief=5, Direction=1×30, Quality=Best, Count=3, LightColor=黑色, 仅遮罩=true)\r\n"
      "&1 RANGE::Document->RANGE::PreOverLap(UpSrc=c.avi, LowSrc=a.avi) "
      "MarkPreOverLap(StartRelativeTime>=15, EndRelativeTime==-20, ForegroundTransparent==80)\r\n"
      "&1 RANGE::Document->Range::PremCaption(Caption=t.prtl) MarkPremCaption(字符串=a, 字幕类型=滚动, 字体=b, "
      "字体大小==36, 填充颜色=鲜红色, 透明==50, 倾斜=0.2, 大写字母=true, 大写字母尺寸==20)\r\n"
      "&1 RANGE::Document->RANGE::CaptionVedio(Src=b.avi, RelativePosition=3)->Range::PremCaption(Caption=t.prtl) "
      "MarkPremCaption(StartRelativeTime==5, EndRelativeTime==1)\r\n";
  // A new grader for each input keeps state from one run out of the next. Score is called
  // directly, without the catch of PremScore, so an exception that escapes it ends the run as a
  // finding.
  vostrel::CPremGrader grader;
  grader.Score(kRules, "D:\\KS\\PR1", grading::CallerKey());
  return 0;
}
