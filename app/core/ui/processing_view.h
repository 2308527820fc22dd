#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;

namespace vexila {

class ScanningThumb;
class StepIndicator;

// What the page shows of a running job.
struct ProcessingInput {
  QString thumbnail;  // the project's picture
  double aspect = 0;  // the video's width / height; 0 while unknown
  QStringList steps;
  int step = 0;
  int percent = -1;  // of the current step; negative while unknown
  std::optional<QString> subtitle;
};

// The body of the project page while one of its jobs runs: the picture with its scanning line
// and progress bar, the percentage, "Đang …" with the step, the subtitle and the time line
// (remaining time or time so far), the steps, the stop button "Hủy" and a hint. It owns no
// job: the page gives it new input as the job moves. It measures the whole job from its
// creation and the current step from the last change of step.
class ProcessingView : public QWidget {
  Q_OBJECT

 public:
  // `clock` gives monotonic milliseconds (the steady clock when none is given).
  explicit ProcessingView(const ProcessingInput &input, std::function<qint64()> clock = {}, QWidget *parent = nullptr);

  void setInput(const ProcessingInput &input);

  QString percentText() const;
  QString activityText() const;
  QString timeText() const;
  StepIndicator *stepper() const { return _stepper; }
  ScanningThumb *picture() const { return _picture; }
  QPushButton *cancelButton() const { return _cancel; }

  static constexpr int kCountMs = 400;

 signals:
  void cancelRequested();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void _showTime();
  void _showPercent(double value);

  std::function<qint64()> _clock;
  qint64 _startedMs;
  qint64 _stepStartedMs;
  ProcessingInput _input;
  ScanningThumb *_picture;
  QLabel *_percent;
  QLabel *_activity;
  QLabel *_time;
  StepIndicator *_stepper;
  QPushButton *_cancel;
  QWidget *_column;
  QVariantAnimation *_count;
  QTimer *_tick;
};

// "Đang " and the step with its first letter in lower case: "Đang tách âm thanh".
QString activityOf(const QString &step);

}  // namespace vexila
