// The test-settings record (EnvRuleInfo, 972 bytes: the testenvset row) and
// the exam-slot record (EnvRuleEntry, 72 bytes: a sceneno row), copied by
// value through the client and filled by Miradel from ENVRULE.DAT in
// practice. The byte layout is fixed: texts are zero-terminated GBK in
// fields of the given width, numbers int32 little-endian, no pointers.
#pragma once

#include <cstddef>
#include <cstdint>

struct EnvRuleInfo {
  char ExamID[21];        // 0
  char EnvText1[21];      // 21
  char EnvText2[51];      // 42
  char EnvText3[41];      // 93
  char Unused134[2];      // 134: no field uses these two bytes
  int32_t EnvValue4;      // 136
  int32_t EnvValue5;      // 140
  int32_t EnvValue6;      // 144: 1 a mock exam
  char EnvText7[21];      // 148
  char EnvText8[43];      // 169
  int32_t EnvValue9;      // 212: minimum minutes before an early hand-in
  int32_t EnvValue10;     // 216: latest entry after the slot's start, 0 no limit
  int32_t EnvValue11;     // 220: typing minutes
  int32_t EnvValue12;     // 224: exam length in minutes
  int32_t EnvValue13;     // 228
  char EnvText14[41];     // 232
  char PaperFolder[129];  // 273
  char EnvText16[42];     // 402: paper identification
  int32_t EnvValue17;     // 444
  char EnvText18[21];     // 448
  char EnvText19[51];     // 469
  char EnvText20[52];     // 520: title of the exam screen
  int32_t EnvValue21;     // 572: number of elective modules
  char TestSets[129];     // 576: one-character settings read by position
  char EnvText23[259];    // 705
  int32_t EnvValue24;     // 964: required character count of the typing question
  int32_t EnvValue25;     // 968: 1 loads the input-method list
};

struct EnvRuleEntry {
  char Testflag[21];     // 0
  char TestCCID[11];     // 21: the slot number
  int32_t Year;          // 32
  int32_t Month;         // 36
  int32_t Day;           // 40
  int32_t SceneValue5;   // 44
  int32_t SceneValue6;   // 48
  int32_t SceneValue7;   // 52: hour at which the slot ends
  int32_t SceneValue8;   // 56: minute at which the slot ends
  int32_t SceneValue9;   // 60: lowest paper number of a random draw
  int32_t SceneValue10;  // 64: highest paper number of a random draw
  int32_t SceneValue11;  // 68: the slot's state
};

static_assert(sizeof(EnvRuleInfo) == 972);
static_assert(offsetof(EnvRuleInfo, EnvValue4) == 136);
static_assert(offsetof(EnvRuleInfo, EnvText7) == 148);
static_assert(offsetof(EnvRuleInfo, EnvValue9) == 212);
static_assert(offsetof(EnvRuleInfo, EnvText14) == 232);
static_assert(offsetof(EnvRuleInfo, PaperFolder) == 273);
static_assert(offsetof(EnvRuleInfo, EnvText16) == 402);
static_assert(offsetof(EnvRuleInfo, EnvValue17) == 444);
static_assert(offsetof(EnvRuleInfo, EnvText20) == 520);
static_assert(offsetof(EnvRuleInfo, EnvValue21) == 572);
static_assert(offsetof(EnvRuleInfo, TestSets) == 576);
static_assert(offsetof(EnvRuleInfo, EnvText23) == 705);
static_assert(offsetof(EnvRuleInfo, EnvValue24) == 964);
static_assert(sizeof(EnvRuleEntry) == 72);
static_assert(offsetof(EnvRuleEntry, Year) == 32);
static_assert(offsetof(EnvRuleEntry, SceneValue11) == 68);
