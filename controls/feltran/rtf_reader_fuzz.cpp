// Fuzz target: the RTF reader. The input is the RTF text; what was read is
// written out and read again, so the writer sees every odd document too.
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/feltran/rtf_reader.h"
#include "controls/feltran/rtf_writer.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);  // documents need the font database
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  feltran::rtf::Read(velmora::fuzz::AsText(data, size), cursor);
  const std::string rtf = feltran::rtf::Write(doc);
  QTextDocument again;
  QTextCursor second(&again);
  const auto result = feltran::rtf::Read(rtf, second);
  if (!result.wasRtf) __builtin_trap();  // what we write is always RTF
  return 0;
}
