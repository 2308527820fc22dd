#pragma once

#include <QMainWindow>

namespace vexila {

class Navigator;

// The one window of the program, holding the page stack. Opens 1280 x 820 centred the first
// time; afterwards where the user last left it (kept under "VexilaMain" in the program's
// QSettings). Closing it while a page has a job running asks first; when the user confirms,
// every busy page stops its job before the window closes.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget *parent = nullptr);

  Navigator *navigator() const { return _navigator; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  // Logs "first frame" under the category "vexila.startup" (off unless enabled through
  // QT_LOGGING_RULES) once the window has been painted, for the start-up benchmark.
  void paintEvent(QPaintEvent *event) override;

 private:
  void _placeFirstTime();
  bool _anyPageBusy() const;
  void _askBeforeClosing();

  Navigator *_navigator;
  bool _closeConfirmed = false;
  bool _painted = false;
};

}  // namespace vexila
