#include "platform/automation/office_convert.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/desktop/office_end.h"
#include "platform/desktop/office_profile.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

#include <unistd.h>

namespace platform::automation::office {

namespace {

// A fresh folder for the converter's LibreOffice in Velmora's temporary
// folder, named after this process so that a later Velmora can end a
// LibreOffice this one left when it was killed (EndLeftOffices): its
// profile, its temporary files (TMPDIR) and its work; removed with its
// contents when the holder goes.
class TempFolder {
 public:
  TempFolder() {
    std::optional<std::filesystem::path> made = desktop::MakeOwnedTempFolder(desktop::kConverterFolderPrefix);
    std::error_code ec;
    if (made && std::filesystem::create_directory(Temp(*made), ec)) path_ = *made;
    else if (made) std::filesystem::remove_all(*made, ec);
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string ProfileArgument() const {
    return desktop::UserInstallationArgument(path_ / desktop::kConverterProfileName);
  }
  // What the office and its client are started with: the folder as their
  // home, its own temporary folder for their temporary files.
  void AddEnvironment(process::StartOptions& options) const {
    options.extraEnv.push_back("HOME=" + path_.string());
    options.extraEnv.push_back("TMPDIR=" + Temp(path_).string());
  }

 private:
  static std::filesystem::path Temp(const std::filesystem::path& folder) { return folder / "tmp"; }
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The office kept running for the open marking runs.
struct Resident {
  std::mutex lock;
  int runs = 0;
  std::unique_ptr<TempFolder> folder;  // the profile and the client's home
  std::optional<process::Process> office;
  std::string pipe;

  // Asked to end, killed when it does not, its pipes removed.
  void Stop() {
    if (office) {
      desktop::EndOfficeGroup(office->pid());
      office->Wait(10000);
    }
    office.reset();
    folder.reset();
  }
  // Starts the office when none runs; false when it cannot be started.
  bool Start(const ConverterSettings& settings) {
    if (office && office->Wait(0) == process::kWaitTimeout) return true;
    Stop();
    folder = std::make_unique<TempFolder>();
    if (folder->path().empty()) return false;
    pipe = folder->path().filename().string();  // private: the folder's name is new
    process::StartOptions options;
    options.ownGroup = true;
    options.nullStdin = true;
    options.stdoutPath = "NUL";
    options.stderrPath = "NUL";
    folder->AddEnvironment(options);
    office = process::Start({settings.program, folder->ProfileArgument(),
                             "--headless", "--invisible", "--norestore", "--nolockcheck", "--nodefault",
                             "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"},
                            options);
    return office.has_value();
  }
};

Resident& TheResident() {
  static Resident* resident = new Resident();  // ended by the last run, never at exit
  return *resident;
}

}  // namespace

ConverterRun::ConverterRun() {
  Resident& r = TheResident();
  std::lock_guard<std::mutex> hold(r.lock);
  ++r.runs;
}

ConverterRun::~ConverterRun() {
  Resident& r = TheResident();
  std::lock_guard<std::mutex> hold(r.lock);
  if (--r.runs == 0) r.Stop();
}

int ResidentConverterPid() {
  Resident& r = TheResident();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.office && r.office->Wait(0) == process::kWaitTimeout ? r.office->pid() : -1;
}

ConverterSettings& Converter() {
  static ConverterSettings settings;
  return settings;
}

bool IsCompoundFile(std::string_view bytes) {
  return bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

std::optional<std::string> PackageBytes(std::string_view path, std::string data,
                                        std::initializer_list<std::string_view> legacyExtensions,
                                        std::string_view format, std::string* error) {
  bool legacyName = false;
  for (std::string_view extension : legacyExtensions)
    legacyName = legacyName || (path.size() >= extension.size() &&
                                text::EqualsNoCase(path.substr(path.size() - extension.size()), extension));
  // Word also opens rich text saved under a legacy name; a package under
  // one goes through the converter as the application would take it.
  const bool richText = format == "docx" && data.compare(0, 5, "{\\rtf") == 0;
  const bool package = data.compare(0, 4, std::string_view("PK\x03\x04", 4)) == 0;
  if (IsCompoundFile(data) || (legacyName && (richText || package))) {
    // The converter reads the file itself: its bytes go first, so that the
    // file and the converted package are never held together.
    std::string().swap(data);
    return ConvertWithOffice(path, format, error);
  }
  if (legacyName) {
    if (error) *error = "not an Office document";
    return std::nullopt;
  }
  return data;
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
  // Copied through the layer: never from a link in an answer folder.
  std::error_code ec;
  const bool copied = fs::CopyFile(path, fs::FromNative(input), true);
  std::filesystem::create_directories(outDir, ec);
  if (!copied || ec || !std::filesystem::exists(input)) return fail("cannot open the file " + std::string(path));

  const ConverterSettings& settings = Converter();
  std::filesystem::path output = outDir / ("input." + std::string(format));
  auto result = [&]() -> std::optional<std::string> {
    bool ok = false;
    std::string data = ReadFileBytes(output, &ok);
    if (!ok) return fail("the office converter could not convert " + std::string(path));
    return data;
  };

  Resident& resident = TheResident();
  {
    std::lock_guard<std::mutex> hold(resident.lock);
    if (resident.runs > 0) {
      if (!resident.Start(settings)) return fail("the office converter (" + settings.program + ") cannot be started");
      // The office opens its pipe some seconds after it starts: the client,
      // which never starts an office of its own, is tried again while it
      // finds no listener (its exit code 113), within the time limit.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.timeoutMs);
      process::StartOptions options;
      options.ownGroup = true;
      options.nullStdin = true;
      options.stdoutPath = "NUL";
      options.stderrPath = "NUL";
      resident.folder->AddEnvironment(options);
      // The system's python, which has the office's own interface module.
      options.extraEnv.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
      constexpr int kNoListener = 113;
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::optional<process::Process> client =
            left.count() <= 0 ? std::nullopt
                              : process::Start({settings.client, "--pipe=" + resident.pipe, "--no-launch",
                                                "--format=" + std::string(format), "--output=" + output.string(),
                                                input.string()},
                                               options);
        if (left.count() > 0 && !client)
          return fail("the office converter's client (" + settings.client + ") cannot be started");
        if (!client || client->Wait(static_cast<uint32_t>(left.count())) != process::kWaitObject0) {
          if (client) {
            client->TerminateGroup();
            client->Wait(10000);
          }
          // An office that took too long may be stuck in the file: the
          // next file gets a fresh one.
          resident.Stop();
          return fail("the office converter did not finish in time");
        }
        if (client->exitCode() != kNoListener) break;
        if (resident.office->Wait(0) != process::kWaitTimeout) {
          resident.Stop();
          return fail("the office converter ended before it could convert " + std::string(path));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      return result();
    }
  }

  std::vector<std::string> argv = {settings.program,
                                   temp.ProfileArgument(),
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
  temp.AddEnvironment(options);
  std::optional<process::Process> child = process::Start(argv, options);
  if (!child) return fail("the office converter (" + settings.program + ") cannot be started");
  uint32_t waited = child->Wait(settings.timeoutMs);
  if (waited != process::kWaitObject0) {
    desktop::EndOfficeGroup(child->pid());
    child->Wait(10000);
    return fail("the office converter did not finish in time");
  }
  return result();
}

}  // namespace platform::automation::office
