#include "core/startup.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication::setApplicationName("Vexila");
  QApplication app(argc, argv);
  startUp();
  MainWindow window;
  window.show();
  return app.exec();
}
