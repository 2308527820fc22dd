/*
 * Extends the Fusion style with the painted parts the style sheet lacks: check and radio
 * indicators, the drop-down arrow, no focus frames and no tab-bar base, with a 22 px indicator
 * size. polish also prepares widgets as they get the style. Buttons become auto-default, unnamed
 * fields take their placeholder as accessible name, and each combo box gets a "chevron" label
 * child that an event filter keeps at its right edge on resize. unpolish removes only that filter.
 */
#include "core/ui/house_style.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace vexila {

namespace {

void drawCheckIndicator(const QStyleOption *option, QPainter *painter, bool round) {
  const AppColors &c = appColors();
  // A partly checked box counts as on and is drawn with the same tick.
  const bool on = option->state & (QStyle::State_On | QStyle::State_NoChange);
  const bool enabled = option->state & QStyle::State_Enabled;
  // With the 22 px indicator metric the box is 18 px square, so a radio gets radius 9 and a centre
  // dot of radius 3.6.
  const QRectF box = QRectF(option->rect).adjusted(2, 2, -2, -2);
  const qreal radius = round ? box.width() / 2 : 6;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The ring lies 2 px outside the box with a radius 2 larger, so it follows the box's corners.
  if (option->state & QStyle::State_HasFocus) {
    painter->setPen(QPen(focusRing(c), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
  }
  if (on) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? c.ink : c.muted);
    painter->drawRoundedRect(box, radius, radius);
    if (round) {
      painter->setBrush(c.onInk);
      painter->drawEllipse(box.center(), box.width() * 0.2, box.width() * 0.2);
    } else {
      QPainterPath tick;
      tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
      tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
      tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
      painter->setPen(QPen(c.onInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    }
  } else {
    // The box is inset by half the 1.8 px pen, so the whole stroke stays inside it.
    painter->setPen(QPen(enabled ? c.muted : c.line, 1.8));
    painter->setBrush(c.surface);
    painter->drawRoundedRect(box.adjusted(0.9, 0.9, -0.9, -0.9), radius, radius);
  }
  painter->restore();
}

void drawChevron(const QStyleOption *option, QPainter *painter) {
  const AppColors &c = appColors();
  painter->save();
  painter->setPen(option->state & QStyle::State_Enabled ? c.body : c.muted);
  painter->setFont(iconFont(16));
  painter->drawText(option->rect, Qt::AlignCenter, iconGlyph("caret-down"));
  painter->restore();
}

constexpr int kChevronWidth = 36;  // the drop-down's right padding in the style sheet

QLabel *chevronOf(const QComboBox *box) { return box->findChild<QLabel *>("chevron", Qt::FindDirectChildrenOnly); }

// For a box 200 wide and 48 high, the label covers x 164 to 200 over the full height, the padding
// the style sheet leaves.
void placeChevron(QComboBox *box) {
  if (QLabel *chevron = chevronOf(box))
    chevron->setGeometry(box->width() - kChevronWidth, 0, kChevronWidth, box->height());
}

}  // namespace

QColor focusRing(const AppColors &colors) { return colors.dark ? QColor(0x8A, 0xB4, 0xFF) : QColor(0x3D, 0x6F, 0xE0); }

void paintRowHighlight(QPainter &painter, const QAbstractButton &row, const QRectF &box, qreal radius) {
  const AppColors &c = appColors();
  // A row that is neither hovered, pressed nor focused gets nothing; focus adds the ring on top of
  // the fill.
  if (!row.underMouse() && !row.isDown() && !row.hasFocus()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(row.hasFocus() ? QPen(focusRing(c), 2) : Qt::NoPen);
  painter.setBrush(c.soft);
  painter.drawRoundedRect(box, radius, radius);
  painter.restore();
}

// QProxyStyle takes ownership of the Fusion base, and every element or metric not handled here
// falls through to it.
HouseStyle::HouseStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

void HouseStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const {
  switch (element) {
    case PE_IndicatorCheckBox:
      return drawCheckIndicator(option, painter, false);
    case PE_IndicatorRadioButton:
      return drawCheckIndicator(option, painter, true);
    case PE_IndicatorArrowDown:
      return drawChevron(option, painter);
    case PE_FrameFocusRect:
      return;  // every control draws its own ring
    case PE_FrameTabBarBase:
      return;  // tabs have no rule under them
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void HouseStyle::polish(QWidget *widget) {
  if (auto *button = qobject_cast<QPushButton *>(widget)) button->setAutoDefault(true);
  // A field without a label is named by the hint a person sees in it.
  auto *field = qobject_cast<QLineEdit *>(widget);
  if (field && field->accessibleName().isEmpty()) field->setAccessibleName(field->placeholderText());
  if (auto *box = qobject_cast<QComboBox *>(widget)) {
    // The check stops a second label when a widget is polished again, as after unpolish, which
    // leaves the label in place.
    if (!chevronOf(box)) {
      auto *chevron = new QLabel(iconGlyph("caret-down"), box);
      chevron->setObjectName("chevron");
      chevron->setAlignment(Qt::AlignCenter);
      chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    placeChevron(box);
    box->installEventFilter(this);
  }
  QProxyStyle::polish(widget);
}

void HouseStyle::unpolish(QWidget *widget) {
  // The chevron stays: this runs while Qt walks every widget, and a style that follows finds it.
  if (auto *box = qobject_cast<QComboBox *>(widget)) box->removeEventFilter(this);
  QProxyStyle::unpolish(widget);
}

bool HouseStyle::eventFilter(QObject *watched, QEvent *event) {
  auto *box = qobject_cast<QComboBox *>(watched);
  if (box && event->type() == QEvent::Resize) placeChevron(box);
  // The filter only repositions the label and passes every event on.
  return QProxyStyle::eventFilter(watched, event);
}

int HouseStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return 22;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace vexila
