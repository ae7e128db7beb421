// Test support for the Authorware grader: an answer folder on a fresh
// system root with a piece export written by the Python peer
// (tests/peers/authorware), and grading with the export step replaced by
// "the export ran" (the export file is already there).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graders/media/nuvrek/aw_grader.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"

namespace nuvrek::test {

inline std::string PeerScript() {
  return (velmora::test::SourceDir() / "tests/peers/authorware/authorware_peer.py").string();
}

struct RuleRow {
  const char* line;
  double good;
  double bad;
};

// The rule table: each line (weight 10) with its score on the passing and
// the failing export of the peer.
inline const RuleRow kRules[] = {
    {"RANGE::DOCUMENT MarkDocument(背景色=白色, 显示标题栏=是, 显示菜单栏=否)", 1.0, 1.0 / 3},
    {"RANGE::DOCUMENT MarkDocument", 1.0, 1.0},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题) MarkIcon(特效分类=内部, 特效=马赛克效果)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题) MarkIcon(位置=onPath, 基点X=10, 擦除以前的内容=是)", 1.0,
     0.0},
    {"RANGE::DOCUMENT->RANGE::CALCULATIONICON(icontitle=计算) MarkCDATA(Data=score:=10)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::CALCULATIONICON(icontitle=计算) MarkCDATA(Front=score, 答案=answer:=yes)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::INTERACTIONICON(icontitle=交互) MarkIcon(分支=tryAgain)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::INTERACTIONICON(icontitle=交互)->RANGE::BUTTONICON(icontype=6, icontitle=按钮1) "
     "MarkIcon(快捷键=a, 响应范围永久=是, 擦除=afterNext)",
     1.0, 1.0 / 3},
    {"RANGE::DOCUMENT->RANGE::WAITICON(icontitle=等待) MarkIcon(单击鼠标=是, 时限==5)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::MOTIONICON(icontitle=移动) MarkIcon(移动类型=directToLine, 方向=左上, 拖动对象=标题)",
     1.0, 1.0 / 3},
    {"RANGE::DOCUMENT->RANGE::MOTIONICON(icontitle=移动) MarkIcon(定时=time, 执行方式=waitUntilDone)", 1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题)->RANGE::SUBICON(type=rect) "
     "MarkSubIcon(画笔颜色=红色, 填充颜色=黄色, 模式=透明, 线型粗细=2, 线型箭头=0)",
     1.0, 0.2},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题)->RANGE::SUBICON(Text=Hello你好) "
     "MarkSubIcon(字体=宋体, 字号=12, 颜色=红色)",
     1.0, 0.0},
    {"RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题)->RANGE::SUBICON(type=bitmap) "
     "MarkImage(插入图片名称=pic1.bmp, 模式=matte)",
     1.0, 0.0},
};

class AuthwareExam {
 public:
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\AW1";

  AuthwareExam() { platform::fs::CreateDirectories(kAnswerFolder); }

  static std::string InAnswer(const std::string& name) { return std::string(kAnswerFolder) + "\\" + name; }
  static std::filesystem::path Native(const std::string& path) { return *platform::fs::ToNative(path); }

  // The peer's piece export aw.xml and its media, passing or failing.
  void WritePiece(bool good) {
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript(), "piece", Native(kAnswerFolder).string(),
                                  "aw", good ? "good" : "bad"}),
              0);
  }

  // Configures "Authorware 7.exe" as a shell script running body; answers
  // the program's native path.
  static std::filesystem::path InstallProgram(const std::string& body) {
    using namespace platform::registry;
    static constexpr const char* kInstall = "C:\\Program Files\\Macromedia\\Authorware 7.02";
    HKEY key = 0;
    EXPECT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Macromedia\\Authorware\\7.02\\Installation",
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key),
              0);
    EXPECT_EQ(SetString(key, "InstallPath", kInstall), 0);
    CloseKey(key);
    platform::fs::CreateDirectories(kInstall);
    const std::filesystem::path program = Native(std::string(kInstall) + "\\Authorware 7.exe");
    velmora::test::WriteFile(program, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
  }

  // The fraction of the marks for section D after "OpenFile aw.a7p".
  double Grade(const std::string& section, bool exportRuns = true, const std::string& open = "OpenFile aw.a7p\r\n") {
    CAuthwareGrader grader;
    grader.SetExportRunner([exportRuns](const std::string&, const std::string&) { return exportRuns; });
    const std::string rule = "&&D&&\r\n" + open + section;
    return grader.Score(rule.c_str(), kAnswerFolder, grading::CallerKey());
  }
  double Points(const std::string& line) { return Grade("&10 " + line + "\r\n"); }

 private:
  velmora::test::TempRoot root_;
};

}  // namespace nuvrek::test
