/*
 * Draws and drives a seek bar whose state is a duration, a position and a list of cuts, all in
 * milliseconds. Pointer input turns an x coordinate into a fraction of the track in `_seekTo`.
 * While dragging, that fraction lives in `_drag` and overrides `_position` in `fraction` and in
 * painting, so position updates from the player don't move the thumb under the pointer. Non-final
 * seeks are rate-limited through `_lastSeek`, while final ones always go out. Arrow keys step the
 * position directly and always emit a seek.
 */
#include "subtitles/ui/scrubber.h"

#include "core/ui/house_style.h"
#include "core/ui/theme.h"
#include "subtitles/time_texts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexila {

namespace {

constexpr qreal kTrackHeight = 4;
constexpr qreal kThumbRadius = 6, kDragThumbRadius = 8;
constexpr int kTimesHeight = 18;
constexpr qint64 kKeyStepMs = 5000;

struct ScrubberColors {
  QColor played, track, times, cut, ring;
};

// Dark mode uses fixed white and black tints suited to drawing over video; otherwise the colours
// come from the app palette, with the track and cut tints made translucent.
ScrubberColors colorsFor(bool dark) {
  const AppColors &c = appColors();
  if (dark)
    return {Qt::white, QColor(255, 255, 255, 61), QColor(255, 255, 255, 179), QColor(0, 0, 0, 153),
            QColor(0, 0, 0, 66)};
  QColor track = c.muted, cut = c.surface;
  track.setAlphaF(0.28);
  cut.setAlphaF(0.6);
  return {c.accent, track, c.muted, cut, c.surface};
}

}  // namespace

QString playbackTimeHtml(qint64 positionMs, qint64 durationMs) {
  return QStringLiteral("<b>%1</b> / %2").arg(clockText(positionMs), clockText(durationMs));
}

