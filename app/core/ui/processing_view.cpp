/*
 * Shows the progress of a running job: a scanning picture, a large percentage, the current step's
 * activity, a time line, a step indicator and a cancel button, in a scrollable column. `setInput`
 * takes each new progress report and updates every part; `_count` animates the percentage between
 * reports, and a one-second timer refreshes the time line. Times come from an injected clock, or a
 * steady timer by default, and the step's start time resets whenever the step or the list of steps
 * changes. A negative percent means unknown and shows an ellipsis instead of a number.
 */
#include "core/ui/processing_view.h"

#include "core/processing_clock.h"
#include "core/ui/icons.h"
#include "core/ui/scanning_thumb.h"
#include "core/ui/step_indicator.h"
#include "core/ui/tabular_figures.h"
#include "core/ui/theme.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <memory>

namespace vexila {

namespace {

constexpr double kPictureShare = 0.40;  // of the available height
constexpr int kBottomRoom = 28;

// The shared pointer keeps the timer alive in every copy of the returned function.
std::function<qint64()> steadyClock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return [timer] { return timer->elapsed(); };
}

QLabel *mutedLine(const QString &text = {}) {
  auto *label = new QLabel(text);
  setTextRole(label, TextRole::bodySmall);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

QWidget *hintRow() {
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addStretch();
  auto *icon = new QLabel;
  icon->setPixmap(iconImage("info", 16, appColors().muted).pixmap(16, 16));
  layout->addWidget(icon);
  QLabel *text = mutedLine(QStringLiteral("Giữ ứng dụng mở trong lúc xử lý"));
  text->setWordWrap(false);
  layout->addWidget(text);
  layout->addStretch();
  return row;
}

}  // namespace

QString activityOf(const QString &step) {
  if (step.isEmpty()) return QStringLiteral("Đang xử lý");
  // Lowercases only the first letter; e.g. step "Render" gives "Đang render".
  return QStringLiteral("Đang ") + step.left(1).toLower() + step.mid(1);
}

ProcessingView::ProcessingView(const ProcessingInput &input, std::function<qint64()> clock, QWidget *parent)
    : QWidget(parent),
      _clock(clock ? std::move(clock) : steadyClock()),
      _startedMs(_clock()),
      _stepStartedMs(_startedMs),
      _input(input),
      _picture(new ScanningThumb(input.thumbnail, input.aspect, 300)),
      _percent(new FiguresLabel),
      _activity(new QLabel),
      _time(mutedLine()),
      _stepper(new StepIndicator),
      _cancel(new QPushButton(QStringLiteral("Hủy"))),
      _column(new QWidget),
      _count(new QVariantAnimation(this)),
      _tick(new QTimer(this)) {
  auto *scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // the column fits; Tab goes to the stop button
  scroll->setWidget(_column);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  QFont big = textFont(TextRole::headline);
  big.setPixelSize(44);
  big.setWeight(QFont::ExtraBold);
  _percent->setFont(big);
  _percent->setAlignment(Qt::AlignCenter);
  setTextRole(_activity, TextRole::titleMedium);
  _activity->setAlignment(Qt::AlignCenter);
  _activity->setWordWrap(true);
  setThemedIcon(_cancel, "x", 18, &AppColors::onInk);
  _cancel->setMinimumSize(140, 48);
  _cancel->setAccessibleName(QStringLiteral("Hủy"));

  auto *layout = new QVBoxLayout(_column);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(10);
  layout->addStretch();
  layout->addWidget(_picture);
  layout->addSpacing(8);
  layout->addWidget(_percent);
  layout->addWidget(_activity);
  layout->addWidget(_time);
  layout->addSpacing(10);
  layout->addWidget(_stepper);
  layout->addSpacing(10);
  layout->addWidget(_cancel, 0, Qt::AlignHCenter);
  layout->addWidget(hintRow());
  layout->addStretch();

  _count->setDuration(kCountMs);
  connect(_count, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
    // Frames arriving after the percent became unknown are ignored.
    if (_input.percent >= 0) _showPercent(value.toDouble());
  });
  connect(_cancel, &QPushButton::clicked, this, &ProcessingView::cancelRequested);
  _tick->setInterval(1000);
  connect(_tick, &QTimer::timeout, this, &ProcessingView::_showTime);
  _tick->start();

  _picture->setPercent(input.percent);
  _stepper->setSteps(input.steps, input.step);
  // `value` gives an empty string for an out-of-range step, which shows the generic activity.
  _activity->setText(activityOf(input.steps.value(input.step)));
  if (input.percent >= 0) {
    _count->setStartValue(0.0);
    _count->setEndValue(double(input.percent));
    _count->start();
  }
  // Starts the display at 0, so the count-up begins from zero.
  _showPercent(0);
  _showTime();
}

void ProcessingView::setInput(const ProcessingInput &input) {
  // Compared before `_input` is replaced, so the step timer restarts only when the step actually
  // changes.
  if (input.step != _input.step || input.steps != _input.steps) _stepStartedMs = _clock();
  const int before = _input.percent;
  _input = input;
  _picture->setAspect(input.aspect);
  _picture->setPercent(input.percent);
  _stepper->setSteps(input.steps, input.step);
  _activity->setText(activityOf(input.steps.value(input.step)));
  if (input.percent != before) {
    // Continues from the number shown mid-animation, so the count never jumps back; e.g. counting
    // 20→60 and at 45 when 70 arrives, it goes 45→70. Coming from unknown, it starts at 0.
    const double from = before >= 0 && _count->state() == QAbstractAnimation::Running
                            ? _count->currentValue().toDouble()
                            : std::max(before, 0);
    _count->stop();
    // An unknown percent stops the counting and shows the ellipsis.
    if (input.percent >= 0) {
      _count->setStartValue(from);
      _count->setEndValue(double(input.percent));
      _count->start();
    }
    _showPercent(from);
  }
  _showTime();
}

void ProcessingView::_showPercent(double value) {
  // Unknown shows an ellipsis; otherwise the animated value is rounded, e.g. 42.6 shows 43%.
  const QString text = _input.percent < 0 ? QStringLiteral("…") : QString::number(std::lround(value)) + u'%';
  _percent->setText(text);
  // The accessible name carries the target percent, not the animated one, and the activity while
  // the percent is unknown.
  _percent->setAccessibleName(_input.percent < 0 ? activityText() : QString::number(_input.percent) + u'%');
}

void ProcessingView::_showTime() {
  const qint64 now = _clock();
  _time->setText(processingTimeLine(_input.subtitle, _input.percent, now - _stepStartedMs, now - _startedMs));
}

QString ProcessingView::percentText() const { return _percent->text(); }
QString ProcessingView::activityText() const { return _activity->text(); }
QString ProcessingView::timeText() const { return _time->text(); }

void ProcessingView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The picture may take at most 40 % of the view's height.
  _picture->setMaxHeight(static_cast<int>(height() * kPictureShare));
  // The column is at least the view's height less 28, so its stretches centre the content when it
  // fits.
  _column->setMinimumHeight(std::max(0, height() - kBottomRoom));
}

}  // namespace vexila
