// Frame counting for the window benchmarks: the application times every frame a window draws.
#pragma once

#include "bench_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

// The application, timing every frame a window draws (an update request: paint and flush).
// `afterEvent`, when set, sees every event once it has been handled.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override {
    if (event->type() != QEvent::UpdateRequest) {
      const bool handled = QApplication::notify(receiver, event);
      if (afterEvent) afterEvent(receiver, event);
      return handled;
    }
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = threadCpuSeconds();
    const bool handled = QApplication::notify(receiver, event);
    ++frames;
    frameNanos += clock.nsecsElapsed();
    frameCpuSeconds += threadCpuSeconds() - cpuBefore;
    return handled;
  }
  int frames = 0;
  qint64 frameNanos = 0;
  double frameCpuSeconds = 0;  // of the main thread, drawing the frames
  std::function<void(QObject *, QEvent *)> afterEvent;
};

// Runs the event loop for `ms`.
inline void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct FrameRate {
  double perSecond;  // frames drawn per second
  double drawMs;     // mean wall-clock ms to draw one
  double drawCpuMs;  // mean processor ms to draw one
};

// The frames drawn while `start` animates for `durationMs`.
inline FrameRate animationRate(TimedApplication &app, const std::function<void()> &start, int durationMs) {
  start();  // sets up the animation (pictures of the window, a new style) before it runs
  app.frames = 0;
  app.frameNanos = 0;
  app.frameCpuSeconds = 0;
  QElapsedTimer clock;
  clock.start();
  runFor(durationMs);
  const double seconds = clock.nsecsElapsed() / 1e9;
  const int frames = std::max(1, app.frames);
  return {app.frames / seconds, app.frameNanos / 1e6 / frames, app.frameCpuSeconds * 1000 / frames};
}
