/*
 * Implements the main window: its geometry is restored from QSettings or centred on first run, it
 * is saved at each close request, and closing is guarded while any page reports busy. The guard
 * ignores the close, shows a confirmation dialog, and on confirmation stops every busy page, sets
 * _closeConfirmed and calls close() again, so the second pass goes through.
 */
#include "main_window.h"

#include "core/ui/dialog.h"
#include "core/ui/navigator.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace vexila {

Q_LOGGING_CATEGORY(startupLog, "vexila.startup", QtWarningMsg)

namespace {
const char *const kGeometryKey = "VexilaMain";

// An explicit organisation: without one QSettings reports an access error.
QSettings windowSettings() { return QSettings("Vexila", "window"); }
}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), _navigator(new Navigator) {
  setCentralWidget(_navigator);
  setMinimumSize(720, 560);
  setWindowTitle("Vexila");
  // restoreGeometry fails when nothing has been saved yet (an empty byte array), which is what
  // picks the first-run placement.
  if (!restoreGeometry(windowSettings().value(kGeometryKey).toByteArray())) _placeFirstTime();
}

void MainWindow::_placeFirstTime() {
  resize(1280, 820);
  // Centred on the primary screen's available area; with no screen, the window keeps the 1280 ×
  // 820 size at its default position.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void MainWindow::closeEvent(QCloseEvent *event) {
  // Saved on every close request, including one that is then refused.
  windowSettings().setValue(kGeometryKey, saveGeometry());
  if (_closeConfirmed || !_anyPageBusy()) return QMainWindow::closeEvent(event);
  event->ignore();
  _askBeforeClosing();
}

void MainWindow::paintEvent(QPaintEvent *event) {
  QMainWindow::paintEvent(event);
  // _painted keeps the log to a single line for the window's lifetime.
  if (_painted) return;
  _painted = true;
  qCInfo(startupLog, "first frame");
}

bool MainWindow::_anyPageBusy() const {
  const QList<Page *> pages = _navigator->pages();
  return std::any_of(pages.begin(), pages.end(), [](const Page *page) { return page->isBusy(); });
}

void MainWindow::_askBeforeClosing() {
  // Any open overlay counts, not only this dialog.
  if (openOverlay(this)) return;  // already asking
  const DialogSpec ask{"Đang xử lý video",
                       "Một công việc vẫn đang chạy. Đóng Vexila sẽ dừng công việc này.",
                       {{"Tiếp tục", {}, "text"}, {"Dừng và đóng", true, "danger"}}};
  connect(showDialog(this, ask), &Overlay::closed, this, [this](const QVariant &value) {
    // "Tiếp tục" carries an empty value, which converts to false, so only "Dừng và đóng" (true)
    // goes on.
    if (!value.toBool()) return;
    for (Page *page : _navigator->pages())
      if (page->isBusy()) page->stopWork();
    _closeConfirmed = true;
    close();
  });
}

}  // namespace vexila
