#pragma once

#include <QWidget>

namespace vexila {

// One screen of the page stack. A page may refuse to be left (the project page does while
// a job runs) and may have work that closing the window must stop first.
class Page : public QWidget {
  Q_OBJECT

 public:
  explicit Page(const QString &title, QWidget *parent = nullptr);

  // Back (Esc, Alt+Left, the mouse's back button, a back button) leaves only when true.
  virtual bool canLeave() const { return true; }
  // A job of this page is running; closing the window asks before `stopWork`.
  virtual bool isBusy() const { return false; }
  // Stops the running job cleanly (its temporary files removed) before the window closes.
  virtual void stopWork() {}
};

// The first control of `root` that Tab reaches, or none.
QWidget *firstTabStop(QWidget *root);

}  // namespace vexila
