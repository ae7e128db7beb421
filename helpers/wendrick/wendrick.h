// Wendrick: what a candidate entered in the new-download dialogs of the
// download managers "迅雷" and "网际快车", kept in a log of its own
// (LOGFILE.DAT, log_file_format.h) for the graders to look up.
//
// On this system the managers' dialogs exist only as windows of the
// simulated desktop of the platform window layer; on a real Linux desktop
// none is ever found.
//
// A null or empty path means the default log (download_log.h).
// HLog_LogDownTool(path): logs every open dialog (a record with the same
//   text is not added twice); 1 when every found dialog was logged (also
//   when none was found), 0 after the first that could not be.
// HLog_FindDownRecord(tool, address, folder, fileName, path): 1-based number
//   of the first record matching every non-null, non-empty value (compared
//   without regard to case; a folder with or without its trailing "\"); 0
//   for none or an unreadable log.
// HLog_DeleteLogFile(path): 1 when the log no longer exists afterwards.
// Calls must not overlap within a process.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) int32_t HLog_LogDownTool(const char* logPath);
__attribute__((visibility("default"))) int32_t HLog_FindDownRecord(const char* tool, const char* address,
                                                                   const char* folder, const char* fileName,
                                                                   const char* logPath);
__attribute__((visibility("default"))) int32_t HLog_DeleteLogFile(const char* logPath);
}

using HLogLogDownToolFunction = int32_t (*)(const char* logPath);
using HLogFindDownRecordFunction = int32_t (*)(const char* tool, const char* address, const char* folder,
                                               const char* fileName, const char* logPath);
using HLogDeleteLogFileFunction = int32_t (*)(const char* logPath);
