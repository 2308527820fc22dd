#pragma once

#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace vexila {

// The steps of a job in a row: one column per step, a 28-point circle over its label, and a
// short connector between neighbours. A finished step's circle is filled in the accent with a
// check mark, the current one is filled and shows its number, a later one is an outlined
// circle with its number; circles change over 250 ms. The current label is bold, later ones
// muted.
class StepIndicator : public QWidget {
  Q_OBJECT

 public:
  enum class State { finished, current, later };

  explicit StepIndicator(QWidget *parent = nullptr);

  void setSteps(const QStringList &steps, int current);
  State stateOf(int step) const;
  const QStringList &steps() const { return _steps; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kChangeMs = 250;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  // The share of the change to the present step that has been drawn, 0 … 1.
  double _progress() const;

  QStringList _steps;
  int _current = 0;
  int _previous = 0;  // the step the circles are changing from
  QVariantAnimation *_change;
};

}  // namespace vexila
