#pragma once

#include <QObject>

class QSocketNotifier;

namespace vexila {

// Turns Ctrl-C (SIGINT) into the Qt signal `interrupted` on the main thread. The first
// Ctrl-C is delivered as a signal; a second one ends the process as usual.
class InterruptWatcher : public QObject {
  Q_OBJECT

 public:
  explicit InterruptWatcher(QObject *parent = nullptr);
  ~InterruptWatcher() override;

 signals:
  void interrupted();

 private:
  QSocketNotifier *_notifier = nullptr;
};

}  // namespace vexila
