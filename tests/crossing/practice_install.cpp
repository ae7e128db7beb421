/*
 * Takes the practice set through steps that build on one another: InstallPracticeSet fills the
 * root's C drive, UnpackPracticePaper turns one archive into the candidate's folder, and
 * MarkUnpackedPaper reads scores out of Quillon's raw result bytes. VELMORA_ROOT stays set
 * afterwards, so the test has to unset it.
 */
#include "tests/crossing/practice_install.h"

#include <cstdlib>
#include <cstring>

#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "shell/corvane/shell_folders.h"
#include "tests/fixtures/paper/quillon_marking.h"

namespace crossing {

bool InstallPracticeSet(const velmora::test::TempRoot& root, const std::filesystem::path& source) {
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  const int rc = velmora::test::Run({(velmora::test::BinDir() / "velmora-make-practice").string(),
                                     (source.empty() ? velmora::test::SourceDir() / "samples/practice" : source).string(),
                                     (root.drive('C') / "Program Files" / "Practice").string()});
  platform::registry::ResetForTests();
  return rc == 0;
}

std::optional<std::filesystem::path> UnpackPracticePaper(const std::string& group, const std::string& paper) {
  platform::module::Library squale("Squale.dll");
  auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress");
  if (!unpack) return std::nullopt;
  // Answers copied into an earlier paper go too, so a second marking starts from the bare paper.
  platform::fs::RemoveTree("D:\\KS\\0001");
  if (!platform::fs::CopyFile(corvane::PaperArchiveOf(corvane::GroupsFolder() + group, paper), "D:\\copy.hlc", false) ||
      !unpack("D:\\copy.hlc", "D:\\KS\\0001", 101))
    return std::nullopt;
  return platform::fs::ToNative("D:\\KS\\0001");
}

std::optional<std::map<std::string, float>> MarkUnpackedPaper(size_t questions, std::string* log) {
  velmora::test::QuillonMarking m = velmora::test::MarkThroughQuillon(questions);
  *log = m.marked ? m.log : m.error;
  if (!m.marked) return std::nullopt;
  std::map<std::string, float> scores;
  // Section and item records alternate, so the walk starts behind the first section and each step
  // passes one item and the next section. An item cut off at the end is not read.
  for (size_t at = velmora::test::kQuillonSectionSize; at + velmora::test::kQuillonItemSize <= m.results.size();
       at += velmora::test::kQuillonSectionSize + velmora::test::kQuillonItemSize) {
    const char* tag = reinterpret_cast<const char*>(m.results.data() + at + 4);
    // A tag that fills its 32 bytes has no closing null, so strnlen sets the bound.
    scores[std::string(tag, strnlen(tag, 32))] = velmora::test::QuillonFloatAt(m.results, at + 96);
  }
  return scores;
}

}  // namespace crossing
