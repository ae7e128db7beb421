// Test support for the Premiere grader: an answer folder on a fresh system
// root, project and title files written there by the Python peer
// (tests/peers/premiere) from a description, and the projects of the rule
// table: a passing one and a failing one built from the same description.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graders/media/vostrel/prem_grader.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace vostrel::test {

// Ticks of one frame (the inverse of kTickToFrame).
constexpr long long kFrame = 8475667200LL;

inline std::string Ticks(double frames) { return std::to_string(static_cast<long long>(frames * kFrame)); }

inline std::string PeerScript() {
  return (velmora::test::SourceDir() / "tests/peers/premiere/premiere_peer.py").string();
}

// Writes a project ("project") or title ("title") file from a JSON
// description (GBK, as written in the tests) to a path of the system root.
inline void WritePeerFile(const char* kind, const std::string& path, const std::string& json) {
  const std::string native = platform::fs::ToNative(path)->string();
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript(), kind, native,
                                platform::text::GbkToUtf8Lossy(json)}),
            0);
}

// The rule table's project: every setting right when good, every one wrong
// otherwise. Clips a.avi and b.avi meet at frame 100 on track 0 with a
// transition over the cut, b.avi has a second transition at its end, c.avi
// lies over a.avi on track 1, and the title clip follows b.avi on track 2.
inline std::string TableProject(bool good, const std::string& parent) {
  auto q = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "\"" + out + "\"";
  };
  const std::string own = good ? parent : parent + "PR\\";  // a wrong folder
  std::string items = "[{\"name\":\"A.avi\",\"path\":" + q(own + "A.AVI") + "},{\"name\":\"B.avi\",\"path\":" +
                      q(own + "b.avi") + "},{\"name\":\"title1.prtl\",\"path\":" + q(parent + "title1.prtl") + "}]";
  std::string t0 = std::string("{\"name\":\"") + (good ? "交叉　叠化" : "交叉叠化x") + "\",\"start\":" + Ticks(90) +
                   ",\"end\":" + Ticks(110) + ",\"alignment\":" + (good ? "127135008000" : "0") +
                   ",\"props\":{\"Reverse\":\"" + (good ? "false" : "true") + "\",\"AntiAliasQuality\":\"" +
                   (good ? "3" : "4") + "\",\"BorderWidth\":\"" + (good ? "2.5" : "2.6") + "\",\"BorderColor\":\"" +
                   (good ? "0,0,255" : "1,2,3") + "\",\"StartPercent\":\"" + (good ? "0.1" : "0.2") +
                   "\",\"EndPercent\":\"" + (good ? "0.9" : "0.8") + "\"}}";
  std::string t1 = "{\"name\":\"白场过渡\",\"start\":" + Ticks(good ? 190 : 185) + ",\"end\":" + Ticks(good ? 200 : 195) +
                   ",\"alignment\":0}";
  auto param = [&](const char* name, const std::string& goodValue, const std::string& badValue, bool isInt) {
    return std::string("{\"name\":\"") + name + "\",\"value\":\"" + (good ? goodValue : badValue) + "\"" +
           (isInt ? ",\"int\":true" : "") + "}";
  };
  std::string emboss = "{\"name\":\"浮　雕\",\"params\":[" + param("Relief", "5.00005", "5.001", false) + "," +
                       param("Direction", "390", "30", false) + "," + param("Quality", "2", "1", true) + "," +
                       param("Count", "3", "4", true) + "," +
                       param("Light Color", "686479671623680", "686479671688960", true) + "," +
                       param("仅遮罩", "true", "false", false) + "," + param("Type", "1", "0", false) + "]}";
  std::string opacity = "{\"name\":\"透明\",\"params\":[{\"name\":\"不透明性\",\"value\":\"1\",\"current\":\"" +
                        std::string(good ? "80" : "60") + "\"}]}";
  std::string clips = "[{\"name\":\"a.avi\",\"item\":0,\"track\":0,\"start\":0,\"end\":" + Ticks(100) +
                      ",\"tail\":0,\"effects\":[" + emboss + "]}," +
                      "{\"name\":\"b.avi\",\"item\":1,\"track\":0,\"start\":" + Ticks(good ? 100 : 101) +
                      ",\"end\":" + Ticks(200) + ",\"head\":0,\"tail\":1}," +
                      "{\"name\":\"c.avi\",\"item\":0,\"track\":" + (good ? "1" : "0") + ",\"start\":" + Ticks(20) +
                      ",\"end\":" + Ticks(80) + ",\"effects\":[" + opacity + "]}," +
                      "{\"name\":\"title1.prtl\",\"item\":2,\"track\":2,\"start\":" + Ticks(good ? 205 : 210) +
                      ",\"end\":" + Ticks(260) + "}]";
  return "{\"items\":" + items + ",\"transitions\":[" + t0 + "," + t1 + "],\"clips\":" + clips + "}";
}