Scrubber::Scrubber(bool dark, bool showTimes, QWidget *parent) : QWidget(parent), _dark(dark), _showTimes(showTimes) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral(u"Vị trí phát"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Scrubber::sizeHint() const { return QSize(320, kBarHeight + (_showTimes ? kTimesHeight : 0)); }
QSize Scrubber::minimumSizeHint() const { return QSize(80, sizeHint().height()); }

void Scrubber::setDuration(qint64 ms) {
  _duration = ms;
  update();
}

void Scrubber::setPosition(qint64 ms) {
  if (ms == _position) return;
  _position = ms;
  if (!_drag) update();
}

void Scrubber::setCuts(const Cuts &cuts) {
  _cuts = cuts;
  update();
}

double Scrubber::fraction() const {
  if (_duration < 1) return 0;
  // During a drag the fraction is turned back into rounded milliseconds, so the thumb agrees with
  // the time shown under the bar. A duration below 1 draws as empty.
  const qint64 position = _drag ? std::llround(*_drag * double(_duration)) : _position;
  return std::clamp(double(position) / double(_duration), 0.0, 1.0);
}

QRectF Scrubber::_track() const {
  // The track is inset on each side by the drag thumb's radius plus 2 px, so even the largest
  // thumb at 0 or 1 stays inside the widget; for example, a width of 320 gives a track starting at
  // x 10 that is 300 wide.
  return QRectF(kDragThumbRadius + 2, (kBarHeight - kTrackHeight) / 2, width() - 2 * (kDragThumbRadius + 2),
                kTrackHeight);
}

void Scrubber::_seekTo(double x, bool final) {
  const QRectF track = _track();
  // The width is floored at 1 so a tiny widget doesn't divide by zero. With the 300-wide track at
  // x 10, x 160 gives 0.5 and x 400 clamps to 1.
  const double f = std::clamp((x - track.left()) / std::max(1.0, track.width()), 0.0, 1.0);
  if (final)
    _drag.reset();
  else
    _drag = f;
  update();
  // Non-final moves within 120 ms of the last seek only repaint; a final call always seeks and
  // restarts the timer.
  if (!final && _lastSeek.isValid() && _lastSeek.elapsed() <= kSeekIntervalMs) return;
  _lastSeek.start();
  const qint64 target = std::llround(f * double(_duration));
  // Also sets the position here, so after a release the thumb stays where the pointer left it
  // until the player reports a new position.
  _position = target;
  emit seekRequested(target);
}

void Scrubber::mousePressEvent(QMouseEvent *event) {
  // Presses before a duration is known, or with any other button, are ignored. A press seeks at
  // once as a final seek, which leaves `_drag` empty.
  if (_duration < 1 || event->button() != Qt::LeftButton) return;
  _pressed = true;
  _seekTo(event->position().x(), true);
}

void Scrubber::mouseMoveEvent(QMouseEvent *event) {
  if (_duration < 1 || !_pressed) return;
  _seekTo(event->position().x(), false);
}

// A tap has sent its seek on the press; a drag sends its final position on release.
void Scrubber::mouseReleaseEvent(QMouseEvent *event) {
  // If no drag is in progress, the press has already sought and the release does nothing more;
  // `exchange` clears `_pressed` in either case.
  if (!std::exchange(_pressed, false) || !_drag) return;
  _seekTo(event->position().x(), true);
}

void Scrubber::keyPressEvent(QKeyEvent *event) {
  // Only Left and Right are handled here; other keys, or any key while there is no duration, go to
  // the base class.
  const int direction = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
  if (direction == 0 || _duration < 1) return QWidget::keyPressEvent(event);
  // Steps 5 s and clamps to the length; for example, at 3 s a Left press sets the position to 0.
  _position = std::clamp<qint64>(_position + direction * kKeyStepMs, 0, _duration);
  update();
  emit seekRequested(_position);
}

void Scrubber::paintEvent(QPaintEvent *) {
  const ScrubberColors colors = colorsFor(_dark);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = _track();
  const double f = fraction();
  QPainterPath shape;
  shape.addRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
  painter.save();
  // Clips the played and cut fills to the rounded track shape, so their square ends don't show
  // past its rounded ends.
  painter.setClipPath(shape);
  painter.fillRect(track, colors.track);
  painter.fillRect(QRectF(track.left(), track.top(), f * track.width(), track.height()), colors.played);
  if (_duration >= 1) {
    for (const Cut &cut : _cuts) {
      // Cut bounds are clamped to 0…1, so a cut that runs past the length is drawn only up to the
      // track's end.
      const double from = std::clamp(double(cut.start) / double(_duration), 0.0, 1.0);
      const double to = std::clamp(double(cut.end) / double(_duration), 0.0, 1.0);
      painter.fillRect(
          QRectF(track.left() + from * track.width(), track.top(), (to - from) * track.width(), track.height()),
          colors.cut);
    }
  }
  painter.restore();
  // The thumb grows while dragging. A ring 2 px wider is drawn beneath it, and a focus ring 5 px
  // out when the bar has focus.
  const qreal r = _drag ? kDragThumbRadius : kThumbRadius;
  const QPointF thumb(track.left() + f * track.width(), track.center().y());
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.ring);
  painter.drawEllipse(thumb, r + 2, r + 2);
  painter.setBrush(colors.played);
  painter.drawEllipse(thumb, r, r);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRing(appColors()), 2));
    painter.drawEllipse(thumb, r + 5, r + 5);
  }
  if (!_showTimes) return;
  QFont font = textFont(TextRole::bodySmall);
  font.setPixelSize(12);
  painter.setFont(font);
  painter.setPen(colors.times);
  const QRectF times(track.left(), kBarHeight, track.width(), kTimesHeight);
  // The time on the left follows the drag just as the thumb does; the length goes flush right in
  // the same band.
  const qint64 shown = _drag ? std::llround(f * double(_duration)) : _position;
  painter.drawText(times, Qt::AlignLeft | Qt::AlignVCenter, clockText(shown));
  painter.drawText(times, Qt::AlignRight | Qt::AlignVCenter, clockText(_duration));
}

}  // namespace vexila
