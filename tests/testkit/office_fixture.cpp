#include "tests/testkit/office_fixture.h"

#include "tests/testkit/temp_root.h"

namespace velmora::test {

int ConvertWithLibreOffice(const std::filesystem::path& source, const std::string& filter,
                           const std::filesystem::path& outdir, std::string* output) {
  return Run({Python(), (SourceDir() / "tests/peers/office/soffice_convert.py").string(), source.string(), filter,
              outdir.string()},
             output);
}

void WriteLibreOfficeProfileWithoutTips(const std::filesystem::path& configHome) {
  WriteFile(configHome / "libreoffice" / "4" / "user" / "registrymodifications.xcu",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
            "oor:op=\"fuse\"><value>false</value></prop></item>\n"
            "</oor:items>\n");
}

}  // namespace velmora::test
