/*
 * Scores rule script lines about pictures by handing file paths and settings to a table of outside
 * functions. EvaluateLine takes the first word of the current line, picks the matching handler and
 * multiplies its result by the line's weight. The handlers read their named arguments from that
 * same line and build paths on m_AnswerFolder. ComparePicture also queues files in m_DeleteList,
 * which EndRun empties.
 */
#include "graders/programs/ostrel/picture_grader.h"

#include <cstdlib>

#include "foundation/text/path_text.h"
#include "platform/fs/fs.h"

namespace ostrel {

CPictureGrader::CPictureGrader(const OrlimbFunctions& functions)
    : CGraderFrame(grading::GraderFrameOptions::UncappedUngrouped()), m_Functions(functions) {}

double CPictureGrader::EvaluateLine() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  // The handlers join folder and file name by plain concatenation, so the separator has to be in
  // place before any of them runs.
  foundation::AppendBackslash(m_AnswerFolder);
  line.SetCursor(0);
  const foundation::CRuleScriptToken* word = line.Current();
  if (!word) return 0.0;
  // A word that matches no handler leaves the score at 0.
  double score = 0.0;
  if (word->IsOneOf("checklin")) score = CheckLine(*word);
  else if (word->IsOneOf("comparepic")) score = ComparePicture(*word);
  else if (word->IsOneOf("identifyletter")) score = IdentifyLetters(*word);
  else if (word->IsOneOf("ExtractFiles")) score = Extract(*word);
  return score * line.m_Weight;
}

void CPictureGrader::EndRun(bool) {
  // Deletion waits until the end of the run, so that later lines can still read these files.
  // Clearing the list keeps another run from deleting the same paths again.
  for (const std::string& path : m_DeleteList) platform::fs::DeleteFile(path);
  m_DeleteList.clear();
}

double CPictureGrader::CheckLine(const foundation::CRuleScriptToken& word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  std::string picture, points;
  // A colour the line doesn't give stays 0. Given values keep only their low 8 bits, so 300
  // becomes 44 and -1 becomes 255.
  int32_t rgb[3] = {0, 0, 0};
  // Arguments count from 1, and when a name is given twice the later value wins.
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("picpath", "图片路径")) picture = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("linepionttxt", "直线文件名称")) points = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("color_r", "红色")) rgb[0] = std::atoi(arg->GetValue().c_str()) & 0xFF;
    else if (arg->IsNameOneOf("color_g")) rgb[1] = std::atoi(arg->GetValue().c_str()) & 0xFF;
    else if (arg->IsNameOneOf("color_b")) rgb[2] = std::atoi(arg->GetValue().c_str()) & 0xFF;
  }
  return m_Functions.checklin(picture.c_str(), points.c_str(), rgb[0], rgb[1], rgb[2]) ? 1.0 : 0.0;
}

double CPictureGrader::ComparePicture(const foundation::CRuleScriptToken& word) {
  if (!m_Functions.comparepic) return 0.0;
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  std::string reference, answer, points;
  float c = 0.0f;
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("picpathstandard", "答案图片")) reference = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("picpathanswer", "结果图片")) answer = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("resulttxt", "结果文件")) points = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("coefficien", "分数系数")) c = static_cast<float>(std::atof(arg->GetValue().c_str()));
  }
  // All three must exist as plain files before the comparison is called; otherwise the line scores
  // 0 and nothing is queued for deletion.
  for (const std::string* path : {&reference, &answer, &points}) {
    if (!platform::fs::Exists(*path) || platform::fs::IsDirectory(*path)) return 0.0;
  }
  const float t = static_cast<float>(m_Functions.comparepic(reference.c_str(), answer.c_str(), points.c_str()));
  // The answer picture is left out of the list, so only the reference and the points file are
  // removed.
  m_DeleteList.push_back(reference);
  m_DeleteList.push_back(points);
  // The coefficient c blends t with its square: c = 1 gives t, and c = 0, also the value when none
  // is given, gives t * t. With t = 0.8 and c = 0.5 the score is 0.8 * (0.5 + 0.4) = 0.72. Only
  // the upper end is capped, at 1.
  const float score = t * (c + t * (1.0f - c));
  return score > 1.0f ? 1.0 : static_cast<double>(score);
}

double CPictureGrader::IdentifyLetters(const foundation::CRuleScriptToken& word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  std::string picture, content;
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("picpath", "图片名称")) picture = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("content", "包含文字")) content = arg->GetValue();
  }
  // An empty string is found in any text, so without this check a line with no content would earn
  // full marks.
  if (content.empty()) return 0.0;
  const char* text = m_Functions.identifyletter(picture.c_str());
  // The match is an exact, case-sensitive substring: "cat" is found in "concat" but not in "Cat".
  // A null result scores 0.
  return text && std::string(text).find(content) != std::string::npos ? 1.0 : 0.0;
}

double CPictureGrader::Extract(const foundation::CRuleScriptToken& word) {
  if (!m_Functions.extractFiles) return 0.0;
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  std::string pack, folder;
  for (int i = 1, n = line.GetArgumentCount(&word); i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line.GetArgument(&word, i);
    if (!arg) continue;
    if (arg->IsNameOneOf("m_sourceFileName", "素材文件")) pack = m_AnswerFolder + arg->GetValue();
    else if (arg->IsNameOneOf("m_pathName", "释放路径")) folder = m_AnswerFolder + arg->GetValue();
  }
  // Unpacking is done for its effect on the folder alone; the line earns 0 whatever the outcome.
  m_Functions.extractFiles(pack.c_str(), folder.c_str());
  return 0.0;
}

}  // namespace ostrel
