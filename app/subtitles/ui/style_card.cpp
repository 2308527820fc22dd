/*
 * Draws subtitle style tiles: each card shows a scaled preview of its style, a ring whose opacity
 * animates with selection, and its name below; a dashed companion card offers saving.
 * `stylePreview` paints a sample line on a fixed 300×300 canvas scaled into the box, and the card
 * caches the result in `_preview` until its style changes. Saved cards also ask for removal
 * through a long press, the Delete key or the context menu, and a long press suppresses the click
 * it would otherwise end with.
 */
#include "subtitles/ui/style_card.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "subtitles/subtitle_renderer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace vexila {

namespace {
constexpr QSizeF kCanvas(300, 300);
constexpr int kNameHeight = 22;
const QColor kCardColor(0x3A, 0x3A, 0x48);
const QColor kSavedMark(0xDD, 0xF5, 0x9A);
}  // namespace

QImage stylePreview(const SubtitleStyle &style, QSize size, qreal devicePixelRatio) {
  // The image is allocated in device pixels and tagged with the ratio, so painting into it uses
  // logical sizes.
  QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // A uniform scale fits the square canvas, then the result is centred; for example, a 120×80 box
  // gives a scale of 80/300 and a 20 px horizontal offset.
  const qreal scale = std::min(size.width() / kCanvas.width(), size.height() / kCanvas.height());
  painter.translate((size.width() - kCanvas.width() * scale) / 2, (size.height() - kCanvas.height() * scale) / 2);
  painter.scale(scale, scale);
  // The text is enlarged 2.2 times and placed at position 0.36; only these two fields differ from
  // the given style.
  const SubtitleStyle shown = style.copyWith({.fontSizeRatio = style.fontSizeRatio * 2.2, .position = 0.36});
  paintSubtitle(painter, kCanvas, QStringLiteral("Aa Việt"), shown);
  return image;
}

StyleCard::StyleCard(const QString &name, const SubtitleStyle &style, bool saved, QWidget *parent)
    : QAbstractButton(parent), _style(style), _saved(saved), _animation(new QVariantAnimation(this)) {
  setText(name);
  setAccessibleName(name);
  setToolTip(name);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  _animation->setDuration(150);
  // The animation drives `_selection` between 0 and 1 over 150 ms, and each step repaints.
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
    _selection = value.toDouble();
    update();
  });
  // Only saved cards get a timer; otherwise `_pressTimer` stays null, and the press handlers check
  // for that.
  if (saved) {
    _pressTimer = new QTimer(this);
    _pressTimer->setSingleShot(true);
    _pressTimer->setInterval(kLongPressMs);
    connect(_pressTimer, &QTimer::timeout, this, [this] {
      _longPressed = true;
      // Clears the button's down state, and `_longPressed` makes the later release skip the base
      // class, so no click follows.
      setDown(false);
      emit removeAsked();
    });
  }
}

void StyleCard::setStyle(const SubtitleStyle &style) {
  // An equal style keeps the cached preview; a new one clears it, so the next paint rebuilds it.
  if (style == _style) return;
  _style = style;
  _preview = {};
  update();
}

void StyleCard::setSelected(bool selected) {
  if (selected == _selected) return;
  _selected = selected;
  setAccessibleDescription(selected ? QStringLiteral("Đang chọn") : QString());
  _animation->stop();
  _animation->setStartValue(_selection);
  _animation->setEndValue(selected ? 1.0 : 0.0);
  // A hidden card jumps straight to the end value instead of animating.
  if (isVisible())
    _animation->start();
  else
    _selection = selected ? 1 : 0;
  update();
}

QSize StyleCard::sizeHint() const { return {kBoxWidth + 6, kBoxHeight + kNameHeight + 6}; }

void StyleCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(3, 3, kBoxWidth, kBoxHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kCardColor);
  painter.drawRoundedRect(box, 12, 12);
  // The preview is built lazily at the current device pixel ratio, the first time a paint finds
  // the cache empty.
  if (_preview.isNull()) _preview = stylePreview(_style, box.size().toSize(), devicePixelRatioF());
  painter.save();
  QPainterPath clip;
  clip.addRoundedRect(box, 12, 12);
  painter.setClipPath(clip);
  painter.drawImage(box.topLeft(), _preview);
  painter.restore();
  if (_saved) {
    painter.setBrush(kSavedMark);
    painter.drawEllipse(QPointF(box.right() - 9, box.top() + 9), 4, 4);
  }
  const AppColors &colors = appColors();
  if (_selection > 0) {
    QColor ring = colors.accent;
    // The ring's opacity follows `_selection`, and it is drawn only above zero, so a deselected
    // card shows no ring once the animation ends.
    ring.setAlphaF(_selection);
    painter.setPen(QPen(ring, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 13, 13);
  }
  if (hasFocus()) {
    painter.setPen(QPen(focusRing(colors), 2, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 14, 14);
  }
  QFont font = textFont(TextRole::bodySmall);
  font.setBold(_selected);
  painter.setFont(font);
  painter.setPen(_selected ? colors.ink : colors.body);
  const QRectF nameBox(0, box.bottom() + 4, width(), kNameHeight);
  // The name is elided on the right to fit the card's width.
  painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, width()));
}

void StyleCard::mousePressEvent(QMouseEvent *event) {
  _longPressed = false;
  // Each press resets the long-press flag and restarts the timer before the base class handles it.
  if (_pressTimer) _pressTimer->start();
  QAbstractButton::mousePressEvent(event);
}

void StyleCard::mouseReleaseEvent(QMouseEvent *event) {
  if (_pressTimer) _pressTimer->stop();
  if (_longPressed) return event->accept();  // the press asked for removal, not a choice
  QAbstractButton::mouseReleaseEvent(event);
}

void StyleCard::keyPressEvent(QKeyEvent *event) {
  // Delete asks for removal only on saved cards; Return and Enter click any card.
  if (_saved && event->key() == Qt::Key_Delete) {
    emit removeAsked();
    return event->accept();
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return event->accept();
  }
  QAbstractButton::keyPressEvent(event);
}

void StyleCard::contextMenuEvent(QContextMenuEvent *event) {
  // Non-saved cards keep the default context menu handling; on saved ones the menu request becomes
  // a removal request, and the pending long press is cancelled.
  if (!_saved) return QAbstractButton::contextMenuEvent(event);
  if (_pressTimer) _pressTimer->stop();
  emit removeAsked();
  event->accept();
}

}  // namespace vexila

namespace vexila {

SaveStyleCard::SaveStyleCard(QWidget *parent) : QAbstractButton(parent) {
  setText(QStringLiteral("Lưu mẫu"));
  setAccessibleName(text());
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

QSize SaveStyleCard::sizeHint() const { return {StyleCard::kBoxWidth + 6, StyleCard::kBoxHeight + kNameHeight + 6}; }

void SaveStyleCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColors &colors = appColors();
  const QRectF box(3, 3, StyleCard::kBoxWidth, StyleCard::kBoxHeight);
  // The dashed outline becomes 2 px in the focus colour when focused; while the card is pressed,
  // the box fills with the soft colour.
  painter.setPen(QPen(hasFocus() ? focusRing(colors) : colors.line, hasFocus() ? 2 : 1.5, Qt::DashLine));
  painter.setBrush(isDown() ? colors.soft : Qt::transparent);
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 12, 12);
  painter.setFont(iconFont(28));
  painter.setPen(colors.ink);
  painter.drawText(box, Qt::AlignCenter, iconGlyph("plus"));
  painter.setFont(textFont(TextRole::bodySmall));
  painter.setPen(colors.body);
  painter.drawText(QRectF(0, box.bottom() + 4, width(), kNameHeight), Qt::AlignHCenter | Qt::AlignTop, text());
}

}  // namespace vexila
