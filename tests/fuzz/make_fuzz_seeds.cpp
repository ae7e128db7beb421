// velmora-make-fuzz-seeds: writes the seeds whose writers are this
// system's own C++ code (the rest come from the Python writers, see
// make_seeds.sh):
//
//   velmora-make-fuzz-seeds <tests/fuzz folder>
//
// file_list_archive (Squale's pack of a paper-like folder and of one file),
// lzari_coder (those packs coded), archive (Tirrel's archive of the folder
// and of one file, at offsets 0), reg_text (a registry root's file).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/tirrel/archive.h"
#include "helpers/squale/file_list_archive.h"
#include "helpers/squale/lzari_coder.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

namespace fsys = std::filesystem;
namespace fz = velmora::fuzz;

std::string Native(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Put(const fsys::path& seeds, const std::string& name, const fsys::path& from) {
  if (!fsys::exists(from)) {
    std::fprintf(stderr, "not written: %s\n", from.c_str());
    return false;
  }
  fz::WriteFile(seeds / name, Native(from));
  return true;
}

// A small paper-like folder: texts, a GBK name, an empty file, a sub-folder.
void MakeSource() {
  platform::fs::CreateDirectories("D:\\SRC\\PAPER\\SUB");
  platform::fs::WriteFileAtomic("D:\\SRC\\PAPER\\KSSJ.TTS", std::string(300, '\x5a'));
  platform::fs::WriteFileAtomic("D:\\SRC\\PAPER\\\xce\xc4\xbc\xfe.txt", "\xbf\xbc\xca\xd4 text\r\n");
  platform::fs::WriteFileAtomic("D:\\SRC\\PAPER\\empty.dat", "");
  platform::fs::WriteFileAtomic("D:\\SRC\\PAPER\\SUB\\a.doc", std::string(700, 'a') + "abcabcabc");
  platform::fs::WriteFileAtomic("D:\\SRC\\ONE.txt", "one file\r\n");
}

// Notes a step that failed.
bool Step(bool done, const char* what) {
  if (!done) std::fprintf(stderr, "failed: %s\n", what);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const fsys::path out = argv[1];
  const fsys::path drive = fz::Drive('D');
  MakeSource();
  bool ok = true;

  // Squale: packs, then the packs coded.
  squale::CFileListArchive folderPack("D:\\folder.pack");
  ok &= Step(folderPack.PackList({"D:\\SRC\\PAPER"}, "D:\\folder.pack"), "folderPack.PackList");
  squale::CFileListArchive filePack("D:\\file.pack");
  ok &= Step(filePack.PackList({"D:\\SRC\\ONE.txt"}, "D:\\file.pack"), "filePack.PackList");
  ok &= Put(out / "file_list_archive" / "seeds", "folder.pack", drive / "folder.pack");
  ok &= Put(out / "file_list_archive" / "seeds", "file.pack", drive / "file.pack");
  for (const char* name : {"folder", "file"}) {
    squale::CLzariCoder coder;
    ok &= Step(coder.EncodeFile(std::string("D:\\") + name + ".pack", std::string("D:\\") + name + ".lza"), "coder.EncodeFile");
    ok &= Put(out / "lzari_coder" / "seeds", std::string(name) + ".lza", drive / (std::string(name) + ".lza"));
  }

  // Tirrel: archives of the folder and of one file.
  ok &= Step(CQbxCompress::HLCompress("D:\\folder.qbf", "D:\\SRC\\PAPER", "D:\\SRC", 0), "HLCompress");
  ok &= Step(CQbxCompress::HLCompress("D:\\file.qbf", "D:\\SRC\\ONE.txt", "D:\\SRC", 0), "HLCompress");
  ok &= Put(out / "archive" / "seeds", "folder.qbf", drive / "folder.qbf");
  ok &= Put(out / "archive" / "seeds", "file.qbf", drive / "file.qbf");

  // The registry: a user root's file with every value type.
  namespace reg = platform::registry;
  reg::HKEY key = 0;
  ok &= Step(reg::CreateKey(reg::HKEY_CURRENT_USER, "Software\\Haldenco\\\xbf\xbc\xca\xd4", 0, 0, &key, nullptr) == 0, "reg::CreateKey");
  reg::SetString(key, "", "default");
  reg::SetString(key, "Path", "C:\\path with \"quotes\"\\\xce\xc4");
  reg::SetString(key, "Expand", "%TEMP%\\x", reg::REG_EXPAND_SZ);
  reg::SetDword(key, "Count", 10);
  const char blob[] = "\x01\x02\x03\x00\xff";
  reg::SetValue(key, "Blob", reg::REG_BINARY, blob, sizeof blob - 1);
  const char multi[] = "a\0b\0\0";
  reg::SetValue(key, "List", reg::REG_MULTI_SZ, multi, sizeof multi - 1);
  reg::SetString(key, "Lines", "one\r\ntwo");
  reg::CloseKey(key);
  ok &= Put(out / "reg_text" / "seeds", "user.reg", fz::Root() / "registry" / "HKEY_CURRENT_USER.reg");
  return ok ? 0 : 1;
}
