// Pontrax: the picture simulation library, loaded by name ("Pontrax.dll").
//
// Flat exports (texts GBK and zero-terminated; a null rule text means the
// file rule.TXT of the current folder, a null log the default
// "%我的文档%\IMGLOGS.DAT"; every parameter text "name=value;..." first
// becomes folder macros):
//  - DllPontraxRun starts the simulation window and returns 0 at once; the
//    texts are copied before it returns.
//  - DllPontraxCloseDlg closes it and waits for that; 0.
//  - DllPontraxMark grades the log against the description: the fraction.
//  - DllPontraxCreateLogFile replaces the log by an empty one: 0, or -1.
//  - DllPontraxDumpLogFile shows (and writes) the log's report: -1.
//  - DllPontraxFunction passes one of ten lock commands to Tamsor: 0, or -1
//    for an unknown command.
//  - PontraxationCall runs DllPontraxRun with three nulls.
// ELF has no ordinals or stdcall decorations: the exports are found by
// their plain names.
#pragma once

#include <cstdint>

#define PONTRAX_API extern "C" __attribute__((visibility("default")))

PONTRAX_API int32_t PontraxationCall();
PONTRAX_API int32_t DllPontraxRun(const char* rule, const char* parameters, const char* logFile);
PONTRAX_API double DllPontraxMark(const char* rule, const char* parameters, const char* logFile);
PONTRAX_API int32_t DllPontraxCreateLogFile(const char* parameters, const char* logFile);
PONTRAX_API int32_t DllPontraxFunction(const char* command);
PONTRAX_API int32_t DllPontraxCloseDlg();
PONTRAX_API int32_t DllPontraxDumpLogFile(const char* parameters, const char* logFile, const char* dumpFile);

// An exported class without behaviour; the library keeps one instance.
class __attribute__((visibility("default"))) CQbMainEntry {
 public:
  CQbMainEntry() = default;
  ~CQbMainEntry() = default;
  CQbMainEntry& operator=(const CQbMainEntry& other);

 private:
  int32_t word_ = 0;
};

using DllPontraxRunFunction = int32_t (*)(const char*, const char*, const char*);
using DllPontraxMarkFunction = double (*)(const char*, const char*, const char*);
using DllPontraxCloseDlgFunction = int32_t (*)();
using DllPontraxFunctionFunction = int32_t (*)(const char*);
using DllPontraxCreateLogFileFunction = int32_t (*)(const char*, const char*);
using DllPontraxDumpLogFileFunction = int32_t (*)(const char*, const char*, const char*);
