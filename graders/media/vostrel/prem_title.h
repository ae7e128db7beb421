// Title files (captions made in Premiere's title designer) and the two
// caption checks: the title's own properties ("MarkPremCaption" after a
// title was loaded) and a caption clip's timing against a source clip
// ("MarkPremCaption" after the caption was placed).
#pragma once

#include <string>

#include "graders/media/vostrel/prem_checks.h"

namespace vostrel {

class CPremTitle {
 public:
  // False when the file is missing or does not load; the earlier title then
  // stays unloaded.
  bool LoadTitleFile(const std::string& path);

  std::string TitleText(const std::string& ruleName);
  double TitleNumber(const std::string& ruleName) const;
  std::string TitleFillColour() const;

  double CheckTitle(const CheckContext& c);

 private:
  CXmlNode Layout() const;
  CXmlNode TextLine() const;
  CXmlNode TypeSpec() const;       // of the text line's style
  CXmlNode FirstTypeSpec() const;  // of the first text description

  media::CXmlDocument m_Document;
  CXmlNode m_Root;
  bool m_SmallCaps = false;
};

// Caption placement: p is the RelativePosition (1 before, 2 after, 3 over
// the source clip on a higher track). A divisor of 0 gives 0.0.
double CheckCaptionPlacement(const CheckContext& c, const VideoClipRecord& caption, const VideoClipRecord& source,
                             int p);

}  // namespace vostrel
