/*
 * Builds a fixed-length key by cycling through joined row fields.
 */
#include "client/db/score_key.h"

namespace client::db {

std::string MakeScoreKey(const std::string& examineeId, const std::string& testCcid, const std::string& examDate,
                         const std::string& testflag, const std::string& endTime) {
  std::string joined = examineeId + testCcid + examDate + testflag + endTime;
  // With an empty pattern the loop below would never end.
  if (joined.empty()) joined = "0";
  std::string key;
  while (key.size() < 16) key += joined;
  key.resize(16);
  return key;
}

}  // namespace client::db
