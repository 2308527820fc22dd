/*
 * Places and draws a panel. `panelPlace` picks a side panel on wide windows or a bottom sheet on
 * narrow ones, and `Panel` feeds that placement into the Overlay hooks for the card's rectangle,
 * its offset while moving, and its painting. A bottom sheet keeps a handle strip above its card:
 * pressing there freezes the card into a picture, moving adds the downward drag to the offset, and
 * releasing either closes the panel or thaws it.
 */
#include "core/ui/panel.h"

#include "core/ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vexila {

namespace {
constexpr int kWideFrom = 900;
constexpr int kMargin = 12;
constexpr int kSheetMaxWidth = 640;
constexpr int kHandleArea = 28;  // the sheet's top strip that can be dragged
}  // namespace

PanelPlace panelPlace(QSize window, int contentHeight, PanelOptions options) {
  if (window.width() >= kWideFrom) {
    // E.g. a 1000-wide window: 0.34 × 1000 = 340, raised to 380, so the panel spans x 608…988.
    const int width = std::clamp(qRound(window.width() * 0.34), 380, 520);
    return {PanelKind::side, QRect(window.width() - kMargin - width, kMargin, width, window.height() - 2 * kMargin)};
  }
  const int width = std::min(window.width(), kSheetMaxWidth);
  // With `scrollControlled` the sheet may fill the full height; otherwise e.g. 0.9 of an 800-high
  // window, 720.
  const int most = options.scrollControlled ? window.height() : qRound(window.height() * options.mostHeight);
  // The handle strip is added to the content's height before the cap.
  const int height = std::min(contentHeight + kHandleArea, most);
  return {PanelKind::bottom, QRect((window.width() - width) / 2, window.height() - height, width, height)};
}

bool isWide(const QWidget *widget) { return widget->window()->width() >= kWideFrom; }

Panel::Panel(QWidget *window, QWidget *content, PanelOptions options) : Overlay(window, content), _options(options) {}

PanelKind Panel::kind() const { return _place().kind; }

PanelPlace Panel::_place() const {
  const PanelPlace place = panelPlace(size(), content()->sizeHint().height(), _options);
  // Wrapped lines need the height the sheet's own width gives them.
  if (place.kind == PanelKind::side || !content()->hasHeightForWidth()) return place;
  return panelPlace(size(), content()->heightForWidth(place.rect.width()), _options);
}

QRect Panel::cardRect() const {
  const PanelPlace place = _place();
  if (place.kind == PanelKind::side) return place.rect;
  // The card lies below the handle strip, which `paintCard` draws back in above it.
  return place.rect.adjusted(0, kHandleArea, 0, 0);
}

QPointF Panel::cardOffset(double progress) const {
  const PanelPlace place = _place();
  if (place.kind == PanelKind::side) return {(1 - progress) * 0.15 * place.rect.width(), 0};
  // Only a downward drag moves the sheet; dragging up leaves it in place.
  return {0, (1 - progress) * place.rect.height() + std::max<qreal>(_drag, 0)};
}

void Panel::paintCard(QPainter &painter, const QRect &card) const {
  const AppColors &c = appColors();
  if (kind() == PanelKind::side) return Overlay::paintCard(painter, card);
  QRectF sheet = QRectF(card).adjusted(0, -kHandleArea, 0, 0);
  QPainterPath path;
  path.addRoundedRect(sheet.adjusted(0, 0, 0, 40), 32, 32);  // only the top corners show
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.surface);
  painter.drawPath(path);
  painter.setBrush(c.line);
  painter.drawRoundedRect(QRectF(sheet.center().x() - 16, sheet.top() + 12, 32, 4), 2, 2);
}

void Panel::mousePressEvent(QMouseEvent *event) {
  // The handle strip is the 28 pixels above the card where it is drawn now, with its current
  // offset included.
  const QRect handle = cardRect().translated(cardOffset(progress()).toPoint()).adjusted(0, -kHandleArea, 0, 0);
  if (kind() == PanelKind::bottom && handle.contains(event->position().toPoint()) &&
      event->position().y() < handle.top() + kHandleArea) {
    _dragFrom = event->position().y();
    freeze();
    return event->accept();
  }
  Overlay::mousePressEvent(event);
}

void Panel::mouseMoveEvent(QMouseEvent *event) {
  if (!_dragFrom) return;
  _drag = event->position().y() - *_dragFrom;
  update();
}

void Panel::mouseReleaseEvent(QMouseEvent *event) {
  if (!_dragFrom) return;
  _dragFrom.reset();
  // A drag beyond a quarter of the card's height closes the panel; e.g. a 400-high card needs more
  // than 100 pixels.
  const bool farEnough = _drag > cardRect().height() * 0.25;
  // Zeroed before closing or thawing, so the card's offset no longer includes the drag either way.
  _drag = 0;
  if (farEnough) return close();
  thaw();
}

Panel *showPanel(QWidget *context, QWidget *content, PanelOptions options) {
  auto *panel = new Panel(context, content, options);
  panel->setAccessibleName(content->accessibleName());
  panel->open();
  return panel;
}

}  // namespace vexila
