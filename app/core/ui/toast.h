#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace vexila {

// Floating bars at the bottom of the window: `ink` with `onInk` text, rounded 18, shown for
// four seconds each, one at a time (later messages wait their turn). Screen readers hear
// each message as an alert.
class Toaster : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShownMs = 4000;

  explicit Toaster(QWidget *window);
  void post(const QString &message);
  QString message() const { return _message; }  // the message on screen, or empty
  int waiting() const { return static_cast<int>(_queue.size()); }

 protected:
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void _next();
  void _place();

  QStringList _queue;
  QString _message;
  double _opacity = 0;
};

// Shows `message` as a floating bar in the window of `context`.
void showToast(QWidget *context, const QString &message);

}  // namespace vexila
