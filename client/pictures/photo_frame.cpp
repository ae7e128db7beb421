/*
 * The control stores only the path, so each paint and each picture() call reads and decodes the
 * file again, and a file replaced on disk shows at the next repaint.
 */
#include "client/pictures/photo_frame.h"

#include <QPainter>

#include "client/pictures/picture_file.h"

namespace client {

CPhotoFrame::CPhotoFrame(QWidget* parent, bool framed) : QFrame(parent) {
  if (framed) setFrameStyle(QFrame::Box | QFrame::Plain);
}

void CPhotoFrame::SetPath(const std::string& path) {
  path_ = path;
  update();
}

QImage CPhotoFrame::picture() const { return LoadPictureFile(path_); }

void CPhotoFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (path_.empty()) return;
  QPainter painter(this);
  PaintPictureFile(&painter, path_, contentsRect());
}

}  // namespace client
