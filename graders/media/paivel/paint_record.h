// The Paint operation record and the answer file "2" that holds the
// candidate's records.
//
// The file: a 53-byte header whose byte 52 is the key, then records of 384
// bytes, each byte XOR-ed with the key (layout in paint_record.cpp). The
// records present whole are read; a short header gives none and a partial
// last record is left out. Expected records, built from the rule text, have
// the same fields plus the five after the layout (tolerance, weight, flags).
//
// Colours are 32-bit 00BBGGRR values; MapRecordColours replaces each of a
// record's two colours by its position 0 … 27 in the first of the two
// palettes (tested position by position) that holds it, and keeps a colour
// found in neither.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paivel {

constexpr size_t kPaintHeaderSize = 53;
constexpr size_t kPaintKeyOffset = 52;
constexpr size_t kPaintRecordSize = 384;
constexpr size_t kPaintTextSize = 128;     // with its terminator
constexpr size_t kPaintFaceNameSize = 32;  // with its terminator
constexpr int kPaintPoints = 16;

struct PaintOperationRecord {
  int32_t commandType = 0;  // 1 menu command, 2 tool, 3 dialog
  int32_t commandId = 0;
  int32_t menuOrDialogId = 0;
  int32_t mouseButton = 0;  // 0 left, otherwise right
  int32_t foreColor = 0;
  int32_t backColor = 0;
  int32_t countOfChar = 0;
  std::string text;  // at most 127 bytes
  int32_t countOfPoint = 0;
  int32_t x[kPaintPoints] = {};
  int32_t y[kPaintPoints] = {};
  int32_t fontHeight = 0;
  int32_t fontWeight = 0;  // 700 for bold
  uint8_t italic = 0;
  uint8_t underline = 0;
  std::string faceName;  // at most 31 bytes
  int32_t picWidth = 0;
  int32_t picHeight = 0;
  int32_t unit = 0;
  int32_t colorMode = 0;
  int32_t rotation = 0;
  int32_t stretchH = 0, stretchV = 0, skewH = 0, skewV = 0;
  // Expected records only.
  int32_t margin = 0;       // position tolerance
  int32_t weight = 0;       // percent of the question
  int32_t untestColor = 0;  // 1: the colour is not tested
  int32_t untestPos = 0;    // stored, not used
  int32_t untestFont = 0;   // stored, not used
};

using PaintRecordList = std::vector<PaintOperationRecord>;

// The palette position of a colour, or the colour itself when neither
// palette holds it.
int32_t PalettePosition(int32_t colour);
void MapRecordColours(PaintOperationRecord& record);

// One record from its 384 plain (already unscrambled) bytes.
PaintOperationRecord DecodePaintRecord(std::string_view bytes);
// The plain 384 bytes of a record (what a recorder writes before
// scrambling); the expected-only fields are not stored.
std::string EncodePaintRecord(const PaintOperationRecord& record);

// Appends the records of an answer file's bytes, unscrambled and with their
// colours mapped.
void ReadPaintAnswerFile(std::string_view bytes, PaintRecordList& records);

}  // namespace paivel
