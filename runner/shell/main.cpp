#include "core/startup.h"
#include "main_window.h"

#include <QApplication>

#include "media/morvelin_native_plugin.h"

int main(int argc, char **argv) {
  QApplication::setApplicationName("Vexila");
  QApplication app(argc, argv);
  media::registerMorvelinNativePlugin();
  startUp();
  MainWindow window;
  window.show();
  return app.exec();
}
