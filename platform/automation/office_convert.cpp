#include "platform/automation/office_convert.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/fs/fs.h"
#include "platform/process/process.h"

namespace platform::automation::office {

namespace {

// A fresh folder under the system's temporary folder, removed with its
// contents when the holder goes.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "velmora-convert-XXXXXX").string();
    if (ec) pattern = "/tmp/velmora-convert-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

ConverterSettings& Converter() {
  static ConverterSettings settings;
  return settings;
}

bool IsCompoundFile(std::string_view bytes) {
  return bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

std::optional<std::string> ConvertWithOffice(std::string_view path, std::string_view format, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::optional<std::filesystem::path> source = fs::ToNative(path);
  if (!source) return fail("cannot open the file " + std::string(path));
  TempFolder temp;
  if (temp.path().empty()) return fail("no temporary folder for the conversion");
  // The converter works on a copy with a plain name: the original stays
  // untouched and names with blanks or non-ASCII characters cannot confuse it.
  std::string extension = source->extension().string();
  std::filesystem::path input = temp.path() / ("input" + extension);
  std::filesystem::path outDir = temp.path() / "out";
  std::error_code ec;
  std::filesystem::copy_file(*source, input, ec);
  std::filesystem::create_directories(outDir, ec);
  if (ec || !std::filesystem::exists(input)) return fail("cannot open the file " + std::string(path));

  const ConverterSettings& settings = Converter();
  std::vector<std::string> argv = {settings.program,
                                   "-env:UserInstallation=file://" + (temp.path() / "profile").string(),
                                   "--headless",
                                   "--invisible",
                                   "--norestore",
                                   "--nolockcheck",
                                   "--convert-to",
                                   std::string(format),
                                   "--outdir",
                                   outDir.string(),
                                   input.string()};
  process::StartOptions options;
  options.ownGroup = true;
  options.extraEnv.push_back("HOME=" + temp.path().string());
  std::optional<process::Process> child = process::Start(argv, options);
  if (!child) return fail("the office converter (" + settings.program + ") cannot be started");
  uint32_t waited = child->Wait(settings.timeoutMs);
  if (waited != process::kWaitObject0) {
    child->TerminateGroup();
    child->Wait(10000);
    return fail("the office converter did not finish in time");
  }
  std::filesystem::path output = outDir / ("input." + std::string(format));
  std::ifstream in(output, std::ios::binary);
  if (!in) return fail("the office converter could not convert " + std::string(path));
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return data;
}

}  // namespace platform::automation::office
