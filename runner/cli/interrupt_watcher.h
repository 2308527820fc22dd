#pragma once

#include <QObject>

class QSocketNotifier;

namespace vexila {

// Turns Ctrl-C (SIGINT) into the Qt signal `interrupted` on the main thread, every time, so
// that the command can clean up however often it is pressed. `raised` stays true after the
// first, for the phases that look rather than listen.
class InterruptWatcher : public QObject {
  Q_OBJECT

 public:
  explicit InterruptWatcher(QObject *parent = nullptr);
  ~InterruptWatcher() override;

  bool raised() const { return _raised; }

 signals:
  void interrupted();

 private:
  QSocketNotifier *_notifier = nullptr;
  bool _raised = false;
};

}  // namespace vexila
