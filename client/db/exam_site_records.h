// The fixed records that carry exam-site rows through the client: the test
// settings (EnvRuleInfo, one testenvset row), an exam slot (EnvRuleEntry,
// one sceneno row), a candidate (StudentInfoRecord, one StudentInfo row), a
// computer (ComputerRecord), an elective module (ElectModRecord) and the
// exam screen's extra record (ExamExtraRecord).
//
// Their byte layout is fixed (the environment rule library fills the first
// two as well): texts are zero-terminated GBK in fixed arrays, integers are
// int32 little-endian, no padding beyond what the layout names. The two blob
// slots of StudentInfoRecord hold 32 bits; a 64-bit pointer does not fit, so
// they carry the blob lengths and the bytes stay with the CExamSiteDb that
// read them (FirstBlob / SecondBlob).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "helpers/miradel/env_rule_records.h"  // EnvRuleInfo and EnvRuleEntry, shared with Miradel

#pragma pack(push, 1)

struct StudentInfoRecord {
  char testflag[21];
  char ExamineeID[41];
  char ExamCertID[41];
  char ExamineeName[41];
  char Sex[3];
  char SchoolName[41];
  char CompanyName[41];
  char ExamDate[21];
  char StartTime[11];
  char EndTime[11];
  char ExamRoomID[11];
  char ClientID[11];
  char IpAddr[16];
  char WSDirect[41];
  char TestCCID[11];
  char StudentText15[11];
  char StudentText16[11];  // the exam screen keeps the hand-in end time here
  int32_t CurrCode;        // 0 new, 1 ready, 2 in the exam, 3 finished, 5 make-up
  char StudentText18[4];
  int32_t Code;            // 2 resume after a power failure, 3 moved to this computer
  int32_t StudentValue20;
  int32_t TestID;          // the paper number
  char StudentText22[36];
  uint32_t secondBlobSize;  // column 24 (bytes held by the reading CExamSiteDb)
  uint32_t firstBlobSize;   // column 23
  char StudentText25[12];
  int32_t StudentValue26;
  int32_t StudentValue27;
  char StudentText28[8];
  int32_t EMkCode;         // elective module code
  int32_t ExtraMinutes;    // minutes added to the remaining time
  char StudentText31[257];
  char StudentText32[35];
};

struct ComputerRecord {
  char IpAddr[16];
  char ComputerText1[11];
  char ComputerText2[41];
  int32_t ComputerValue3;
  int32_t ComputerValue4;
  int32_t ComputerValue5;  // converted as a long
  int32_t ComputerValue6;
};

struct ElectModRecord {
  char Testflag[24];
  int32_t ElectiveMkCode;
  char ElectModText2[6];
  char ElectModText3[50];
};

// The fourth record the login and the practice and review starts hand to
// the exam screen with the other three. Nothing fills or reads its bytes:
// it travels zero-filled and is kept whole, so its size is its contract.
struct ExamExtraRecord {
  uint8_t bytes[572]{};

  ExamExtraRecord() = default;
  // Callers that hold the record as a plain byte array.
  ExamExtraRecord(const std::array<uint8_t, 572>& from) { std::memcpy(bytes, from.data(), sizeof bytes); }
  bool IsZero() const {
    for (uint8_t b : bytes)
      if (b) return false;
    return true;
  }
};

#pragma pack(pop)

static_assert(sizeof(StudentInfoRecord) == 776);
static_assert(offsetof(StudentInfoRecord, IpAddr) == 294);
static_assert(offsetof(StudentInfoRecord, CurrCode) == 384);
static_assert(offsetof(StudentInfoRecord, Code) == 392);
static_assert(offsetof(StudentInfoRecord, TestID) == 400);
static_assert(offsetof(StudentInfoRecord, secondBlobSize) == 440);
static_assert(offsetof(StudentInfoRecord, StudentText25) == 448);
static_assert(offsetof(StudentInfoRecord, EMkCode) == 476);
static_assert(offsetof(StudentInfoRecord, StudentText31) == 484);
static_assert(offsetof(StudentInfoRecord, StudentText32) == 741);
static_assert(sizeof(ComputerRecord) == 84);
static_assert(offsetof(ComputerRecord, ComputerValue3) == 68);
static_assert(offsetof(ComputerRecord, ComputerValue6) == 80);
static_assert(offsetof(ElectModRecord, ElectModText2) == 28);
static_assert(offsetof(ElectModRecord, ElectModText3) == 34);
static_assert(sizeof(ExamExtraRecord) == 572);
