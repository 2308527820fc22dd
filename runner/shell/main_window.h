#pragma once

#include <QMainWindow>

namespace vexila {

// The one window of the program. Opens 1280 x 820 centred the first time; afterwards where
// the user last left it (kept under "VexilaMain" in the program's QSettings).
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget *parent = nullptr);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void _placeFirstTime();
};

}  // namespace vexila
