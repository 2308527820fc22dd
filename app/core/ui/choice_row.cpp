/*
 * A button row drawn by hand, placed with fixed pixel constants instead of a layout. _textRect
 * gives the horizontal band for the text: after the inset, the icon and a gap, and minus room for
 * the pill. heightForWidth and paintEvent both measure the wrapped detail within that band, so the
 * height set aside matches what gets drawn. The pill is a child widget positioned in resizeEvent.
 */
#include "core/ui/choice_row.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace vexila {

namespace {

// These pixel constants are shared by measuring and painting; changing one moves both together.
constexpr int kInset = 12;
constexpr int kIconBox = 44;
constexpr int kGap = 14;
constexpr int kLineGap = 2;

}  // namespace

ChoiceRow::ChoiceRow(const QString &icon, const QString &title, const QString &detail, const QString &pill,
                     QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _detail(detail) {
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(pill.isEmpty() ? detail : detail + " · " + pill);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (!pill.isEmpty()) _pill = new Pill(pill, {}, {}, this);
}

QString ChoiceRow::pillText() const { return _pill ? _pill->text() : QString(); }

QRect ChoiceRow::_textRect(int width) const {
  const int right = _pill ? _pill->sizeHint().width() + kGap : 0;
  // The text band keeps a width of at least 40. For example, at width 360 without a pill it starts
  // at x 70 (12+44+14) and is 278 wide (360-24-44-14).
  return QRect(kInset + kIconBox + kGap, 0, std::max(40, width - 2 * kInset - kIconBox - kGap - right), 0);
}

int ChoiceRow::heightForWidth(int width) const {
  const QRect text = _textRect(width);
  const QFontMetrics title(textFont(TextRole::titleMedium));
  const QFontMetrics detail(textFont(TextRole::bodySmall));
  // The 1000-pixel height is only a tall box for measuring the word-wrapped detail; the band's
  // width is what decides the wrapping.
  const int detailHeight = detail.boundingRect(QRect(0, 0, text.width(), 1000), Qt::TextWordWrap, _detail).height();
  // The row is at least as tall as the icon circle, with the inset added above and below.
  return std::max(kIconBox, title.height() + kLineGap + detailHeight) + 2 * kInset;
}

// The hint is the height the row needs at the nominal width of 360.
QSize ChoiceRow::sizeHint() const { return QSize(360, heightForWidth(360)); }

void ChoiceRow::resizeEvent(QResizeEvent *) {
  if (!_pill) return;
  const QSize size = _pill->sizeHint();
  // The pill sits against the right inset and is centred vertically; a row without a pill has
  // nothing to place.
  _pill->setGeometry(width() - kInset - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void ChoiceRow::keyPressEvent(QKeyEvent *event) {
  // Return and Enter click the row; Space is handled by QAbstractButton.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return click();
  QAbstractButton::keyPressEvent(event);
}

void ChoiceRow::paintEvent(QPaintEvent *) {
  const AppColors &c = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRowHighlight(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 16);
  const QRectF icon(kInset, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
  painter.setPen(Qt::NoPen);
  // The icon's circle switches from the soft fill to the surface colour while the row has focus or
  // the mouse is over it.
  painter.setBrush(hasFocus() || underMouse() ? c.surface : c.soft);
  painter.drawEllipse(icon);
  painter.setPen(c.icon);
  painter.setFont(iconFont(22));
  painter.drawText(icon, Qt::AlignCenter, iconGlyph(_icon));

  QRect text = _textRect(width());
  const QFont titleFont = textFont(TextRole::titleMedium);
  const QFont detailFont = textFont(TextRole::bodySmall);
  const int detailHeight =
      QFontMetrics(detailFont).boundingRect(QRect(0, 0, text.width(), 1000), Qt::TextWordWrap, _detail).height();
  const int block = QFontMetrics(titleFont).height() + kLineGap + detailHeight;
  // The title and detail block is centred vertically as a whole, using the same measurement as
  // heightForWidth.
  text.setTop((height() - block) / 2);
  text.setHeight(block);
  painter.setFont(titleFont);
  painter.setPen(c.body);
  // The title is cut to one line with an ellipsis, while the detail below it wraps over as many
  // lines as it needs.
  painter.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                   QFontMetrics(titleFont).elidedText(this->text(), Qt::ElideRight, text.width()));
  painter.setFont(detailFont);
  painter.setPen(c.muted);
  painter.drawText(text.adjusted(0, QFontMetrics(titleFont).height() + kLineGap, 0, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _detail);
}

}  // namespace vexila
