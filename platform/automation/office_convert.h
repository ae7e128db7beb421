// Legacy Office files (.xls, .doc, .ppt) read by converting them first
// with the office suite's headless converter ("soffice --headless
// --convert-to"), since no library reads their formats whole.
//
// The converter runs as a child process (no shell) with a private user
// profile in a fresh temporary folder, writes its result there, and is
// ended by its own process id when it passes the time-out. The original
// file is never changed; the temporary folder is removed in every case.
// A converter that is missing, fails, hangs or writes nothing gives
// nullopt and a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::automation::office {

struct ConverterSettings {
  std::string program = "soffice";  // a path, or a name searched in PATH
  uint32_t timeoutMs = 120000;
};

// The settings in use (tests point them at a missing or hanging program).
ConverterSettings& Converter();

// The bytes of the file (a path text) converted to format ("xlsx", "docx",
// "pptx").
std::optional<std::string> ConvertWithOffice(std::string_view path, std::string_view format, std::string* error);

// Whether the bytes are a legacy compound file (.xls/.doc/.ppt) rather than
// a zip package.
bool IsCompoundFile(std::string_view bytes);

}  // namespace platform::automation::office
