// The published 1989 LZARI and LZHUF programs, built from the reference C
// sources of the outside reference data (reference/, reference_data.h) into a test's own
// folder, for cross-checks on more inputs than the stored vectors.
#pragma once

#include <filesystem>
#include <string>

namespace velmora::test {

// Builds reference/<name>.c ("lzari" or "lzhuf") with the system C compiler
// into folder; the program's path, or empty (with *why) when the source or
// a compiler is missing or the build fails.
std::filesystem::path BuildReferenceProgram(const std::string& name, const std::filesystem::path& folder,
                                            std::string* why);

// Paper-like test data of `size` bytes: GBK-like text, markup, tables of
// rising counters, zero runs, smooth pictures and noise, in blocks.
std::string PaperLikeData(size_t size, unsigned seed);

}  // namespace velmora::test
