// Test inputs for the readers of XML files: hostile documents.
#pragma once

#include <string>

namespace media::test {

// A document whose internal subset nests entities `levels` deep, ten
// references a level (10^levels characters when expanded), used in the
// root's attribute and text: <root a="&eN;"><x>&eN;</x>tail</root>.
inline std::string EntityBomb(const std::string& root, int levels) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY e0 \"aaaaaaaaaa\">";
  for (int i = 1; i <= levels; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&e" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  const std::string last = "&e" + std::to_string(levels) + ";";
  return bomb + "]><" + root + " a=\"" + last + "\"><x>" + last + "</x>tail</" + root + ">";
}

}  // namespace media::test
