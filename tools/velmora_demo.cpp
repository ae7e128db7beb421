// velmora-demo: marks a sample paper end to end through the grading
// dispatcher's export, as the exam client does at hand-in.
//
//   velmora-demo <paper description.txt> [paper key]
//
// The description (the fixture builder's text form, UTF-8) is written as
// the candidate's exam folder "D:\KS\<candidate>" under the system root
// (VELMORA_ROOT, default ~/.local/share/velmora); "Quillon.dll" is loaded
// from the program folder and called once; the total, the score of every
// question (from the results buffer) and the marking log are printed as
// UTF-8. Exit code 0 when the paper was marked.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/paper/mark_results.h"
#include "foundation/paper/paper_records.h"
#include "tools/paperwriter/paper_writer.h"
#include "platform/automation/application_versions.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace {

using QuillonFunction = bool (*)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int,
                                 const char*, int, int, char*);

constexpr size_t kSectionSize = 52;
constexpr size_t kItemSize = 100;
constexpr size_t kLogTextSize = 65536;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <paper description.txt> [paper key]\n", argv[0]);
    return 2;
  }
  int key = 90;
  if (argc == 3) {
    std::string_view text(argv[2]);
    auto r = std::from_chars(text.data(), text.data() + text.size(), key);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || (key & 0xFF) == 0) {
      std::fprintf(stderr, "the paper key must be a number whose low byte is not 0: %s\n", argv[2]);
      return 2;
    }
  }

  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream description;
  description << in.rdbuf();
  foundation::paperwriter::PaperDescription paper;
  std::string error;
  if (!foundation::paperwriter::ParsePaperDescription(description.str(), &paper, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }

  // The candidate's exam folder under the system root, which is set up as
  // the client's start sets it up.
  platform::fs::EnsureSystemLayout();
  if (int32_t rc = platform::automation::InstallApplicationVersions(); rc != 0)
    std::fprintf(stderr, "the Office versions could not be registered (registry code %d)\n", static_cast<int>(rc));
  const std::string ticket = paper.candidateId.empty() ? "0001" : paper.candidateId;
  const std::string examFolder = "D:\\KS\\" + ticket;
  auto native = platform::fs::ToNative(examFolder);
  if (!native) {
    std::fprintf(stderr, "no drive D: under %s\n", platform::fs::SystemRoot().c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(*native, ec);
  if (!foundation::paperwriter::WritePaperFolder(paper, key, *native, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }

  // The caller sizes the results buffer from the paper alone.
  size_t size = 0;
  for (const auto& category : paper.categories)
    size += kSectionSize + kItemSize * (category.type == foundation::kCategoryOperation ? 1 : category.questions.size());

  platform::module::Library quillon;
  if (!quillon.Load("Quillon.dll")) {
    std::fprintf(stderr, "cannot load Quillon.dll from %s: %s\n", platform::fs::ProgramFolder().c_str(),
                 quillon.error().c_str());
    return 1;
  }
  auto mark = quillon.Function<QuillonFunction>("Quillon");
  if (!mark) {
    std::fprintf(stderr, "Quillon.dll has no export Quillon\n");
    return 1;
  }

  std::vector<uint8_t> buffer(size, 0);
  std::vector<char> log(kLogTextSize, 0);
  std::vector<char> ticketText(ticket.begin(), ticket.end());
  ticketText.push_back(0);
  char speed[33] = {};
  double total = 0.0;
  std::printf("Marking %s (exam folder %s under %s) ...\n", argv[1], examFolder.c_str(),
              platform::fs::SystemRoot().c_str());
  std::fflush(stdout);
  bool marked = mark(buffer.data(), static_cast<unsigned>(size), &total, log.data(), 10, 0, ticketText.data(), "Demo",
                     0, 0, key, examFolder.c_str(), 0, 0, speed);

  for (const auto& box : platform::ui::DefaultSink().boxes())
    std::printf("[message] %s\n", foundation::TerminalText(box.text).c_str());
  if (!marked && log[0] == 0) {
    std::printf("The paper could not be marked.\n");
    return 1;
  }
  std::printf("\nTotal: %.2f\n\n", total);
  std::printf("%s", foundation::MarkResultsTable(foundation::ReadMarkResults(buffer.data(), buffer.size())).c_str());
  std::printf("\nMarking log:\n%s\n", foundation::TerminalText(log.data()).c_str());
  if (!marked) std::printf("The results did not reach the results buffer.\n");
  return marked ? 0 : 1;
}
