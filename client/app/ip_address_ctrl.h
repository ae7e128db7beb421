// CIpAddressCtrl: the IP address control: four fields of 0 to 255 between
// dots. "." or a third digit moves to the next field. The text is the
// dotted form; an empty field reads as 0.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <array>
#include <string>
#include <string_view>

namespace client {

class CIpAddressCtrl : public QWidget {
 public:
  explicit CIpAddressCtrl(QWidget* parent = nullptr);
  // Takes a dotted text; fields that are missing or not 0-255 stay empty.
  void SetText(std::string_view dotted);
  std::string Text() const;
  QLineEdit* field(int i) const { return fields_[i]; }

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  std::array<QLineEdit*, 4> fields_{};
};

}  // namespace client
