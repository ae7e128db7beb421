#include "tests/testkit/office_fixture.h"

#include "tests/testkit/temp_root.h"

namespace velmora::test {

int ConvertWithLibreOffice(const std::filesystem::path& source, const std::string& filter,
                           const std::filesystem::path& outdir, std::string* output) {
  return Run({Python(), (SourceDir() / "tests/peers/office/soffice_convert.py").string(), source.string(), filter,
              outdir.string()},
             output);
}

}  // namespace velmora::test
