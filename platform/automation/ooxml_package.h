// An OOXML package (xlsx, docx, pptx): a zip of XML parts with
// relationships, read from memory with limits so that a hostile file
// cannot exhaust the machine.
//
// Open refuses bytes that are no zip, a zip with too many entries, and a
// zip without "[Content_Types].xml". Read refuses a part that is missing or
// whose size (declared or actual) passes kMaxPartSize, and stops once the
// parts read from one package pass kMaxPackageRead in all. Part names are
// given without a leading "/" ("xl/workbook.xml") and compared exactly, as
// the zip stores them. Failures are values with a reason.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::automation::ooxml {

inline constexpr uint64_t kMaxPartSize = 64ull << 20;
inline constexpr uint64_t kMaxPackageRead = 256ull << 20;
inline constexpr int64_t kMaxEntries = 20000;

struct Relationship {
  std::string type;    // the type's last path segment ("worksheet", "image")
  std::string target;  // the part name, resolved against the source part; as given when external
  bool external = false;
};

class Package {
 public:
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // The package in bytes, which must outlive it: they are read where they
  // lie, so that a large file is not held twice. Null with *error set when
  // it is none.
  static std::unique_ptr<Package> Open(std::string_view bytes, std::string* error);

  bool Has(std::string_view part) const;
  // The part's bytes; nullopt with *error set when it cannot be read.
  std::optional<std::string> Read(std::string_view part, std::string* error) const;
  // The relationships of a part by id (from "<dir>/_rels/<name>.rels"),
  // empty when it has none or they cannot be read; "" for the package's own.
  std::map<std::string, Relationship> Relationships(std::string_view part) const;
  // The target of the package's first relationship of that type
  // ("officeDocument"); "" when there is none.
  std::string RelatedPart(std::string_view part, std::string_view type) const;

 private:
  Package() = default;
  struct Zip;
  std::unique_ptr<Zip> zip_;
  mutable uint64_t readSoFar_ = 0;
};

// Opens the package and reads it with a Reader(package, &why) whose Read()
// gives the model; nullopt with *error set (the package's or the reader's
// reason, else `cannotRead`) when either fails.
template <class Model, class Reader>
std::optional<Model> LoadPackage(std::string_view bytes, const char* cannotRead, std::string* error) {
  std::string why;
  std::unique_ptr<Package> package = Package::Open(bytes, &why);
  if (!package) {
    if (error) *error = why;
    return std::nullopt;
  }
  Reader reader(*package, &why);
  std::optional<Model> model = reader.Read();
  if (!model && error) *error = why.empty() ? cannotRead : why;
  return model;
}

// A relationship target resolved against the folder of source part
// ("xl/workbook.xml" + "worksheets/sheet1.xml" → "xl/worksheets/sheet1.xml";
// "/xl/x.xml" is absolute; ".." climbs, never above the root).
std::string ResolvePartName(std::string_view sourcePart, std::string_view target);

}  // namespace platform::automation::ooxml
