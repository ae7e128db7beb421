// Legacy Office files (.xls, .doc, .ppt) read by converting them first
// with the office suite's headless converter ("soffice --headless
// --convert-to"), since no library reads their formats whole.
//
// The converter runs as a child process (no shell) with a private user
// profile in a fresh folder of Velmora's temporary folder, named after this
// process (kConverterFolderPrefix: a later Velmora ends the LibreOffice of
// one that was killed, EndLeftOffices), which also takes its temporary
// files (TMPDIR) and its result; it is ended with its process group (asked
// first, its pipes removed) when it passes the time-out. The original file
// is never changed; the folder is removed in every case.
// A converter that is missing, fails, hangs or writes nothing gives
// nullopt and a reason.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform::automation::office {

struct ConverterSettings {
  std::string program = "soffice";  // a path, or a name searched in PATH
  // The client that hands a file to an office kept running (see
  // ConverterRun) over its own interface: a path or a name in PATH.
  std::string client = "unoconv";
  uint32_t timeoutMs = 120000;  // per file, in both ways
};

// The settings in use (tests point them at a missing or hanging program).
ConverterSettings& Converter();

// A marking run: while one is open, legacy files are converted by one
// office process started at the first file and kept listening on a pipe
// of its own (a private name, a private profile in a private temporary
// folder), driven by the client; the last run to close ends it. A file the
// resident office cannot convert within the time limit fails as a cold
// conversion does, and the office is ended, to start afresh at the next
// file. Without an open run every file starts the converter cold.
class ConverterRun {
 public:
  ConverterRun();
  ~ConverterRun();
  ConverterRun(const ConverterRun&) = delete;
  ConverterRun& operator=(const ConverterRun&) = delete;
};

// The process id of the resident office, -1 when none runs (for tests).
int ResidentConverterPid();

// The bytes of the file (a path text) converted to format ("xlsx", "docx",
// "pptx").
std::optional<std::string> ConvertWithOffice(std::string_view path, std::string_view format, std::string* error);

// Whether the bytes are a legacy compound file (.xls/.doc/.ppt) rather than
// a zip package.
bool IsCompoundFile(std::string_view bytes);

// The package bytes an OOXML loader reads for the file at path whose bytes
// are data: a compound file converted to format, and so is a package (or
// for "docx" rich text) under a legacy name; anything else as it is. A
// file whose name ends in one of legacyExtensions (".xls") and is none of
// these is refused: the applications do not open plain text or empty
// files under those names, though the converter would import them as text.
// data is taken over, not copied, and released before a conversion.
std::optional<std::string> PackageBytes(std::string_view path, std::string data,
                                        std::initializer_list<std::string_view> legacyExtensions,
                                        std::string_view format, std::string* error);

}  // namespace platform::automation::office
