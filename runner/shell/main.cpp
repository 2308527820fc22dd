#include "core/startup.h"
#include "main_window.h"
#include "media/morvelin_native_plugin.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication::setApplicationName("Vexila");
  QApplication app(argc, argv);
  vexila::media::registerMorvelinNativePlugin();
  vexila::startUp();
  vexila::MainWindow window;
  window.show();
  return app.exec();
}
