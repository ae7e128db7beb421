/*
 * Runs the check from packed paper to report text. RunWorkstationCheck unpacks the archive through
 * Squale, prepares the image editor, opens the paper to learn its category and question counts,
 * sizes a results buffer from them and hands it to Quillon, whose records BuildCheckReport turns
 * into verdict lines. The order matters: the history log is emptied before grading, so that its
 * size afterwards reflects this run. A failed editor preparation does not stop the run; it fails
 * the Photoshop category instead.
 */
#include "simulation/workstation/workstation_check.h"

#include <cmath>
#include <cstring>

#include "foundation/paper/exam_paper.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "simulation/workstation/browser_check.h"
#include "simulation/workstation/photoshop_prep.h"

namespace trossel {

namespace fs = platform::fs;

namespace {

// Byte sizes of one section and one item record in the results buffer; a category with one
// question takes 52 + 100 = 152 bytes.
constexpr size_t kSection = 52, kItem = 100;
constexpr const char* kPaperName = "HLTestMarkEnvPaper.hlc";
constexpr const char* kPaperFolder = "HLTESTMARKENVPAPER\\";

using HlUnCompressFunction = bool (*)(const char*, const char*, int32_t);
using QuillonFunction = bool (*)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int,
                                 const char*, int, int, char*);

// Copying the bytes out avoids any need for p to be aligned for the type.
int32_t Int32At(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float FloatAt(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// The paper reader of the library: one for its lifetime.
foundation::CExamPaper& Paper() {
  static foundation::CExamPaper paper;
  return paper;
}

std::string ModuleFolder() {
  std::string folder = fs::FromNative(fs::ProgramFolder());
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

// With two-byte characters, a passed "Word操作题" gives 10 + 11 + 13 = 34 bytes, so 6 more dashes go
// in at offset 21, just before the verdict. A line already 40 bytes or longer is kept whole, not
// cut.
std::string PadVerdictLine(const std::string& name, bool passed) {
  const std::string verdict = passed ? "通过     \r\n\r\n" : "不通过     \r\n\r\n";
  std::string line = name + "-----------" + verdict;
  const size_t at = line.size() - verdict.size();
  if (line.size() < 40) line.insert(at, 40 - line.size(), '-');
  return line;
}

std::string BuildCheckReport(const std::vector<uint8_t>& results, int categories, bool historyCheck, bool* allPassed) {
  std::string report = "\r\n考试环境测试状态:\r\n\r\n";
  int passed = 0;
  for (int i = 0; i < categories; ++i) {
    const size_t at = static_cast<size_t>(i) * (kSection + kItem);
    if (at + kSection + kItem > results.size()) break;
    const uint8_t* section = results.data() + at;
    // A skipped section still counts in categories, so a section of another type, like a buffer
    // that ends early, leaves allPassed false.
    if (Int32At(section) != 4) continue;
    const std::string name(reinterpret_cast<const char*>(section + 4), strnlen(reinterpret_cast<const char*>(section + 4), 44));
    const uint8_t* item = section + kSection;
    // Passing means full marks: the score at offset 96 must equal the full value at 92 within
    // 1e-6, so 9.5 of 10 fails.
    bool ok = std::fabs(static_cast<double>(FloatAt(item + 96)) - FloatAt(item + 92)) < 1e-6;
    if (ok) {
      ++passed;
      if (name.find("Photoshop操作题") != std::string::npos && !historyCheck) {
        --passed;
        ok = false;
      }
    }
    report += PadVerdictLine(name, ok);
  }
  *allPassed = passed == categories;
  return report;
}

bool RunWorkstationCheck(int32_t* allPassed, std::string* report, const char* modulePath, int key) {
  const bool practice = modulePath && std::strstr(modulePath, "Korvessa");
  const std::string moduleFolder = ModuleFolder();
  std::string archive = moduleFolder + kPaperName;
  std::string destination = moduleFolder;
  if (practice) {
    const std::string copy = std::string("D:\\") + kPaperName;
    if (fs::Exists(copy)) {
      fs::SetAttributes(copy, fs::kAttrNormal);
      fs::DeleteFile(copy);
      if (fs::Exists(copy)) return false;
    }
    if (!fs::CopyFile(archive, copy, false) || !fs::Exists(copy)) return false;
    fs::SetAttributes(copy, fs::GetAttributes(copy) & ~fs::kAttrReadOnly);
    archive = copy;
    destination = "D:\\";
  }
  {
    platform::module::Library squale;
    if (!squale.Load("Squale.dll")) return false;
    auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress");
    if (!unpack) return false;
    if (!unpack(archive.c_str(), destination.c_str(), 201)) {
      platform::ui::MessageBox("试卷解压异常。");
      return false;
    }
  }
  const std::string paperFolder = (practice ? std::string("D:\\") : moduleFolder) + kPaperFolder;
  // In the practice edition archive is the copy on D: and goes with the paper; in the exam edition
  // it is the packed original beside the program and has to stay.
  auto removePaper = [&] {
    fs::RemoveTree(paperFolder);
    if (practice) fs::DeleteFile(archive);
  };
  if (practice && fs::Exists(moduleFolder + "flashmx2004.enf")) {
    const std::string script = fs::SystemFolder() + "\\flashmx2004.enf";
    fs::SetAttributes(script, fs::kAttrNormal);
    fs::DeleteFile(script);
    if (!fs::CopyFile(moduleFolder + "flashmx2004.enf", script, false)) {
      platform::ui::MessageBox(
          "无法向系统目录复制脚本文件，请确认当前用户具有系统目录写权限或使用管理员用户登录并重试。软件即将退出。");
      return false;
    }
    if (!fs::Exists(script)) {
      platform::ui::MessageBox("flash 初始化失败");
      return false;
    }
  }
  const PrepareResult prepared = PreparePhotoshop(paperFolder, "PhotoShop", practice ? moduleFolder : "");
  // Only a failed preparation clears the flag here; without an editor marker it stays true and the
  // mark alone decides.
  bool historyCheck = prepared != kPrepareFailed;
  if (!Paper().Open(key, paperFolder)) return false;
  platform::module::Library quillon;
  if (!quillon.Load("Quillon.dll")) return false;
  auto mark = quillon.Function<QuillonFunction>("Quillon");
  if (!mark) return false;
  int categories = 0, total = 0;
  if (!Paper().GetSysmenuCount(&categories) || !Paper().GetQuizTotalCount(&total) || categories < 0 || total < 0)
    return false;
  // Two categories with one question each need 2 * 52 + 2 * 100 = 304 bytes. The zero fill gives
  // unwritten sections type 0, which the report skips.
  std::vector<uint8_t> results(static_cast<size_t>(categories) * kSection + static_cast<size_t>(total) * kItem);
  std::vector<char> logText(65536, 0);
  char speed[33] = {};
  if (HasWebQuestion(paperFolder) && !CheckBrowsers()) {
    fs::RemoveTree(paperFolder);
    return false;
  }
  double totalScore = 0.0;
  char ticket[] = "00001";
  if (!mark(results.data(), static_cast<unsigned>(results.size()), &totalScore, logText.data(), 0, 0, ticket, "Test",
            0, 1, key, paperFolder.c_str(), 0, 0, speed)) {
    quillon.Free();
    removePaper();
    return false;
  }
  quillon.Free();
  if (historyCheck) {
    const std::string history =
        practice ? std::string("D:\\EXAM\\P_R.txt") : std::string(1, paperFolder[0]) + ":\\EXAM\\P_R.txt";
    if (prepared == kPrepared && fs::Exists(history)) {
      fs::File file;
      bool opened = false;
      for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        opened = file.Open(history, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting);
        if (!opened) platform::time::Sleep(50);
      }
      // A log of 50 bytes passes and one of 49 fails, as does a log that cannot be opened in five
      // tries.
      historyCheck = opened && file.Size() > 49;
    }
  }
  removePaper();
  bool passed = false;
  *report = BuildCheckReport(results, categories, historyCheck, &passed);
  *allPassed = passed ? 1 : 0;
  return true;
}

}  // namespace trossel
