/*
 * Takes the key from CallerKey() and feeds it, changed in various ways, to CheckCallerKey, so the
 * key's text is never spelled out here.
 */
#include "grading/support/caller_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text/text.h"

namespace grading {
namespace {

TEST(CallerKey, IsTwentyCharactersThatUpperCasingKeeps) {
  std::string key = CallerKey();
  EXPECT_EQ(key.size(), kCallerKeyLength);
  // The check upper-cases its input before comparing, so a stored lower-case letter could never
  // match.
  EXPECT_EQ(platform::text::UpperAscii(key), key);
  EXPECT_TRUE(CheckCallerKey(key.c_str()));
}

TEST(CallerKey, AcceptsOnlyTheKeyInAnyLetterCase) {
  std::string key = CallerKey();
  EXPECT_TRUE(CheckCallerKey(platform::text::LowerAscii(key).c_str()));

  std::string differs = key;
  // Picking between two letters guarantees a change whatever the last character is.
  differs[19] = differs[19] == 'A' ? 'B' : 'A';
  const std::string refused[] = {
      key.substr(0, 19),   // 19 characters
      key + "X",           // 21 characters
      differs,             // last character wrong
      "",                  //
      key.substr(0, 18) + "\xD6\xD0",  // 20 bytes, one double-byte character
  };
  for (const std::string& k : refused) EXPECT_FALSE(CheckCallerKey(k.c_str())) << k;
  EXPECT_FALSE(CheckCallerKey(nullptr));
}

}  // namespace
}  // namespace grading
