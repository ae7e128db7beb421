// CHLPicShow: paints a picture kept among the program's resources
// (":/<type>/<id>", JPEG, BMP or PNG), stretched into a rectangle.
#pragma once

#include <QPainter>

namespace examscreen {

class CHLPicShow {
 public:
  // Draws the picture upright into (left, top)-(right, bottom); false, with
  // nothing drawn, when there is no such resource or it is no picture.
  static bool ShowPicture(QPainter* dc, int resourceId, int left, int top, int right, int bottom,
                          const char* type);
  static bool ShowPicture(QPainter* dc, int resourceId, const QRect& rect, const char* type) {
    return ShowPicture(dc, resourceId, rect.left(), rect.top(), rect.left() + rect.width(),
                       rect.top() + rect.height(), type);
  }
};

}  // namespace examscreen
