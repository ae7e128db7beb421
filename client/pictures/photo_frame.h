// CPhotoFrame: the static control that shows the candidate's photo (1044
// on the waiting screen and on the exam screen). Every paint draws the
// photo file stretched over the client area with PaintPictureFile; when
// that fails the area stays empty (the frame line, if any, still shows).
#pragma once

#include <QFrame>
#include <QImage>

#include <string>

namespace client {

class CPhotoFrame : public QFrame {
 public:
  // framed: the black frame line of the waiting screen.
  explicit CPhotoFrame(QWidget* parent, bool framed = false);

  void SetPath(const std::string& path);
  const std::string& path() const { return path_; }
  // What a paint draws now; null when it draws nothing.
  QImage picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string path_;
};

}  // namespace client