// encoding: the title file's (the peer's names; "" is UTF-8).
inline std::string TableTitle(bool good, const std::string& encoding = "") {
  return std::string("{") + (encoding.empty() ? "" : "\"encoding\":\"" + encoding + "\",") + "\"text\":\"" +
         (good ? "欢迎" : "再见") +
         "\",\"effect_type\":" + (good ? "1" : "2") + ",\"font\":\"" + (good ? "SimHei" : "SimSun") +
         "\",\"height\":" + (good ? "36" : "30") + ",\"fill\":" + (good ? "[255,0,0]" : "[1,2,3]") +
         ",\"other_fill\":[0,0,0],\"opacity\":" + (good ? "0.5" : "0.4") + ",\"slant\":" + (good ? "0.2" : "0.3") +
         ",\"caps_on\":\"" + (good ? "true" : "false") + "\",\"caps_size\":" + (good ? "20" : "10") + "}";
}

// One rule line of the table: marked with weight 10, so its fraction is the
// question's fraction.
struct RuleRow {
  const char* line;
  double good;  // on the passing project
  double bad;   // on the failing one
};

inline const std::vector<RuleRow>& RuleTable() {
  static const std::vector<RuleRow> rows = {
      {"RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist(ProjectPath=a.avi)", 1.0, 0.0},
      {"RANGE::Document->RANGE::AddToTrack(Project=B.AVI) Exist(ProjectPath=b.avi)", 1.0, 0.0},
      {"RANGE::Document->RANGE::TransitionVideo(FrontSrc=a.avi, TailSrc=b.avi) MarkTransitonPosition", 1.0, 0.0},
      {"RANGE::Document->RANGE::TransitionVideo(FrontSrc=a.avi, TailSrc=b.avi)->"
       "Range::VideoTransitionTrackItem(Mode=交叉叠化) MarkVideoTransitionTrackItem(Alignment=居中在切口, 反转=false, "
       "Anti-aliasingQuality=中, 边框宽=2.5, 边框色=亮蓝色, 开始=10, 结束=90)",
       1.0, 0.0},
      {"RANGE::Document->RANGE::TransitionVideo(Src=b.avi)->Range::VideoTransitionTrackItem(Mode=白场过渡) "
       "MarkVideoTransitionTrackItem(Alignment=结束在切口)",
       1.0, 0.0},
      {"RANGE::Document->RANGE::FilterVideo(Src=a.avi)->RANGE::VideoFilterComponent(Mode=浮雕) "
       "MarkVideoFilterComponent(Relief=5, Direction=1×30, Quality=Best, Count=3, LightColor=黑色, 仅遮罩=true, "
       "BlurMethod=Zoom)",
       1.0, 0.0},
      {"RANGE::Document->RANGE::PreOverLap(UpSrc=c.avi, LowSrc=a.avi) "
       "MarkPreOverLap(StartRelativeTime>=15, EndRelativeTime==-20, ForegroundTransparent==80)",
       1.0, 0.0},
      {"RANGE::Document->Range::PremCaption(Caption=title1.prtl) MarkPremCaption(字符串=欢迎, 字幕类型=滚动, "
       "字体=SimHei, 字体大小==36, 填充颜色=鲜红色, 透明==50, 倾斜=0.2, 大写字母=true, 大写字母尺寸==20)",
       1.0, 0.0},
      {"RANGE::Document->RANGE::CaptionVedio(Src=b.avi, RelativePosition=2)->"
       "Range::PremCaption(Caption=title1.prtl) MarkPremCaption(StartRelativeTime==5)",
       1.0, 0.0},
  };
  return rows;
}

class PremExam {
 public:
  static constexpr const char* kParent = "D:\\KS\\0001\\";
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\PR1";

  PremExam() { platform::fs::CreateDirectories(kAnswerFolder); }

  static std::string InAnswer(const std::string& name) { return std::string(kAnswerFolder) + "\\" + name; }

  // The table's project (prem.xml) and title file, passing or failing.
  void WriteTable(bool good) {
    WritePeerFile("project", InAnswer("prem.xml"), TableProject(good, kParent));
    WritePeerFile("title", std::string(kParent) + "title1.prtl", TableTitle(good));
  }

  // The fraction of the marks for section D, after "OpenFile prem.xml".
  double Grade(const std::string& section, const std::string& project = "prem.xml") {
    CPremGrader grader;
    const std::string rule = "&&D&&\r\nOpenFile " + project + "\r\n" + section;
    return grader.Score(rule.c_str(), kAnswerFolder, grading::CallerKey());
  }
  double Points(const std::string& line) { return Grade("&10 " + line + "\r\n"); }

 private:
  velmora::test::TempRoot root_;
};

}  // namespace vostrel::test
