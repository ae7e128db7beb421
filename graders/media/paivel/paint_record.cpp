/*
 * Converts Paint operation records between their 384-byte form and PaintOperationRecord, and reads
 * whole answer files. ReadPaintAnswerFile undoes the XOR on one block at a time, passes it to
 * DecodePaintRecord and then maps the colours of the record it has just appended.
 * EncodePaintRecord is the reverse of the decoding step alone: it applies no key and writes the
 * colours as they stand, so a mapped record would be written with palette positions.
 */
#include "graders/media/paivel/paint_record.h"

#include <cstring>

namespace paivel {
namespace {

// Offsets in a record.
enum : size_t {
  // The fields must stay inside kPaintRecordSize: the last one, at 380, ends at 384. The point
  // arrays are adjacent, as 16 values of 4 bytes take x from 160 to 224 and y from there to 288.
  kCommandType = 0,
  kCommandId = 4,
  kMenuOrDialogId = 8,
  kMouseButton = 12,
  kForeColor = 16,
  kBackColor = 20,
  kCountOfChar = 24,
  kText = 28,
  kCountOfPoint = 156,
  kX = 160,
  kY = 224,
  kFontHeight = 288,  // LOGFONT from here
  kFontWeight = 304,
  kItalic = 308,
  kUnderline = 309,
  kFaceName = 316,
  kPicWidth = 348,
  kPicHeight = 352,
  kUnit = 356,
  kColorMode = 360,
  kRotation = 364,
  kStretchH = 368,
  kStretchV = 372,
  kSkewH = 376,
  kSkewV = 380,
};

// An index means the same palette place in both tables, so 0x848284 and 0x808080 both become 1 and
// compare equal. PalettePosition relies on the length of 28.
constexpr int32_t kPaletteA[28] = {0x000000, 0x848284, 0x000084, 0x008284, 0x008200, 0x848200, 0x840000,
                                   0x840084, 0x428284, 0x424100, 0xFF8200, 0xFF8200, 0xFF0042, 0x004184,
                                   0xFFFFFF, 0xC6C3C6, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000,
                                   0xFF00FF, 0x84FFFF, 0x84FF00, 0xFFFF84, 0xFF8284, 0x8400FF, 0x4282FF};
constexpr int32_t kPaletteB[28] = {0x000000, 0x808080, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000,
                                   0x800080, 0x408080, 0x404000, 0xFF8000, 0x804000, 0xFF0040, 0x004080,
                                   0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000,
                                   0xFF00FF, 0x80FFFF, 0x80FF00, 0xFFFF80, 0xFF8080, 0x8000FF, 0x4080FF};

// Little-endian, whatever the host: bytes 6E 02 00 00 give 622. The cast to uint8_t keeps a byte
// above 7F from being sign-extended over the higher ones.
int32_t I32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}
void PutI32(std::string& b, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// A zero-terminated text in a field of size bytes (the whole field when it
// holds no terminator, less its last byte).
std::string FieldText(std::string_view b, size_t at, size_t size) {
  std::string_view field = b.substr(at, size - 1);
  return std::string(field.substr(0, field.find('\0')));
}
// Writes no terminator itself; it relies on a zero-filled buffer and leaves at least the field's
// last byte untouched. Longer texts are cut.
void PutText(std::string& b, size_t at, size_t size, const std::string& text) {
  std::memcpy(&b[at], text.data(), std::min(text.size(), size - 1));
}

}  // namespace

int32_t PalettePosition(int32_t colour) {
  for (int32_t p = 0; p < 28; ++p)
    if (colour == kPaletteA[p] || colour == kPaletteB[p]) return p;
  return colour;
}

// Mapping a record twice does no harm, since 0 maps to 0 and neither palette holds a value from 1
// to 27.
void MapRecordColours(PaintOperationRecord& r) {
  r.foreColor = PalettePosition(r.foreColor);
  r.backColor = PalettePosition(r.backColor);
}

PaintOperationRecord DecodePaintRecord(std::string_view b) {
  PaintOperationRecord r;
  // Short input gives a default record, whose command type 0 scores nothing in the matching.
  if (b.size() < kPaintRecordSize) return r;
  r.commandType = I32(b, kCommandType);
  r.commandId = I32(b, kCommandId);
  r.menuOrDialogId = I32(b, kMenuOrDialogId);
  r.mouseButton = I32(b, kMouseButton);
  r.foreColor = I32(b, kForeColor);
  r.backColor = I32(b, kBackColor);
  r.countOfChar = I32(b, kCountOfChar);
  r.text = FieldText(b, kText, kPaintTextSize);
  r.countOfPoint = I32(b, kCountOfPoint);
  // All 16 slots are read whatever countOfPoint says, so a count from the file cannot lead outside
  // the arrays.
  for (int i = 0; i < kPaintPoints; ++i) {
    r.x[i] = I32(b, kX + 4 * static_cast<size_t>(i));
    r.y[i] = I32(b, kY + 4 * static_cast<size_t>(i));
  }
  r.fontHeight = I32(b, kFontHeight);
  r.fontWeight = I32(b, kFontWeight);
  r.italic = static_cast<uint8_t>(b[kItalic]);
  r.underline = static_cast<uint8_t>(b[kUnderline]);
  r.faceName = FieldText(b, kFaceName, kPaintFaceNameSize);
  r.picWidth = I32(b, kPicWidth);
  r.picHeight = I32(b, kPicHeight);
  r.unit = I32(b, kUnit);
  r.colorMode = I32(b, kColorMode);
  r.rotation = I32(b, kRotation);
  r.stretchH = I32(b, kStretchH);
  r.stretchV = I32(b, kStretchV);
  r.skewH = I32(b, kSkewH);
  r.skewV = I32(b, kSkewV);
  return r;
}

std::string EncodePaintRecord(const PaintOperationRecord& r) {
  // The zero fill supplies the text terminators and the bytes no field covers, such as 310 to 315,
  // which a decoded record does not retain.
  std::string b(kPaintRecordSize, '\0');
  PutI32(b, kCommandType, r.commandType);
  PutI32(b, kCommandId, r.commandId);
  PutI32(b, kMenuOrDialogId, r.menuOrDialogId);
  PutI32(b, kMouseButton, r.mouseButton);
  PutI32(b, kForeColor, r.foreColor);
  PutI32(b, kBackColor, r.backColor);
  PutI32(b, kCountOfChar, r.countOfChar);
  PutText(b, kText, kPaintTextSize, r.text);
  PutI32(b, kCountOfPoint, r.countOfPoint);
  for (int i = 0; i < kPaintPoints; ++i) {
    PutI32(b, kX + 4 * static_cast<size_t>(i), r.x[i]);
    PutI32(b, kY + 4 * static_cast<size_t>(i), r.y[i]);
  }
  PutI32(b, kFontHeight, r.fontHeight);
  PutI32(b, kFontWeight, r.fontWeight);
  b[kItalic] = static_cast<char>(r.italic);
  b[kUnderline] = static_cast<char>(r.underline);
  PutText(b, kFaceName, kPaintFaceNameSize, r.faceName);
  PutI32(b, kPicWidth, r.picWidth);
  PutI32(b, kPicHeight, r.picHeight);
  PutI32(b, kUnit, r.unit);
  PutI32(b, kColorMode, r.colorMode);
  PutI32(b, kRotation, r.rotation);
  PutI32(b, kStretchH, r.stretchH);
  PutI32(b, kStretchV, r.stretchV);
  PutI32(b, kSkewH, r.skewH);
  PutI32(b, kSkewV, r.skewV);
  return b;
}

void ReadPaintAnswerFile(std::string_view bytes, PaintRecordList& records) {
  if (bytes.size() < kPaintHeaderSize) return;
  const char key = bytes[kPaintKeyOffset];
  std::string plain(kPaintRecordSize, '\0');
  // The subtraction cannot wrap, because at only advances when a whole record remains. A file of
  // 921 bytes has 868, 484 and then 100 bytes left, so it gives two records.
  for (size_t at = kPaintHeaderSize; bytes.size() - at >= kPaintRecordSize; at += kPaintRecordSize) {
    for (size_t i = 0; i < kPaintRecordSize; ++i) plain[i] = static_cast<char>(bytes[at + i] ^ key);
    records.push_back(DecodePaintRecord(plain));
    MapRecordColours(records.back());
  }
}

}  // namespace paivel
