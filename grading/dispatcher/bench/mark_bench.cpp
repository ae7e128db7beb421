// CPU time of marking a whole paper beside the time to read its files.
//
//   mark_bench [questions (100)] [markings (5)]
//
// Writes a paper of objective questions (single and multiple choice,
// true/false, fill-in) and practical questions graded by a stand-in grader
// into a fresh system root, marks it repeatedly through the dispatcher with
// a fake clock (the waits the marking must make take no time), and
// alternates each marking with `cat` of the paper folder's files. Prints the
// median CPU time of a marking, of `cat` and their ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
using velmora::test::PaperCategory;
using velmora::test::PaperQuestion;

double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double SelfCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return CpuSeconds(u);
}

// CPU time of one `cat` of the files (user + system of the child).
double CatCpu(const std::vector<std::string>& files) {
  std::vector<char*> argv;
  std::string cat = "cat";
  argv.push_back(cat.data());
  std::vector<std::string> copies = files;
  for (std::string& f : copies) argv.push_back(f.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  rusage u{};
  if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) == 0) wait4(pid, &status, 0, &u);
  posix_spawn_file_actions_destroy(&actions);
  return CpuSeconds(u);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// A paper of `questions` questions: a tenth practical, the rest objective.
velmora::test::PaperDescription MakePaper(int questions) {
  velmora::test::PaperDescription paper;
  paper.candidateId = "0001";
  paper.examFlag = "0123456789012345678";
  paper.paperNumber = 1;
  const int practical = std::max(1, questions / 10), objective = questions - practical;
  const std::string text = "在计算机中，1 KB 等于（　）字节。A. 1000　　B. 1012　　C. 1024　　D. 2048\r\n";
  struct Kind {
    const char* name;
    int type;
    int share;  // per cent of the objective questions
  } kinds[] = {{"单项选择题", 0, 40}, {"多项选择题", 1, 20}, {"判断题", 3, 25}, {"填空题", 5, 15}};
  int made = 0;
  for (const Kind& k : kinds) {
    PaperCategory c;
    c.name = k.name;
    c.type = k.type;
    c.score = "20";
    int count = k.type == 5 ? objective - made : objective * k.share / 100;
    for (int i = 0; i < count; ++i, ++made) {
      PaperQuestion q;
      q.text = text;
      q.score = "2";
      q.tag = std::string("Q") + std::to_string(made);
      if (k.type == 5) {
        q.blanks = {{"[HL]CPU[/HL][HL]中央处理器[/HL]", i % 2 ? "cpu" : "内存"}, {"[HL]内存[/HL]", "内存"}};
      } else {
        q.standard = k.type == 1 ? "ABD" : k.type == 3 ? "Y" : "C";
        q.candidate = i % 3 ? q.standard : (k.type == 3 ? "N" : "A");
      }
      c.questions.push_back(q);
    }
    paper.categories.push_back(c);
  }
  for (int i = 0; i < practical; ++i) {
    PaperCategory c;
    c.name = "FTP操作题" + std::to_string(i + 1);
    c.type = 4;
    c.kind = 150;
    PaperQuestion q;
    q.text = "上传文件\r\n&&Z&&\r\nFTP\r\n&&D&&\r\n&6 LOGIN\r\n";
    q.score = "10";
    q.tag = "FTP" + std::to_string(i);
    c.questions.push_back(q);
    paper.categories.push_back(c);
  }
  for (int i = 0; i < practical; ++i) paper.folders.push_back("FTP");
  return paper;
}

unsigned ResultSize(const velmora::test::PaperDescription& paper) {
  unsigned size = 0;
  for (const auto& c : paper.categories) size += 52 + 100 * static_cast<unsigned>(c.type == 4 ? 1 : c.questions.size());
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const int questions = argc > 1 ? std::atoi(argv[1]) : 100;
  const int markings = argc > 2 ? std::atoi(argv[2]) : 5;
  velmora::test::TempRoot root;
  // The program folder: the typing-answer library and the stand-in grader.
  const fsys::path bin = fsys::read_symlink("/proc/self/exe").parent_path();
  const fsys::path program = root.root() / "program";
  fsys::create_directories(program);
  fsys::copy_file(bin / "libRavelle.so", program / "libRavelle.so");
  fsys::copy_file(bin / "libMarkBenchGrader.so", program / "libNolvex.so");
  platform::fs::SetProgramFolder(program);
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  platform::ui::RecordingSink sink;
  platform::ui::SetMessageSink(&sink);

  const velmora::test::PaperDescription paper = MakePaper(questions);
  const fsys::path exam = root.drive('d') / "KS" / "0001";
  std::string error;
  if (!velmora::test::WritePaperFolder(paper, 0x5A, exam, &error)) {
    std::fprintf(stderr, "paper: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> files;
  uintmax_t bytes = 0;
  for (const auto& e : fsys::recursive_directory_iterator(exam))
    if (e.is_regular_file()) {
      files.push_back(e.path().string());
      bytes += e.file_size();
    }

  std::vector<double> mark, cat;
  double total = 0;
  for (int run = 0; run < markings; ++run) {
    std::vector<uint8_t> buffer(ResultSize(paper) + 8, 0);
    std::vector<char> log(quillon::CMarkDispatcher::kLogTextSize, 0);
    char speed[33] = {}, ticket[] = "0001";
    const double before = SelfCpu();
    quillon::CMarkDispatcher dispatcher;
    bool ok = dispatcher.MarkAll(buffer.data(), ResultSize(paper), &total, log.data(), 0, 0, ticket, "Bench", 0, 0,
                                 0x5A, "D:\\KS\\0001", 0, 0, speed);
    mark.push_back(SelfCpu() - before);
    if (!ok) {
      std::fprintf(stderr, "marking failed\n");
      return 1;
    }
    cat.push_back(CatCpu(files));
  }
  const double m = Median(mark), c = Median(cat);
  std::printf("paper             %d questions, %zu files, %.1f KB\n", questions, files.size(), bytes / 1024.0);
  std::printf("marking (CPU)     %8.2f ms   total %.2f\n", m * 1000, total);
  std::printf("cat of the files  %8.2f ms\n", c * 1000);
  std::printf("ratio             %8.1f x\n", c > 0 ? m / c : 0.0);
  return 0;
}
