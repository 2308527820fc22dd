#include "main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace vexila {

namespace {
const char *const kGeometryKey = "VexilaMain";

// An explicit organisation: without one QSettings reports an access error.
QSettings windowSettings() { return QSettings("Vexila", "window"); }
}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
  setMinimumSize(720, 560);
  setWindowTitle("Vexila");
  if (!restoreGeometry(windowSettings().value(kGeometryKey).toByteArray())) _placeFirstTime();
}

void MainWindow::_placeFirstTime() {
  resize(1280, 820);
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void MainWindow::closeEvent(QCloseEvent *event) {
  windowSettings().setValue(kGeometryKey, saveGeometry());
  QMainWindow::closeEvent(event);
}

}  // namespace vexila
