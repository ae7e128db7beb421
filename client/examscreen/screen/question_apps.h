// The applications of the practical questions as the exam screen ends
// them: all twenty after a marking and before the login or a review or
// practice opening, or those of one question's kind when the candidate
// comes back from it. Names are compared ignoring case; only processes of
// this user are ever ended.
#pragma once

#include <string_view>
#include <vector>

namespace velmora::examscreen {

// The twenty executables, in the order they are ended.
const std::vector<std::string_view>& QuestionApplications();
// The executables of one operation kind; empty for kinds without one.
std::vector<std::string_view> QuestionApplicationsOfKind(int kind);

// Ends every process of this user running one of the executables (exit
// as by TerminateProcess); false only when the process list cannot be read.
bool EndApplications(const std::vector<std::string_view>& names);

}  // namespace velmora::examscreen
