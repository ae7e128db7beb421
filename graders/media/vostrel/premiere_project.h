// The Premiere project as the grader reads it: the root element's children
// are the project's numbered objects (object k is child k), which refer to
// one another by number (a reference element's first attribute, a list
// entry's second attribute). Element names are exact; attributes are read
// by position. Holds the object table and one VideoClipRecord for every
// VideoClipTrackItem, and answers the lookups shared by the scopes and
// checks. An object number out of range designates an empty node.
#pragma once

#include <string>
#include <vector>

#include "graders/media/xml/xml_document.h"

namespace vostrel {

using media::CXmlNode;
using media::XmlNodeRef;

// Frames per tick (30000/1001 frames per second in the project's time unit).
constexpr double kTickToFrame = 1.1798481186236289e-10;

struct VideoClipRecord {
  int object = 0;     // the VideoClipTrackItem's object number
  int track = 0;      // TrackIndexOf
  std::string name;   // the sub-clip's name, lower case
  double start = 0;   // ticks
  double end = 0;
};

class CPremProject {
 public:
  // Rebuilds the object table and the clip records from a root element.
  void Build(XmlNodeRef root);
  void Clear();

  int ChildCount() const { return static_cast<int>(m_Objects.size()); }
  const std::vector<VideoClipRecord>& Clips() const { return m_Clips; }
  CXmlNode Object(int n) const;

  // The object that the attribute at position refers to (not a number: 0).
  static int RefAt(const CXmlNode& node, int position);
  // node/child/grandchild; true only when it exists.
  static bool SelectGrandchild(const CXmlNode& node, const char* child, const char* grandchild, CXmlNode* out);
  // The text of node/path[0]/path[1]/... ("" when a step is missing).
  static std::string PathText(const CXmlNode& node, std::initializer_list<const char*> path);
  static CXmlNode Path(const CXmlNode& node, std::initializer_list<const char*> path);

  double ClipTime(const char* which, int object) const;
  std::string ClipName(int object) const;
  int TrackIndexOf(int object) const;
  // The first record whose name is the lower-cased name, byte for byte.
  bool FindClipRecord(const std::string& name, VideoClipRecord* record) const;
  // The master clip of the imported item with that (lower-case) name.
  bool FindProjectItem(const std::string& lowerName, int* masterClip) const;
  // The lower-case media file path of a clip track item.
  bool ClipMediaPath(int object, std::string* path) const;
  // The same from a clip object (clip/Source → media source → media).
  bool MediaPathOfClip(int clip, std::string* path) const;

 private:
  std::vector<XmlNodeRef> m_Objects;
  std::vector<VideoClipRecord> m_Clips;
};

// The parent folder of the answer folder, ending in a backslash: the text
// cut just after its second backslash from the end, once one is appended
// when missing; "" with fewer than two backslashes.
std::string ParentFolder(const std::string& answerFolder);

// Text read as a double as atof reads it.
double TextNumber(const std::string& text);

}  // namespace vostrel
