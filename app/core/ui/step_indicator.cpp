/*
 * Draws a job's steps as a row of circles with labels under them. setSteps stores the list and the
 * current index, and when only the index moves it starts a 0 to 1 animation whose frames trigger
 * repaints. paintEvent blends each circle's fill from its state at _previous to its state at
 * _current by the animation's progress. sizeHint asks for full-width columns, and paintEvent
 * narrows the columns when the widget is narrower.
 */
#include "core/ui/step_indicator.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace vexila {

namespace {

constexpr int kCircle = 28;
constexpr int kColumn = 104;
constexpr int kConnector = 24;
constexpr int kLabelGap = 8;
constexpr int kLabelLines = 2;

QColor mix(const QColor &from, const QColor &to, double t) {
  return QColor::fromRgbF(
      from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
      from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

QFont labelFont(bool bold) {
  QFont font = textFont(TextRole::bodySmall);
  font.setPixelSize(12);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

// The fill of a circle in each state: the accent, the ink of the current step, nothing.
QColor fillOf(StepIndicator::State state) {
  const AppColors &c = appColors();
  if (state == StepIndicator::State::finished) return c.accent;
  if (state == StepIndicator::State::current) return c.ink;
  return Qt::transparent;
}

}  // namespace

StepIndicator::StepIndicator(QWidget *parent) : QWidget(parent), _change(new QVariantAnimation(this)) {
  _change->setDuration(kChangeMs);
  _change->setStartValue(0.0);
  _change->setEndValue(1.0);
  // Every animation frame repaints; qOverload picks the no-argument update() overload.
  connect(_change, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StepIndicator::setSteps(const QStringList &steps, int current) {
  // An identical call neither restarts the animation nor repaints.
  if (steps == _steps && current == _current) return;
  const bool sameJob = steps == _steps;
  _steps = steps;
  // A different list counts as a new job: _previous is set to the new index, so each step's before
  // and after states match and the circles appear without a blend.
  _previous = sameJob ? _current : current;
  _current = current;
  setAccessibleName(steps.join(", "));
  // value() gives an empty string when `current` is out of range.
  setAccessibleDescription(steps.value(current));
  if (sameJob) _change->start();
  updateGeometry();
  update();
}

StepIndicator::State StepIndicator::stateOf(int step) const {
  if (step < _current) return State::finished;
  return step == _current ? State::current : State::later;
}

double StepIndicator::_progress() const {
  // With the animation stopped, either never started or finished, the circles show their end
  // state.
  return _change->state() == QAbstractAnimation::Running ? _change->currentValue().toDouble() : 1.0;
}

QSize StepIndicator::sizeHint() const {
  const int columns = static_cast<int>(_steps.size());
  const int labels = QFontMetrics(labelFont(true)).lineSpacing() * kLabelLines;
  // For example, 3 steps are 3 × 104 + 2 × 24 = 360 wide; the height is the circle, the gap, two
  // label lines and 4 spare pixels.
  return QSize(columns * kColumn + std::max(0, columns - 1) * kConnector, kCircle + kLabelGap + labels + 4);
}

// A width of 0 lets layouts squeeze the widget; paintEvent then narrows the columns.
QSize StepIndicator::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void StepIndicator::paintEvent(QPaintEvent *) {
  const AppColors &c = appColors();
  const int columns = static_cast<int>(_steps.size());
  if (columns == 0) return;
  // Columns shrink with a narrow window; the connectors keep their length.
  const int room = width() - (columns - 1) * kConnector;
  // Example: width 300 and 3 steps give room 252, a column of 84 and left (300 − 300) / 2 = 0.
  // When the room is too small, the column stays at 28 and left goes negative, so the row stays
  // centred and extends past both edges.
  const int column = std::clamp(room / columns, kCircle, kColumn);
  const int left = (width() - (columns * column + (columns - 1) * kConnector)) / 2;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double t = _progress();
  for (int i = 0; i < columns; ++i) {
    const int x = left + i * (column + kConnector);
    const QRectF circle(x + (column - kCircle) / 2.0, 1, kCircle, kCircle);
    const State state = stateOf(i);
    // The state the step had at _previous, by the same rule as stateOf.
    const State before = i < _previous ? State::finished : (i == _previous ? State::current : State::later);
    if (i > 0) {
      const QRectF connector(x - kConnector, circle.center().y() - 1, kConnector, 2);
      // A connector takes the accent once the step on its left is finished.
      painter.fillRect(connector, stateOf(i - 1) == State::finished ? c.accent : c.line);
    }
    // Only later steps get an outline; its colour fades from ink to line during the change.
    painter.setPen(state == State::later ? QPen(mix(c.ink, c.line, t), 2) : Qt::NoPen);
    painter.setBrush(mix(fillOf(before), fillOf(state), t));
    // The 1-pixel inset keeps the 2-pixel outline inside the circle's rect.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (state == State::finished) {
      painter.setPen(onAccent());
      painter.setFont(iconFont(16));
      painter.drawText(circle, Qt::AlignCenter, iconGlyph("check"));
    } else {
      QFont number = labelFont(true);
      number.setPixelSize(13);
      painter.setFont(number);
      painter.setPen(state == State::current ? c.onInk : c.muted);
      painter.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
    }
    const QFont font = labelFont(state == State::current);
    painter.setFont(font);
    painter.setPen(state == State::later ? c.muted : c.body);
    // A label spans its column plus half a connector on each side, less 2 pixels per side, so
    // neighbouring labels keep a small gap; it is two lines tall.
    const QRect label(x - kConnector / 2 + 2, kCircle + kLabelGap, column + kConnector - 4,
                      QFontMetrics(font).lineSpacing() * kLabelLines);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _steps.at(i));
  }
}

}  // namespace vexila
