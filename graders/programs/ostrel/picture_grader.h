// The picture question grader: the plug-in frame with plain line sums over
// the picture checks of the library Orlimb (loaded by name by the export).
// Rule words (any case); every path is the answer folder + the value:
//   checklin(picpath|图片路径=, linepionttxt|直线文件名称=, color_r|红色=,
//            color_g=, color_b=)          the colour's pixels form a line;
//   comparepic(picpathstandard|答案图片=, picpathanswer|结果图片=,
//              resulttxt|结果文件=, coefficien|分数系数=c)
//       with t the share of listed points that agree: t × (c + t × (1 − c)),
//       at most 1; the reference picture and the point list are deleted
//       after the last line;
//   identifyletter(picpath|图片名称=, content|包含文字=)   the recognised
//       text contains the content;
//   ExtractFiles(m_sourceFileName|素材文件=, m_pathName|释放路径=)
//       unpacks the question's material (scores 0).
#pragma once

#include <string>
#include <vector>

#include "grading/support/grader_frame.h"
#include "helpers/orlimb/orlimb.h"

namespace ostrel {

struct OrlimbFunctions {
  IdentifyLetterFunction identifyletter = nullptr;
  CheckLinFunction checklin = nullptr;
  ComparePicFunction comparepic = nullptr;      // a line needing it scores 0 without it
  ExtractFilesFunction extractFiles = nullptr;  // likewise
};

class CPictureGrader : public grading::CGraderFrame {
 public:
  explicit CPictureGrader(const OrlimbFunctions& functions);

 protected:
  double EvaluateLine() override;
  // Deletes the files of the delete list.
  void EndRun(bool quitApplication) override;

 private:
  double CheckLine(const foundation::CRuleScriptToken& word);
  double ComparePicture(const foundation::CRuleScriptToken& word);
  double IdentifyLetters(const foundation::CRuleScriptToken& word);
  double Extract(const foundation::CRuleScriptToken& word);

  OrlimbFunctions m_Functions;
  std::vector<std::string> m_DeleteList;
};

}  // namespace ostrel
