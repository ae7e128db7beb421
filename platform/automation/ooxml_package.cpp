/*
 * Opens a zip held in memory with libzip, hands out its parts as strings within size limits, and
 * follows the relationships between parts. Open checks the archive before a Package reaches the
 * caller. Relationships finds a part's .rels file, reads it through Read, parses it and resolves
 * its targets with ResolvePartName; RelatedPart searches that result. Successful reads, those of
 * .rels files included, add to the shared total in readSoFar_.
 */
#include "platform/automation/ooxml_package.h"

#include <zip.h>

#include <vector>

#include "platform/automation/ooxml_xml.h"

namespace platform::automation::ooxml {

struct Package::Zip {
  zip_t* handle = nullptr;
  // Discarding closes the archive without writing anything back.
  ~Zip() {
    if (handle) zip_discard(handle);
  }
};

// Defined here because unique_ptr needs the complete Zip to destroy it, and the header only
// declares it.
Package::~Package() = default;

std::unique_ptr<Package> Package::Open(std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Package> {
    if (error) *error = why;
    return nullptr;
  };
  // The constructor is private, so make_unique cannot be used.
  std::unique_ptr<Package> package(new Package());
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The 0 tells libzip not to free the buffer, which stays the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
  if (!source) {
    zip_error_fini(&zerr);
    return fail("out of memory");
  }
  zip_t* handle = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
  if (!handle) {
    // A successful open takes over the source; after a failed one it is still ours to free.
    zip_source_free(source);
    // The message belongs to zerr, so it is copied before zip_error_fini releases it.
    std::string why = zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return fail("not a zip file (" + why + ")");
  }
  zip_error_fini(&zerr);
  package->zip_ = std::make_unique<Zip>();
  package->zip_->handle = handle;
  // The handle is owned by the package from here on, so a failing return also closes the archive.
  if (zip_get_num_entries(handle, 0) > kMaxEntries) return fail("too many parts");
  if (!package->Has("[Content_Types].xml")) return fail("not an Office Open XML package (no content types)");
  return package;
}

bool Package::Has(std::string_view part) const {
  return zip_name_locate(zip_->handle, std::string(part).c_str(), 0) >= 0;
}

std::optional<std::string> Package::Read(std::string_view part, std::string* error) const {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = std::string(part) + ": " + why;
    return std::nullopt;
  };
  std::string name(part);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip_->handle, name.c_str(), 0, &st) != 0) return fail("part missing");
  // This is the size the archive declares, and it may be absent; the loop below checks the bytes
  // that really come out.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartSize) return fail("part too large");
  zip_file_t* file = zip_fopen(zip_->handle, name.c_str(), 0);
  if (!file) return fail("part cannot be read");
  std::string data;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    data.append(buffer.data(), static_cast<size_t>(n));
    // Checked after each block, so at most one 64 KB buffer is held beyond a limit before the read
    // is given up.
    if (data.size() > kMaxPartSize || readSoFar_ + data.size() > kMaxPackageRead) {
      zip_fclose(file);
      return fail("part too large");
    }
  }
  zip_fclose(file);
  if (!ok) return fail("part is damaged");
  // Reading the same part twice counts twice.
  readSoFar_ += data.size();
  return data;
}

// Builds a stack of folder names and applies the target to it segment by segment. From
// "xl/worksheets/sheet1.xml", the target "../drawings/d.xml" starts with xl and worksheets, drops
// worksheets, and ends as "xl/drawings/d.xml".
std::string ResolvePartName(std::string_view sourcePart, std::string_view target) {
  std::vector<std::string> parts;
  std::string_view rest = target;
  if (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
  } else {
    size_t slash = sourcePart.rfind('/');
    std::string_view dir = slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash);
    while (!dir.empty()) {
      size_t s = dir.find('/');
      parts.emplace_back(dir.substr(0, s));
      dir = s == std::string_view::npos ? std::string_view() : dir.substr(s + 1);
    }
  }
  while (!rest.empty()) {
    size_t s = rest.find('/');
    std::string_view seg = rest.substr(0, s);
    rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(seg);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// For "xl/workbook.xml" the file read is "xl/_rels/workbook.xml.rels".
std::map<std::string, Relationship> Package::Relationships(std::string_view part) const {
  std::map<std::string, Relationship> rels;
  std::string relsName;
  size_t slash = part.rfind('/');
  if (part.empty())
    relsName = "_rels/.rels";
  else if (slash == std::string_view::npos)
    relsName = "_rels/" + std::string(part) + ".rels";
  else
    relsName = std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
  if (!Has(relsName)) return rels;
  std::optional<std::string> data = Read(relsName, nullptr);
  if (!data) return rels;
  std::unique_ptr<XmlDocument> doc = ParseXml(*data, nullptr);
  if (!doc) return rels;
  for (Node* r : Children(doc->Root(), "Relationship")) {
    Relationship rel;
    std::string type = AttrOr(r, "Type", "");
    size_t last = type.rfind('/');
    rel.type = last == std::string::npos ? type : type.substr(last + 1);
    rel.external = AttrOr(r, "TargetMode", "") == "External";
    std::string target = AttrOr(r, "Target", "");
    rel.target = rel.external ? target : ResolvePartName(part, target);
    // A repeated Id keeps the last entry, and entries without one share the key "".
    rels[AttrOr(r, "Id", "")] = rel;
  }
  return rels;
}

// First means first in the map's text order of ids, where "rId10" precedes "rId2". Each call reads
// and parses the .rels part again, so a caller with many lookups should keep the map from
// Relationships.
std::string Package::RelatedPart(std::string_view part, std::string_view type) const {
  for (const auto& [id, rel] : Relationships(part))
    if (rel.type == type && !rel.external) return rel.target;
  return {};
}

}  // namespace platform::automation::ooxml
