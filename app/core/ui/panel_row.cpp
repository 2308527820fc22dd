#include "core/ui/panel_row.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace vexila {

namespace {

constexpr int kPadding = 14;
constexpr int kIconBox = 36;

}  // namespace

PanelRow::PanelRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _subtitle(subtitle) {
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelRow::setSubtitle(const QString &subtitle) {
  _subtitle = subtitle;
  setAccessibleDescription(subtitle);
  updateGeometry();
  update();
}

void PanelRow::setChecked(bool checked) {
  _marked = checked;
  update();
}

void PanelRow::setTint(const QColor &tint) {
  _tint = tint;
  update();
}

QSize PanelRow::sizeHint() const {
  const int title = QFontMetrics(textFont(TextRole::body)).lineSpacing();
  const int second = _subtitle.isEmpty() ? 0 : QFontMetrics(textFont(TextRole::bodySmall)).lineSpacing() + 2;
  return QSize(260, std::max(kIconBox, title + second) + 2 * 10);
}

QSize PanelRow::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

void PanelRow::paintEvent(QPaintEvent *) {
  const AppColors &colors = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  if (_hovered || isDown()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.soft);
    painter.drawRoundedRect(box, 14, 14);
  }
  if (hasFocus()) {
    painter.setPen(QPen(focusRing(colors), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 14, 14);
  }
  const QColor ink = _tint.value_or(colors.ink);
  int left = kPadding;
  if (!_icon.isEmpty()) {
    painter.setFont(iconFont(22));
    painter.setPen(_tint.value_or(colors.icon));
    painter.drawText(QRect(left, 0, kIconBox, height()), Qt::AlignCenter, iconGlyph(_icon));
    left += kIconBox + 10;
  }
  int right = width() - kPadding;
  if (_marked) {
    painter.setFont(iconFont(20));
    painter.setPen(colors.ink);
    painter.drawText(QRect(right - 24, 0, 24, height()), Qt::AlignCenter, iconGlyph("check"));
    right -= 32;
  }
  const QFont titleFont = textFont(TextRole::body);
  const QFont subtitleFont = textFont(TextRole::bodySmall);
  const int titleHeight = QFontMetrics(titleFont).lineSpacing();
  const int subtitleHeight = _subtitle.isEmpty() ? 0 : QFontMetrics(subtitleFont).lineSpacing() + 2;
  int y = (height() - titleHeight - subtitleHeight) / 2;
  const int textWidth = right - left;
  painter.setFont(titleFont);
  painter.setPen(ink);
  painter.drawText(QRect(left, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, textWidth));
  if (_subtitle.isEmpty()) return;
  y += titleHeight + 2;
  painter.setFont(subtitleFont);
  painter.setPen(colors.muted);
  painter.drawText(QRect(left, y, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(subtitleFont).elidedText(_subtitle, Qt::ElideRight, textWidth));
}

void PanelRow::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return event->accept();
  }
  QAbstractButton::keyPressEvent(event);
}

void PanelRow::enterEvent(QEnterEvent *event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PanelRow::leaveEvent(QEvent *event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace vexila
