#pragma once

#include <QWidget>

class QVariantAnimation;

namespace vexila {

class CircleButton;

// A model downloading: a 48-high pill filled to the fraction (moving over 300 ms) with
// "Đang tải 42% · 80/190 MB" in the middle, and at the right a stop button ("Dừng tải") that
// turns dark once the fill passes 0.92.
class DownloadBar : public QWidget {
  Q_OBJECT

 public:
  DownloadBar(qint64 totalBytes, QWidget *parent = nullptr);

  void setFraction(double fraction);
  double fraction() const { return _target; }
  QString text() const;
  CircleButton *stopButton() const { return _stop; }
  QSize sizeHint() const override { return QSize(300, 48); }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  qint64 _totalMb;
  double _target = 0;
  double _shown = 0;
  QVariantAnimation *_animation;
  CircleButton *_stop;
};

}  // namespace vexila
