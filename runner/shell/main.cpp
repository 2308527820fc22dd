#include "core/startup.h"
#include "main_window.h"
#include "media/morvelin_native_plugin.h"
#include "media/ui/importer.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication::setApplicationName("Vexila");
  QApplication app(argc, argv);
  media::registerMorvelinNativePlugin();
  media::registerImporter();
  startUp();
  MainWindow window;
  window.show();
  return app.exec();
}
