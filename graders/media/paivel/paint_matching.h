// Matching the expected Paint operations against the candidate's records.
//
// MatchPaintOperation(expected, candidate): 0 unless the command types
// agree; a menu command scores the expected weight when its menu items
// agree; a tool or dialog record scores the expected weight × the share of
// its tested parts that agree (the tool itself, position within the
// tolerance, drawing colour, and for the text tool the font and text); at
// most 1.0. ScorePaintOperations sums, over the expected records, the best
// match among all candidate records (one candidate record may serve several
// expected ones); 0.0 without candidate records.
#pragma once

#include "graders/media/paivel/paint_record.h"

namespace paivel {

// Tools and menu or dialog items the matching knows.
enum PaintIds : int32_t {
  kMenuCommand = 1,
  kToolCommand = 2,
  kDialogCommand = 3,
  kToolSelect = 620,
  kToolText = 622,
  kToolFill = 623,
  kToolLine = 624,
  kToolAirbrush = 627,
  kToolRoundRect = 634,
  kToolRect = 641,
  kToolEllipse = 643,
  kMenuRotate = 37680,
  kMenuStretchSkew = 37681,
  kMenuFlip = 37682,
  kMenuAttributes = 37683,
  kMenuClearPicture = 37684,
};

double MatchPaintOperation(const PaintOperationRecord& expected, const PaintOperationRecord& candidate);
double ScorePaintOperations(const PaintRecordList& expected, const PaintRecordList& candidate);

}  // namespace paivel
