// MakeScoreKey: the 16-character key of a candidate's stored score text,
// made at run time from fields of his row (identification, slot, exam date,
// test flag, end time). The hand-in enciphers the score with it and the
// exam-site reader derives it again, so both use this one routine: the
// fields joined in that order and repeated until 16 characters are filled
// ("0" repeated when all are empty).
#pragma once

#include <string>

namespace client::db {

std::string MakeScoreKey(const std::string& examineeId, const std::string& testCcid, const std::string& examDate,
                         const std::string& testflag, const std::string& endTime);

}  // namespace client::db
