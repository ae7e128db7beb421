// Throughput of the archive path (pack + LZARI, and back) on a generated
// paper-like folder, beside gzip -6 on the same pack; with a folder of
// reference programs, our coders against them in the same run.
//
//   squale_bench [megabytes (20)] [work folder ("": a new folder under /tmp)]
//                [reference folder] [runs (5)]
//
// The folder holds question folders with GBK texts, markup, office-like
// binary records, uncompressed pictures and some incompressible media, in
// the proportions a practical paper has. Numbers go to standard output.
//
// The reference folder holds the published programs built from their C
// sources ("lzari" and "lzhuf", used as `lzari e IN OUT`, `lzari d IN OUT`).
// Each run then codes the pack with ours and with theirs, alternating which
// goes first, and with gzip -6 and zstd -3 as what a user would pick
// instead; the medians of the CPU times (user + system) are printed with
// the reference's time divided by ours (above 1: ours is faster). The
// outputs are compared byte for byte: LZARI files whole, the LZHUF block
// after its 28-byte header against the published output after its 4-byte
// size.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "base/tirrel/lzhuf_codec.h"
#include "helpers/squale/file_list_archive.h"
#include "helpers/squale/lzari_coder.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/time/clock.h"

namespace {

namespace fs = platform::fs;
uint32_t Now() { return platform::time::SystemClock().TickCount(); }
double Seconds(uint32_t since) { return (Now() - since) / 1000.0; }

// GBK text: sentences from a small vocabulary, as question texts and
// candidates' answers are.
std::string GbkText(std::mt19937& rng, size_t size) {
  static const char* kWords[] = {"考生", "请在", "规定时间内", "认真阅读", "试题", "按照要求", "完成", "全部",
                                 "答题", "文档", "表格", "演示文稿", "设置", "字体", "段落", "格式",
                                 "保存", "文件夹", "计算机", "网络", "Word", "Excel", "2024", " "};
  std::string s;
  while (s.size() < size) {
    s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
    if (rng() % 12 == 0) s += "。\r\n";
  }
  s.resize(size);
  return s;
}

std::string Markup(std::mt19937& rng, size_t size) {
  std::string s = "<html><head><meta charset=\"gb2312\"><title>试题</title></head><body>\r\n";
  while (s.size() < size) {
    int n = static_cast<int>(rng() % 1000);
    s += "<p class=\"q" + std::to_string(n % 17) + "\" style=\"font-size:" + std::to_string(9 + n % 6) +
         "pt\">" + GbkText(rng, 40 + rng() % 80) + "</p>\r\n";
    if (n % 7 == 0) s += "<table border=\"1\"><tr><td>" + std::to_string(n) + "</td><td>合计</td></tr></table>\r\n";
  }
  s.resize(size);
  return s;
}

// Office-like binary: sector-sized records, zero runs, small counters and
// UTF-16 text.
std::string OfficeBinary(std::mt19937& rng, size_t size) {
  std::string s;
  while (s.size() < size) {
    switch (rng() % 4) {
      case 0:
        s.append(512, '\0');
        break;
      case 1:
        for (int i = 0; i < 64; ++i) {
          uint32_t v = static_cast<uint32_t>(i * 3 + rng() % 4);
          s.append(reinterpret_cast<const char*>(&v), 4);
          s.append("\x01\x00\x02\x00", 4);
        }
        break;
      case 2:
        for (char c : GbkText(rng, 200)) {
          s += c;
          s += '\0';
        }
        break;
      default:
        for (int i = 0; i < 128; ++i) s += static_cast<char>(rng() & 0xFF);
        break;
    }
  }
  s.resize(size);
  return s;
}

// An uncompressed picture: smooth gradients with a little noise.
std::string Picture(std::mt19937& rng, size_t size) {
  std::string s = "BM";
  s.resize(54, '\0');
  for (size_t i = 0; s.size() < size; ++i) {
    size_t x = i % 800, y = i / 800;
    s += static_cast<char>((x / 4 + (rng() % 3)) & 0xFF);
    s += static_cast<char>((y / 3) & 0xFF);
    s += static_cast<char>(((x + y) / 8) & 0xFF);
  }
  s.resize(size);
  return s;
}

std::string Media(std::mt19937& rng, size_t size) {
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

bool Write(const std::string& path, const std::string& data) {
  fs::File f;
  return f.Open(path, fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways) &&
         f.Write(data.data(), data.size()) == static_cast<int64_t>(data.size());
}

uint64_t Generate(const std::string& folder, uint64_t total) {
  std::mt19937 rng(20240501);
  fs::CreateDirectories(folder);
  Write(folder + "/KSSJ.TTS", GbkText(rng, 200000));
  Write(folder + "/SysMenu.tts", OfficeBinary(rng, 4000));
  uint64_t written = 204000;
  for (int q = 1; written < total; ++q) {
    std::string dir = folder + "/" + std::to_string(1000 + q);
    fs::CreateDirectories(dir);
    struct Kind {
      const char* name;
      int weight;  // per cent of the data
      std::string (*make)(std::mt19937&, size_t);
    };
    static const Kind kKinds[] = {{"answer.txt", 30, GbkText}, {"index.htm", 20, Markup},
                                  {"doc1.doc", 25, OfficeBinary}, {"pic.bmp", 15, Picture},
                                  {"clip.jpg", 10, Media}};
    for (const auto& k : kKinds) {
      size_t size = static_cast<size_t>(k.weight) * 4000 + rng() % 20000;
      if (written + size > total) size = static_cast<size_t>(total - written);
      Write(dir + "/" + k.name, k.make(rng, size));
      written += size;
      if (written >= total) break;
    }
  }
  return written;
}

double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of work done in this process; -1 when it fails.
double InProcess(const std::function<bool()>& work) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  bool ok = work();
  getrusage(RUSAGE_SELF, &after);
  return ok ? CpuSeconds(after) - CpuSeconds(before) : -1.0;
}

// CPU seconds of a program run with its standard output into a file
// (/dev/null by default); -1 when it fails.
double Child(std::vector<std::string> argv, const std::string& output = "/dev/null") {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int status = -1;
  rusage u{};
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) wait4(pid, &status, 0, &u);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CpuSeconds(u) : -1.0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string ReadAll(const std::string& path) {
  std::string data;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.append(buffer, n);
    std::fclose(f);
  }
  return data;
}

