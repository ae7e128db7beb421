/*
 * Turns the flat list of numbered project objects into a table and follows the references between
 * them. Build fills the object table first and then derives the clip records from it, since
 * ClipTime, ClipName and TrackIndexOf look objects up in that table. The later searches by name or
 * path walk the same table. Broken references mostly run on as empty nodes, so a chain is tested
 * only where an empty answer would mislead.
 */
#include "graders/media/vostrel/premiere_project.h"

#include "foundation/text/number_format.h"
#include "platform/text/text.h"

namespace vostrel {

double TextNumber(const std::string& text) { return foundation::ParseDouble(text); }

// The object table borrows nodes from the XML document, so it has to be emptied before that
// document loads again or goes away.
void CPremProject::Clear() {
  m_Objects.clear();
  m_Clips.clear();
}

void CPremProject::Build(XmlNodeRef root) {
  Clear();
  m_Objects = CXmlNode(root).GetChildren();
  for (int k = 0; k < ChildCount(); ++k) {
    if (Object(k).GetName() != "VideoClipTrackItem") continue;
    VideoClipRecord r;
    r.object = k;
    r.start = ClipTime("Start", k);
    r.end = ClipTime("End", k);
    r.track = TrackIndexOf(k);
    r.name = platform::text::LowerAscii(ClipName(k));  // whole: names are compared whole
    m_Clips.push_back(std::move(r));
  }
}

CXmlNode CPremProject::Object(int n) const {
  if (n < 0 || n >= ChildCount()) return CXmlNode();
  return CXmlNode(m_Objects[static_cast<size_t>(n)]);
}

// Text that is no number gives 0, which is also a valid object number. A caller that must tell the
// two apart checks the node first.
int CPremProject::RefAt(const CXmlNode& node, int position) {
  return foundation::ParseLong(node.GetAttributeText(position));
}

// A missing step leaves an empty node, and the remaining steps keep it empty. An empty path
// returns the node itself.
CXmlNode CPremProject::Path(const CXmlNode& node, std::initializer_list<const char*> path) {
  CXmlNode n = node;
  for (const char* step : path) n = CXmlNode(n.SelectSingleNode(step));
  return n;
}

std::string CPremProject::PathText(const CXmlNode& node, std::initializer_list<const char*> path) {
  return Path(node, path).GetText();
}

// *out is overwritten in either case and is empty when the answer is false.
bool CPremProject::SelectGrandchild(const CXmlNode& node, const char* child, const char* grandchild, CXmlNode* out) {
  *out = Path(node, {child, grandchild});
  return out->IsValid() && out->GetName() == grandchild;
}

double CPremProject::ClipTime(const char* which, int object) const {
  const std::string w = which ? which : "";
  if (w != "Start" && w != "End") return 0.0;
  return TextNumber(PathText(Object(object), {"ClipTrackItem", "TrackItem", w.c_str()}));
}

std::string CPremProject::ClipName(int object) const {
  CXmlNode sub = Path(Object(object), {"ClipTrackItem", "SubClip"});
  // Without this test a missing SubClip would give reference 0 and so the name of object 0.
  if (!sub.IsValid()) return {};
  return PathText(Object(RefAt(sub, 0)), {"Name"});
}

// The two kinds of track item keep TrackItem under different parents. Other kinds, and items
// without a TrackIndex, give 0, the same answer as a real index of 0.
int CPremProject::TrackIndexOf(int object) const {
  const CXmlNode o = Object(object);
  const std::string name = o.GetName();
  CXmlNode item;
  if (name == "VideoClipTrackItem") item = Path(o, {"ClipTrackItem", "TrackItem"});
  if (name == "VideoTransitionTrackItem") item = Path(o, {"TransitionTrackItem", "TrackItem"});
  return foundation::ParseLong(PathText(item, {"TrackIndex"}));
}

// Among clips of the same name the one with the lowest object number wins, because Build adds
// records in object order.
bool CPremProject::FindClipRecord(const std::string& name, VideoClipRecord* record) const {
  const std::string want = platform::text::LowerAscii(name);
  for (const VideoClipRecord& r : m_Clips) {
    if (r.name == want) {
      *record = r;
      return true;
    }
  }
  return false;
}

bool CPremProject::FindProjectItem(const std::string& lowerName, int* masterClip) const {
  const CXmlNode project = Object(1);
  const CXmlNode rootRef = Path(project, {"RootProjectItem"});
  if (!rootRef.IsValid()) return false;
  CXmlNode node;
  if (!SelectGrandchild(Object(RefAt(rootRef, 0)), "ProjectItem", "Node", &node)) return false;
  const CXmlNode children(node.SelectSingleNode("Children"));
  // Only the direct children of the root item are looked at; nothing below them is searched.
  for (XmlNodeRef entry : children.GetChildren()) {
    // A list entry holds its object number in the second attribute, hence position 1 here and 0
    // for the plain references.
    const CXmlNode item = Object(RefAt(CXmlNode(entry), 1));
    const CXmlNode master = Path(item, {"MasterClip"});
    if (!master.IsValid()) continue;
    const int k = RefAt(master, 0);
    if (platform::text::LowerAscii(PathText(Object(k), {"Name"})) == lowerName) {
      *masterClip = k;
      return true;
    }
  }
  return false;
}

// *path is set only on success. A media object without a FilePath still succeeds, with "".
bool CPremProject::MediaPathOfClip(int clip, std::string* path) const {
  CXmlNode source, media;
  if (!SelectGrandchild(Object(clip), "Clip", "Source", &source)) return false;
  if (!SelectGrandchild(Object(RefAt(source, 0)), "MediaSource", "Media", &media)) return false;
  *path = platform::text::LowerAscii(PathText(Object(RefAt(media, 0)), {"FilePath"}));
  return true;
}

bool CPremProject::ClipMediaPath(int object, std::string* path) const {
  CXmlNode sub;
  if (!SelectGrandchild(Object(object), "ClipTrackItem", "SubClip", &sub)) return false;
  const CXmlNode clipRef = Path(Object(RefAt(sub, 0)), {"Clip"});
  return MediaPathOfClip(RefAt(clipRef, 0), path);
}

std::string ParentFolder(const std::string& answerFolder) {
  std::string f = answerFolder;
  if (f.empty() || f.back() != '\\') f += '\\';
  const size_t last = f.size() - 1;
  // For a lone backslash, last - 1 would wrap round and the search would find that same backslash
  // again.
  if (last == 0) return {};
  const size_t second = f.rfind('\\', last - 1);
  if (second == std::string::npos) return {};
  // "D:\KS\PR1" first becomes "D:\KS\PR1\"; the second backslash from the end is at index 5, which
  // leaves "D:\KS\".
  return f.substr(0, second + 1);
}

}  // namespace vostrel
