// A stand-in for the Flash grader Kindral ("Kindral.dll"): the test copies
// it into its program folder as libKindral.so.
//
// Flash2004Score(rule, xml path, caller key, showValues) appends one record
// to the file named by $VELMORA_FLASH_GRADER_LOG: the four arguments as
// texts, each followed by a NUL byte, and a newline. It returns the number
// in the content attribute of the described document, 0 when the
// description cannot be read.
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/fs/fs.h"

extern "C" __attribute__((visibility("default"))) double Flash2004Score(const char* rule, const char* xmlPath,
                                                                       const char* key, int showValues) {
  if (const char* log = std::getenv("VELMORA_FLASH_GRADER_LOG")) {
    std::ofstream out(log, std::ios::app | std::ios::binary);
    for (const char* field : {rule, xmlPath, key}) out << (field ? field : "") << '\0';
    out << showValues << '\0' << '\n';
  }
  std::string xml;
  if (xmlPath == nullptr || !platform::fs::ReadWholeFile(xmlPath, xml)) return 0.0;
  const std::string attribute = "content=\"";
  const size_t at = xml.find(attribute);
  return at == std::string::npos ? 0.0 : std::atof(xml.c_str() + at + attribute.size());
}
