/*
 * Shows a failed job's message as a tinted rounded banner with a warning icon, selectable wrapped
 * text and a close button whose click is re-emitted as dismissed. The layout lines up the icon and
 * the first text line with the close button's vertical centre. setMessage keeps the label text and
 * its accessible name in step.
 */
#include "core/ui/error_banner.h"

#include "core/ui/circle_button.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vexila {

ErrorBanner::ErrorBanner(const QString &message, QWidget *parent)
    : QWidget(parent), _text(new QLabel), _close(new CircleButton("x", false, 32, QStringLiteral("Đóng"))) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 10, 10);
  row->setSpacing(12);
  // The icon and the first line of the text stand level with the close button's middle.
  const int lineHeight = _close->sizeHint().height();
  auto *icon = new QLabel;
  icon->setPixmap(iconImage("warning", 22, appColors().danger).pixmap(22, 22));
  // The icon box is as tall as the close button, so the centred glyph lines up with the button's
  // middle under AlignTop.
  icon->setFixedSize(22, lineHeight);
  icon->setAlignment(Qt::AlignCenter);
  row->addWidget(icon, 0, Qt::AlignTop);
  _text->setWordWrap(true);
  _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextRole(_text, TextRole::body);
  _text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The top margin is half the difference between the button height and one text line, never
  // negative. For example, a 32-high button and a 20-pixel line give 6.
  _text->setContentsMargins(0, std::max(0, (lineHeight - _text->fontMetrics().lineSpacing()) / 2), 0, 0);
  row->addWidget(_text, 1);
  row->addWidget(_close, 0, Qt::AlignTop);
  connect(_close, &CircleButton::clicked, this, &ErrorBanner::dismissed);
  setMessage(message);
}

void ErrorBanner::setMessage(const QString &message) {
  _text->setText(message);
  _text->setAccessibleName(message);
}

QString ErrorBanner::message() const { return _text->text(); }

void ErrorBanner::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = appColors().danger;
  // The danger colour is laid down at 22% opacity in dark themes and at 10% in light ones.
  fill.setAlphaF(appColors().dark ? 0.22 : 0.10);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

}  // namespace vexila
