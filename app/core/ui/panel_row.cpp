/*
 * Draws a list row as a button, with its layout computed by hand. `_textColumn` gives the room
 * between the icon and the right-side marks. Both `heightForWidth` and `paintEvent` measure the
 * wrapped second line in that column, so the row's height and its drawing agree. The pill is the
 * only child widget; `resizeEvent` places it and is called directly whenever the pill or the check
 * mark changes, while `_describe` rebuilds the accessible description whenever the second line or
 * the pill changes.
 */
#include "core/ui/panel_row.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/theme.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace vexila {

namespace {

constexpr int kPadding = 14;
constexpr int kIconBox = 36;
constexpr int kGap = 10;  // between the icon, the texts, the pill and the check mark
constexpr int kCheckBox = 24;
constexpr int kLineGap = 2;    // between the title and the second line
constexpr int kVertical = 10;  // above and below the texts

QFont titleFont() { return textFont(TextRole::body); }
QFont subtitleFont() { return textFont(TextRole::bodySmall); }

}  // namespace

PanelRow::PanelRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _subtitle(subtitle) {
  setText(title);
  setAccessibleName(title);
  _describe();
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // The height comes from `heightForWidth`, so a longer second line makes the row taller in its
  // layout.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void PanelRow::_describe() {
  const QString pill = pillText();
  // Joins with " · " only when both parts are present; e.g. "Fast" and "12 MB" give "Fast · 12
  // MB".
  setAccessibleDescription(pill.isEmpty() || _subtitle.isEmpty() ? _subtitle + pill : _subtitle + " · " + pill);
}

void PanelRow::setSubtitle(const QString &subtitle) {
  _subtitle = subtitle;
  _describe();
  updateGeometry();
  update();
}

void PanelRow::setPill(const QString &text) {
  // An empty text removes the pill entirely, which also gives its room back to the text column.
  if (text.isEmpty()) {
    delete _pill;
    _pill = nullptr;
  } else if (_pill) {
    _pill->setText(text);
  } else {
    _pill = new Pill(text, {}, {}, this);
    _pill->show();
  }
  _describe();
  updateGeometry();
  // Called directly with no event to reposition the pill now, since its width may have changed.
  resizeEvent(nullptr);
  update();
}

QString PanelRow::pillText() const { return _pill ? _pill->text() : QString(); }

void PanelRow::setChecked(bool checked) {
  _marked = checked;
  // The check mark moves the pill left by the check box and a gap.
  resizeEvent(nullptr);
  update();
}

void PanelRow::setTint(const QColor &tint) {
  _tint = tint;
  update();
}

QRect PanelRow::_textColumn(int width) const {
  const int left = kPadding + (_icon.isEmpty() ? 0 : kIconBox + kGap);
  int right = width - kPadding;
  if (_marked) right -= kCheckBox + kGap;
  if (_pill) right -= _pill->sizeHint().width() + kGap;
  // The column is kept at least 40 wide however narrow the row is.
  return QRect(left, 0, std::max(40, right - left), 0);
}

int PanelRow::_subtitleHeight(int textWidth) const {
  if (_subtitle.isEmpty()) return 0;
  // Word-wrapped in a box 1000 high, so the result is the height the wrapped text needs, up to
  // that bound.
  return QFontMetrics(subtitleFont()).boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, _subtitle).height();
}

int PanelRow::heightForWidth(int width) const {
  const int subtitle = _subtitleHeight(_textColumn(width).width());
  const int texts = QFontMetrics(titleFont()).lineSpacing() + (subtitle > 0 ? kLineGap + subtitle : 0);
  // E.g. a title with 20 px line spacing and no second line: max(36, 20) + 20 = 56.
  return std::max(kIconBox, texts) + 2 * kVertical;
}

QSize PanelRow::sizeHint() const { return QSize(320, heightForWidth(320)); }

// Before the row has a width, 320 is assumed, as in `sizeHint`.
QSize PanelRow::minimumSizeHint() const { return QSize(120, heightForWidth(width() > 0 ? width() : 320)); }

void PanelRow::resizeEvent(QResizeEvent *) {
  if (!_pill) return;
  const QSize size = _pill->sizeHint();
  const int right = width() - kPadding - (_marked ? kCheckBox + kGap : 0);
  _pill->setGeometry(right - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void PanelRow::paintEvent(QPaintEvent *) {
  const AppColors &colors = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRowHighlight(painter, *this, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 14);
  if (!_icon.isEmpty()) {
    painter.setFont(iconFont(22));
    painter.setPen(_tint.value_or(colors.icon));
    painter.drawText(QRect(kPadding, 0, kIconBox, height()), Qt::AlignCenter, iconGlyph(_icon));
  }
  if (_marked) {
    painter.setFont(iconFont(20));
    painter.setPen(colors.ink);
    painter.drawText(QRect(width() - kPadding - kCheckBox, 0, kCheckBox, height()), Qt::AlignCenter,
                     iconGlyph("check"));
  }
  const QRect column = _textColumn(width());
  const int titleHeight = QFontMetrics(titleFont()).lineSpacing();
  const int subtitleHeight = _subtitleHeight(column.width());
  // Centres the title and the second line together vertically in the row.
  int y = (height() - titleHeight - (subtitleHeight > 0 ? kLineGap + subtitleHeight : 0)) / 2;
  painter.setFont(titleFont());
  painter.setPen(_tint.value_or(colors.ink));
  painter.drawText(QRect(column.left(), y, column.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, column.width()));
  if (subtitleHeight == 0) return;
  y += titleHeight + kLineGap;
  painter.setFont(subtitleFont());
  painter.setPen(colors.muted);
  painter.drawText(QRect(column.left(), y, column.width(), subtitleHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _subtitle);
}

void PanelRow::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    // Enter and Return click the row; every other key, Space included, goes to QAbstractButton.
    return event->accept();
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace vexila