// Our LZHUF block coder on a whole file.
bool LzhufEncode(const std::string& input, const std::string& output) {
  std::FILE* in = std::fopen(input.c_str(), "rb");
  std::FILE* out = std::fopen(output.c_str(), "w+b");
  CQbxLzhufCodec codec;
  bool ok = in && out && codec.Encode(in, out, 0, 0, -1) >= 0;
  if (in) std::fclose(in);
  if (out) std::fclose(out);
  return ok;
}

// One measure: ours against another program, the medians of both.
struct Pair {
  const char* name;
  std::function<double()> ours, theirs;
};

// Runs every pair `runs` times, alternating which side goes first, and
// prints the medians and the ratio.
void Compare(const std::vector<Pair>& pairs, int runs, double mb, const char* theirName) {
  std::vector<std::vector<double>> oursTimes(pairs.size()), theirTimes(pairs.size());
  for (int run = 0; run < runs; ++run) {
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (run % 2 == 0) {
        oursTimes[i].push_back(pairs[i].ours());
        theirTimes[i].push_back(pairs[i].theirs());
      } else {
        theirTimes[i].push_back(pairs[i].theirs());
        oursTimes[i].push_back(pairs[i].ours());
      }
    }
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    bool failed = std::count(oursTimes[i].begin(), oursTimes[i].end(), -1.0) +
                  std::count(theirTimes[i].begin(), theirTimes[i].end(), -1.0);
    double ours = Median(oursTimes[i]), theirs = Median(theirTimes[i]);
    if (failed) {
      std::printf("%-18s failed\n", p.name);
      continue;
    }
    std::printf("%-18s ours %6.2f s %6.1f MB/s   %s %6.2f s %6.1f MB/s   %s / ours %5.2fx\n", p.name, ours, mb / ours,
                theirName, theirs, mb / theirs, theirName, theirs / ours);
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20;
  std::string work;
  if (argc > 2 && argv[2][0] != '\0') {
    work = argv[2];
  } else {
    char tmpl[] = "/tmp/squale-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    work = tmpl;
  }
  const std::string paper = work + "/P0001", pack = work + "/P0001.HLC.cmb", archive = work + "/P0001.HLC";
  const std::string unpacked = work + "/out", repack = work + "/out.cmb";
  uint64_t bytes = Generate(paper, megabytes * 1024 * 1024);
  double mb = static_cast<double>(bytes) / (1024 * 1024);

  auto t = Now();
  squale::CFileListArchive packer(pack);
  if (!packer.PackList({paper}, pack)) return std::puts("pack failed"), 1;
  double tPack = Seconds(t);

  t = Now();
  squale::CLzariCoder encoder;
  if (!encoder.EncodeFile(pack, archive)) return std::puts("encode failed"), 1;
  double tEncode = Seconds(t);

  t = Now();
  squale::CLzariCoder decoder;
  if (!decoder.DecodeFile(archive, repack)) return std::puts("decode failed"), 1;
  double tDecode = Seconds(t);

  t = Now();
  squale::CFileListArchive reader(repack);
  reader.SetUnpack(102, unpacked, "");
  std::vector<squale::FileInfo> records;
  if (!reader.ReadTable(records) || !reader.ExtractAll(records, unpacked)) return std::puts("unpack failed"), 1;
  double tUnpack = Seconds(t);

  t = Now();
  auto gzip = platform::process::Start({"gzip", "-6", "-k", "-f", pack});
  if (!gzip || gzip->Wait(0xFFFFFFFF) != platform::process::kWaitObject0) return std::puts("gzip failed"), 1;
  double tGzip = Seconds(t);

  double packSize = static_cast<double>(fs::FileSize(pack).value_or(0));
  double lzariSize = static_cast<double>(fs::FileSize(archive).value_or(0));
  double gzipSize = static_cast<double>(fs::FileSize(pack + ".gz").value_or(0));
  std::printf("folder            %.1f MB of files, pack %.1f MB\n", mb, packSize / (1024 * 1024));
  std::printf("pack              %6.2f s  %7.1f MB/s\n", tPack, mb / tPack);
  std::printf("LZARI encode      %6.2f s  %7.1f MB/s  size %5.1f%%\n", tEncode, mb / tEncode,
              100 * lzariSize / packSize);
  std::printf("pack + encode     %6.2f s  %7.1f MB/s\n", tPack + tEncode, mb / (tPack + tEncode));
  std::printf("LZARI decode      %6.2f s  %7.1f MB/s\n", tDecode, mb / tDecode);
  std::printf("unpack            %6.2f s  %7.1f MB/s\n", tUnpack, mb / tUnpack);
  std::printf("gzip -6           %6.2f s  %7.1f MB/s  size %5.1f%%\n", tGzip, mb / tGzip, 100 * gzipSize / packSize);

  int status = 0;
  if (argc > 3) {
    const std::string ref = argv[3];
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const std::string ours = work + "/ours", theirs = work + "/theirs";
    std::printf("\nCPU seconds, medians of %d runs alternating with the published programs (%s):\n", runs, ref.c_str());
    const std::vector<Pair> published = {
        {"LZARI encode", [&] { return InProcess([&] { return squale::CLzariCoder().EncodeFile(pack, ours + ".lzari"); }); },
         [&] { return Child({ref + "/lzari", "e", pack, theirs + ".lzari"}); }},
        {"LZARI decode", [&] { return InProcess([&] { return squale::CLzariCoder().DecodeFile(archive, ours + ".unlzari"); }); },
         [&] { return Child({ref + "/lzari", "d", archive, theirs + ".unlzari"}); }},
        {"LZHUF encode", [&] { return InProcess([&] { return LzhufEncode(pack, ours + ".lzhuf"); }); },
         [&] { return Child({ref + "/lzhuf", "e", pack, theirs + ".lzhuf"}); }},
    };
    Compare(published, runs, mb, "published");
    const std::string original = ReadAll(pack);
    const std::string lzari = ReadAll(ours + ".lzari"), lzhuf = ReadAll(ours + ".lzhuf"), theirLzhuf = ReadAll(theirs + ".lzhuf");
    bool same = !lzari.empty() && lzari == ReadAll(theirs + ".lzari") && ReadAll(ours + ".unlzari") == original &&
                ReadAll(theirs + ".unlzari") == original && lzhuf.size() > 28 && theirLzhuf.size() > 4 &&
                lzhuf.compare(28, std::string::npos, theirLzhuf, 4, std::string::npos) == 0;
    std::printf("identical bytes    %s\n", same ? "yes (LZARI code, LZHUF stream, both decodings)" : "NO");
    if (!same) status = 1;

    std::printf("\nWhat a user would pick instead (ours against gzip -6 and zstd -3, decoding too):\n");
    const std::vector<Pair> others = {
        {"LZARI enc vs gzip", [&] { return InProcess([&] { return squale::CLzariCoder().EncodeFile(pack, ours + ".lzari"); }); },
         [&] { return Child({"gzip", "-6", "-c", pack}, theirs + ".gz"); }},
        {"LZARI dec vs gzip", [&] { return InProcess([&] { return squale::CLzariCoder().DecodeFile(archive, ours + ".unlzari"); }); },
         [&] { return Child({"gzip", "-d", "-c", theirs + ".gz"}, theirs + ".ungz"); }},
    };
    Compare(others, runs, mb, "gzip");
    const std::vector<Pair> zstd = {
        {"LZARI enc vs zstd", [&] { return InProcess([&] { return squale::CLzariCoder().EncodeFile(pack, ours + ".lzari"); }); },
         [&] { return Child({"zstd", "-3", "-q", "-c", pack}, theirs + ".zst"); }},
        {"LZARI dec vs zstd", [&] { return InProcess([&] { return squale::CLzariCoder().DecodeFile(archive, ours + ".unlzari"); }); },
         [&] { return Child({"zstd", "-d", "-q", "-c", theirs + ".zst"}, theirs + ".unzst"); }},
    };
    Compare(zstd, runs, mb, "zstd");
    double zstdSize = static_cast<double>(fs::FileSize(theirs + ".zst").value_or(0));
    std::printf("sizes              LZARI %.1f%%  LZHUF %.1f%%  gzip -6 %.1f%%  zstd -3 %.1f%% of the pack\n",
                100 * lzariSize / packSize, 100 * static_cast<double>(lzhuf.size()) / packSize, 100 * gzipSize / packSize,
                100 * zstdSize / packSize);
  }
  if (argc <= 2 || argv[2][0] == '\0') fs::RemoveTree(work);
  return status;
}
