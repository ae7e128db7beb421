/*
 * Loads and decodes the whole resource before it touches the painter, so each failure returns
 * false early.
 */
#include "client/examscreen/widgets/hl_pic_show.h"

#include <QFile>
#include <QImage>

namespace examscreen {

bool CHLPicShow::ShowPicture(QPainter* dc, int resourceId, int left, int top, int right, int bottom,
                             const char* type) {
  if (!dc || !type) return false;
  QFile resource(QStringLiteral(":/%1/%2").arg(QString::fromLatin1(type)).arg(resourceId));
  if (!resource.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = resource.readAll();
  if (bytes.isEmpty()) return false;
  QImage picture;
  if (!picture.loadFromData(bytes)) return false;
  // Right and bottom are exclusive: left 10 and right 110 give a width of 100.
  dc->drawImage(QRect(left, top, right - left, bottom - top), picture);
  return true;
}

}  // namespace examscreen
