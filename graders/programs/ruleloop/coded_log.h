// Reading a log of the simulated servers (FTP action log, web access log):
// the file's bytes with the two 4-bit halves of every byte swapped
// (foundation::SwapNibbles, the servers' own routine). The text ends
// at the first zero byte.
//
// The log is opened for reading only, so a read-only log is read like any
// other.
#pragma once

#include <string>
#include <string_view>

namespace ruleloop {

// The text of coded bytes: up to the first zero byte, every byte swapped.
std::string DecodeLogBytes(std::string_view bytes);

// Reads and decodes the log at path (a Windows path). False, and text
// unchanged, when the file is missing or cannot be read.
bool ReadCodedLog(std::string_view path, std::string& text);

}  // namespace ruleloop
