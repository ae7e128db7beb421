// MailRecordLines: what the simulated mail servers record of one mail, in
// this order, each line ending in CR LF:
//   "MAIL_SUBJECT:" subject, "MAIL_FROM:" from, "MAIL_TO:" to (each when the
//   mail has the field; decoded values);
//   per leaf part in document order: "Attachment_File_Name::" name for a
//   non-text part with a Content-Type name (else Content-Disposition
//   filename; in GBK, a control character in it as '?', so that the name
//   stays one line); "MAIL_TEXT:" + decoded content up to its first zero byte for
//   the first leaf part when it is text.
// Lines are built without a length limit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/servers/server_log.h"

namespace velmora::servers {

std::vector<std::string> MailRecordLines(std::string_view mailText);

// Parses the mail and appends its record lines (each coded) to the open log.
bool WriteMailRecords(std::string_view mailText, CCodedLog& log);

}  // namespace velmora::servers
