/*
 * Turns the text of a rule into expected Paint records. The Tokenizer splits it into keywords and
 * values, ParsePaintRuleText replaces the known names by their numbers, and Store puts each value
 * into the field of the keyword before it. An '&' starts a record and is also the keyword of its
 * weight. The finished records are appended to the caller's list, and their colours are mapped
 * last so that they compare with those read from an answer file.
 */
#include "graders/media/paivel/paint_rule_text.h"

#include <cctype>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"

namespace paivel {
namespace {

// The kind decides what happens to a value later: only kName is looked up among the constants, and
// kText is kept as written.
enum class Kind { kKeyword, kNumber, kName, kText };

struct Item {
  Kind kind;
  std::string text;
};

struct Constant {
  const char* name;
  int32_t value;
};

// Names are compared exactly, so renaming an entry leaves rule texts that use it unresolved. The
// tool and menu numbers must agree with PaintIds, and the colours with the palettes in
// paint_record.cpp.
constexpr Constant kConstants[] = {
    {"tmenu", 1},
    {"ttool", 2},
    {"tdialog", 3},
    {"id_toolselect", 620},
    {"id_toolfill", 623},
    {"id_toolpaintgun", 627},
    {"id_tooltext", 622},
    {"id_toolline", 624},
    {"id_toolrect", 641},
    {"id_toolellipse", 643},
    {"id_toolrountrect", 634},
    {"id_menurevote", 37680},
    {"id_menuconcort", 37681},
    {"id_menureflect", 37682},
    {"id_menuattribe", 37683},
    {"id_menuclearpic", 37684},
    {"id_dlginchradio", 1028},
    {"id_dlgcentimeter", 1029},
    {"id_dlgpixel", 1030},
    {"id_blackradio", 1079},
    {"id_colorradio", 1080},
    {"id_dlghradio", 1087},
    {"id_dlgvradio", 1088},
    {"id_dlg90radio", 1090},
    {"id_dlg180radio", 1091},
    {"id_dlg270radio", 1092},
    // The colours: palette A, positions 0 … 27.
    {"idcolor_one", 0x000000},
    {"idcolor_two", 0x848284},
    {"idcolor_three", 0x000084},
    {"idcolor_fore", 0x008284},
    {"idcolor_five", 0x008200},
    {"idcolor_six", 0x848200},
    {"idcolor_seven", 0x840000},
    {"idcolor_eight", 0x840084},
    {"idcolor_nine", 0x428284},
    {"idcolor_ten", 0x424100},
    {"idcolor_eleven", 0xFF8200},
    {"idcolor_twelve", 0xFF8200},
    {"idcolor_thirteen", 0xFF0042},
    {"idcolor_forteen", 0x004184},
    {"idcolor_fifteen", 0xFFFFFF},
    {"idcolor_sixteen", 0xC6C3C6},
    {"idcolor_seventeen", 0x0000FF},
    {"idcolor_eighteen", 0x00FFFF},
    {"idcolor_nineteen", 0x00FF00},
    {"idcolor_twenty", 0xFFFF00},
    {"idcolor_twentyone", 0xFF0000},
    {"idcolor_twentytwo", 0xFF00FF},
    {"idcolor_twentythree", 0x84FFFF},
    {"idcolor_twentyfour", 0x84FF00},
    {"idcolor_twentyfive", 0xFFFF84},
    {"idcolor_twentysix", 0xFF8284},
    {"idcolor_twentysenven", 0x8400FF},
    {"idcolor_twentyeight", 0x4282FF},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Collects characters in buffer_ until a separator decides what they were. Run moves the items out
// and does not reset the other state, so each text needs a new Tokenizer.
class Tokenizer {
 public:
  std::vector<Item> Run(std::string_view text) {
    for (char c : text) {
      switch (c) {
        case '=':
          // Must come before Emit, which clears the buffer tested here. The flag lets text=12ab,
          // through as a text, where Classify would drop it.
          if (buffer_ == "text" || buffer_ == "fonttype") textPending_ = true;
          Emit(Kind::kKeyword);
          break;
        case '&':
          // Gives the keyword "&" only when the buffer is empty; anything unseparated before it
          // would become part of the keyword, and no record would start.
          buffer_ += '&';
          Emit(Kind::kKeyword);
          break;
        case ' ':
          // This keyword ends at a space instead of '='. Its value is marked as text at the
          // semicolon, which keeps it out of the constant lookup.
          if (buffer_ == "openfile") {
            Emit(Kind::kKeyword);
            openfilePending_ = true;
          } else {
            Classify(false);
          }
          break;
        case ',':
          if (textPending_) {
            textPending_ = false;
            Emit(Kind::kText);
          } else {
            Classify(false);
          }
          break;
        case ';':
          if (textPending_) {
            textPending_ = false;
            Emit(Kind::kText);
          } else {
            Classify(true);
          }
          break;
        case '\r':
        case '\n':
          // A line break is no separator: a value must be closed by a space, comma or semicolon
          // before it, or it is dropped.
          buffer_.clear();
          break;
        default:
          buffer_ += c;
      }
    }
    return std::move(items_);  // a value left in the buffer is lost
  }

 private:
  void Emit(Kind kind) {
    items_.push_back({kind, buffer_});
    buffer_.clear();
  }
  // A number, a name, or nothing (empty, or a digit followed by others).
  void Classify(bool atSemicolon) {
    // Neighbouring separators, as in "margin=5, xpos1=10;", would otherwise add an empty value
    // after the comma.
    if (buffer_.empty()) return;
    Kind kind;
    // A value such as -5 also counts as a name; it equals no constant and so reaches Store
    // unchanged.
    if (!IsDigit(buffer_[0])) {
      kind = Kind::kName;
    } else if (buffer_.find_first_not_of("0123456789") == std::string::npos) {
      kind = Kind::kNumber;
    } else {
      buffer_.clear();
      return;
    }
    if (atSemicolon && openfilePending_) {
      openfilePending_ = false;
      kind = Kind::kText;
    }
    Emit(kind);
  }

  std::string buffer_;
  bool textPending_ = false;
  bool openfilePending_ = false;
  std::vector<Item> items_;
};

// Stores a value in the field its keyword names; false for a keyword that
// names none (its value is the rule's unused file name).
bool Store(PaintOperationRecord& r, const std::string& keyword, const std::string& value) {
  if (keyword == "text") {
    // Cut to the 127 bytes a candidate's field can hold, so that a longer expected text can still
    // match.
    r.text = value.substr(0, kPaintTextSize - 1);
    return true;
  }
  if (keyword == "fonttype") {
    r.faceName = value.substr(0, kPaintFaceNameSize - 1);
    return true;
  }
  const int32_t n = foundation::ParseLong(value);
  struct Field {
    const char* keyword;
    int32_t PaintOperationRecord::*field;
  };
  static const Field kFields[] = {
      {"commandtype", &PaintOperationRecord::commandType},
      {"commandid", &PaintOperationRecord::commandId},
      {"menuordlgid", &PaintOperationRecord::menuOrDialogId},
      {"lrbutton", &PaintOperationRecord::mouseButton},
      {"forcolor", &PaintOperationRecord::foreColor},
      {"bkcolor", &PaintOperationRecord::backColor},
      {"countofchar", &PaintOperationRecord::countOfChar},
      {"countofpoint", &PaintOperationRecord::countOfPoint},
      {"fontsize", &PaintOperationRecord::fontHeight},
      {"picwidth", &PaintOperationRecord::picWidth},
      {"picheight", &PaintOperationRecord::picHeight},
      {"unit", &PaintOperationRecord::unit},
      {"colormode", &PaintOperationRecord::colorMode},
      {"revote", &PaintOperationRecord::rotation},
      {"hpull", &PaintOperationRecord::stretchH},
      {"vpull", &PaintOperationRecord::stretchV},
      {"hcontort", &PaintOperationRecord::skewH},
      {"vcontort", &PaintOperationRecord::skewV},
      {"margin", &PaintOperationRecord::margin},
      {"&", &PaintOperationRecord::weight},
      {"untestcolor", &PaintOperationRecord::untestColor},
      {"untestpos", &PaintOperationRecord::untestPos},
      {"untestfont", &PaintOperationRecord::untestFont},
  };
  for (const auto& f : kFields) {
    if (keyword == f.keyword) {
      r.*f.field = n;
      return true;
    }
  }
  // These need more than the table's plain int32_t members: array elements, one-byte flags, or a
  // conversion. bold=0 stores weight 0, which MatchTool takes as untested.
  if (keyword == "xpos1") r.x[0] = n;
  else if (keyword == "ypos1") r.y[0] = n;
  else if (keyword == "xpos2") r.x[1] = n;
  else if (keyword == "ypos2") r.y[1] = n;
  else if (keyword == "bold") r.fontWeight = n != 0 ? 700 : 0;
  else if (keyword == "italic") r.italic = n != 0 ? 1 : 0;
  else if (keyword == "underline") r.underline = n != 0 ? 1 : 0;
  else return false;
  return true;
}

}  // namespace

void ParsePaintRuleText(std::string_view text, PaintRecordList& records) {
  std::vector<Item> items = Tokenizer().Run(text);
  for (auto& item : items) {
    // A typed text that happens to read "ttool" stays as it is, while commandtype=ttool becomes
    // "2".
    if (item.kind != Kind::kName) continue;
    for (const auto& c : kConstants)
      if (item.text == c.name) item.text = std::to_string(c.value);
  }
  const size_t first = records.size();
  std::string keyword;
  bool open = false;  // a record has been started
  PaintOperationRecord current;
  for (const auto& item : items) {
    if (item.kind == Kind::kKeyword) {
      keyword = item.text;
      // The next '&' closes the record before it, and the reset keeps that record's fields out of
      // the new one. Values ahead of the first '&' are ignored.
      if (keyword == "&") {
        if (open) records.push_back(current);
        current = PaintOperationRecord();
        open = true;
      }
    } else if (open) {
      Store(current, keyword, item.text);
    }
  }
  // The last record has no '&' after it to close it. When the items end in a keyword, as with a
  // closing '&', the open record is not added.
  if (open && !items.empty() && items.back().kind != Kind::kKeyword) records.push_back(current);
  // Starts at first to touch only the records added here. For example, idcolor_two was stored as
  // 8684164 (0x848284) and now becomes 1, as would a candidate's 0x808080.
  for (size_t i = first; i < records.size(); ++i) MapRecordColours(records[i]);
}

}  // namespace paivel
