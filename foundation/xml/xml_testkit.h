// Test inputs for the readers of XML files (the kit and those built on it):
// hostile documents.
#pragma once

#include <string>

namespace foundation::test {

// Where EntityBomb uses its largest entity.
enum class BombIn { kAttribute, kText, kBoth };

// A document whose internal subset nests entities `levels` deep, ten
// references a level (10^levels characters when expanded), used in the
// root's attribute, text or both: <root a="&eN;"><x>&eN;</x>tail</root>.
inline std::string EntityBomb(const std::string& root, int levels, BombIn in = BombIn::kBoth) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY e0 \"aaaaaaaaaa\">";
  for (int i = 1; i <= levels; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&e" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  const std::string last = "&e" + std::to_string(levels) + ";";
  const std::string attribute = in == BombIn::kText ? "" : " a=\"" + last + "\"";
  const std::string text = in == BombIn::kAttribute ? "" : last;
  return bomb + "]><" + root + attribute + "><x>" + text + "</x>tail</" + root + ">";
}

}  // namespace foundation::test
