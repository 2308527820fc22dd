#pragma once

#include "core/ui/video_thumb.h"

class QVariantAnimation;

namespace vexila {

// The video's picture while a job works on it: a line in the accent colour sweeping from the
// top edge to the bottom and back (1800 ms per sweep, ease-in-out) inside a soft band, and a
// progress bar along the bottom edge that moves to each new value over 400 ms, or runs as an
// indeterminate stripe while the percentage is unknown. The animations stop with the widget.
class ScanningThumb : public VideoThumb {
  Q_OBJECT

 public:
  ScanningThumb(const QString &path, double aspect, int maxHeight, QWidget *parent = nullptr);

  // 0 … 100, or negative while unknown.
  void setPercent(int percent);
  // The bar's drawn fraction, 0 … 1; none while indeterminate.
  std::optional<double> barFraction() const;

  static constexpr int kSweepMs = 1800;
  static constexpr int kBarMs = 400;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QVariantAnimation *_sweep;   // 0 … 2: down, then up
  QVariantAnimation *_bar;     // the determinate bar's fraction
  QVariantAnimation *_stripe;  // the indeterminate stripe's place, 0 … 1
  bool _known = false;
};

}  // namespace vexila
