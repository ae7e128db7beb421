/*
 * Builds a dotted IPv4 entry out of four line edits and converts between them and a string.
 * SetText spreads a string over the fields and Text joins them again. Typing is policed by the
 * validators and the textEdited handler, which carries the focus on to the next field.
 */
#include "client/app/ip_address_ctrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace client {

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(3);
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9]")), field));
    fields_[i] = field;
    row->addWidget(field, 1);
    if (i < 3) row->addWidget(new QLabel(QStringLiteral("."), this));
  }
  for (int i = 0; i < 3; ++i) {
    QLineEdit* next = fields_[i + 1];
    // textEdited fires only for the user's typing, so the setText here and the one in SetText
    // neither re-enter this handler nor move the focus. Typing "10." leaves "10" and moves on.
    connect(fields_[i], &QLineEdit::textEdited, this, [field = fields_[i], next](const QString& text) {
      if (text.endsWith(QLatin1Char('.'))) field->setText(text.chopped(1));
      if (text.endsWith(QLatin1Char('.')) || text.size() == 3) {
        next->setFocus();
        next->selectAll();
      }
    });
    // The validator refuses "." in a field; take it as "next field".
    fields_[i]->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])?\\.?")), fields_[i]));
  }
  setFocusProxy(fields_[0]);
}

void CIpAddressCtrl::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }

void CIpAddressCtrl::SetText(std::string_view dotted) {
  const QStringList parts = QString::fromLatin1(dotted.data(), int(dotted.size())).split(QLatin1Char('.'));
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int value = i < parts.size() ? parts[i].trimmed().toInt(&ok) : -1;
    // Setting "10.0.300" gives "10", "0" and two empty fields; parts after the fourth are ignored.
    fields_[i]->setText(ok && value >= 0 && value <= 255 ? QString::number(value) : QString());
  }
}

std::string CIpAddressCtrl::Text() const {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i) text += '.';
    text += std::to_string(fields_[i]->text().toInt());
  }
  return text;
}

}  // namespace client
