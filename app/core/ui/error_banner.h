#pragma once

#include <QWidget>

class QLabel;

namespace vexila {

class CircleButton;

// The message of a job that failed, over the editor: a warning icon, the text and a close
// button ("Đóng") that emits `dismissed`.
class ErrorBanner : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorBanner(const QString &message, QWidget *parent = nullptr);

  void setMessage(const QString &message);
  QString message() const;
  CircleButton *closeButton() const { return _close; }

 signals:
  void dismissed();

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QLabel *_text;
  CircleButton *_close;
};

}  // namespace vexila
